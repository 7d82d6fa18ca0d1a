#include "Engine.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace grilex {

namespace {

using Node = Dictionary::Node;

constexpr int kSteps[8][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}};

std::size_t hashKey(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>(key * 0x9E3779B97F4A7C15ULL >> 32) & mask;
}

// Adds `key` to the open-addressed `table` of keys plus 1; false when it was
// already there.
bool insertKey(std::vector<std::uint64_t>& table, std::uint64_t key) {
  const std::size_t mask = table.size() - 1;
  const std::uint64_t stored = key + 1;
  for (std::size_t slot = hashKey(key, mask);; slot = (slot + 1) & mask) {
    if (table[slot] == stored) return false;
    if (table[slot] == 0) {
      table[slot] = stored;
      return true;
    }
  }
}

// The number of set bits of `bits`, without a library call on targets that
// lack the instruction.
inline std::uint32_t bitCount(std::uint32_t bits) {
  bits = bits - ((bits >> 1) & 0x55555555U);
  bits = (bits & 0x33333333U) + ((bits >> 2) & 0x33333333U);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0FU;
  return (bits * 0x01010101U) >> 24;
}

inline void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

// The index of the lowest set bit of `bits`, which is not 0.
inline int lowestBit(unsigned bits) {
#if defined(__GNUC__)
  return __builtin_ctz(bits);
#else
  int index = 0;
  while ((bits & 1U) == 0) {
    bits >>= 1;
    ++index;
  }
  return index;
#endif
}

}  // namespace

int WordPoints(int length) {
  if (length < 3) return 0;
  if (length <= 4) return 1;
  if (length == 5) return 2;
  if (length == 6) return 3;
  if (length == 7) return 5;
  return 11;
}

Board::Board(int rowCount, int colCount, std::vector<std::string> cellTexts)
    : rows(rowCount), cols(colCount), cells(std::move(cellTexts)) {
  if (rows < 1 || cols < 1)
    throw std::invalid_argument("a board needs at least one row and column");
  if (rows > MAX_CELLS || cols > MAX_CELLS || rows * cols > MAX_CELLS) {
    throw std::invalid_argument("a board has at most " + std::to_string(MAX_CELLS) + " cells");
  }
  if (cells.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
    throw std::invalid_argument("a " + std::to_string(rows) + " x " + std::to_string(cols) +
                                " board needs " + std::to_string(rows * cols) + " cells, not " +
                                std::to_string(cells.size()));
  }
  for (int cell = 0; cell < rows * cols; ++cell) {
    const std::string& text = cells[static_cast<std::size_t>(cell)];
    for (const char c : text) {
      if (c < 'a' || c > 'z') {
        throw std::invalid_argument("cell (" + std::to_string(cell / cols) + ", " +
                                    std::to_string(cell % cols) +
                                    ") holds a character outside a to z");
      }
    }
    firstLetter[cell] = text.empty() ? std::int16_t{-1} : static_cast<std::int16_t>(text[0] - 'a');
    letterBit[cell] =
        text.empty() ? (std::uint32_t{1} << NUM_CHARS) - 1 : std::uint32_t{1} << firstLetter[cell];
    const int row = cell / cols;
    const int col = cell % cols;
    std::uint8_t count = 0;
    for (const auto& step : kSteps) {
      const int r = row + step[0];
      const int c = col + step[1];
      if (r >= 0 && r < rows && c >= 0 && c < cols) {
        neighbours[cell][count++] = static_cast<std::uint8_t>(r * cols + c);
      }
    }
    neighbourCount[cell] = count;
  }
}

namespace {

std::vector<std::string> gridCells(const BoardGrid& grid) {
  std::vector<std::string> cells;
  for (const auto& row : grid) cells.insert(cells.end(), row.begin(), row.end());
  return cells;
}

}  // namespace

Board::Board(const BoardGrid& grid) : Board(BOARD_SIZE, BOARD_SIZE, gridCells(grid)) {}

std::string_view Solution::Word(int i) const {
  const Entry& entry = at(i);
  return std::string_view(text).substr(entry.wordOffset, entry.wordLength);
}

// The dictionary's own trie, one node a pointer.
struct Engine::DirectTrie {
  using Ref = const Node*;

  const Node* root;

  Ref Root() const { return root; }
  static bool IsWord(Ref node) { return node->isWord; }
  static std::uint64_t Key(Ref node) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
  }
  // Follows the letter of child slot `slot` from `node`; false when the trie
  // ends there.
  static bool Step(Ref& node, int slot) {
    node = node->children[slot];
    return node != nullptr;
  }
  // The neighbours worth a visit, as bit k for `next[k]`: off the path, and
  // either empty or with a first letter that continues the trie from `node`.
  // Sets `kids[k]` of each to the node after its first letter. Testing them
  // all before any visit trades eight hard-to-predict branches for one mask.
  static unsigned Expand(Ref node, const Board& board, int cell, std::uint64_t used, Ref* kids) {
    const std::uint8_t* next = board.neighbours[cell];
    unsigned viable = 0;
    for (int k = 0; k < board.neighbourCount[cell]; ++k) {
      const int neighbour = next[k];
      const auto free = static_cast<unsigned>(((used >> neighbour) & 1U) ^ 1U);
      const int first = board.firstLetter[neighbour];
      const Ref kid = first < 0 ? node : node->children[first];
      kids[k] = kid;
      viable |= (free & (kid != nullptr ? 1U : 0U)) << k;
    }
    return viable;
  }
};

// The engine's packed copy of the trie, one node a number.
struct Engine::PackedTrie {
  using Ref = std::uint32_t;

  const PackedNode* nodes;

  static Ref Root() { return 0; }
  bool IsWord(Ref node) const { return (nodes[node].mask >> 31) != 0; }
  static std::uint64_t Key(Ref node) { return node; }
  bool Step(Ref& node, int slot) const {
    const PackedNode here = nodes[node];
    const std::uint32_t bit = std::uint32_t{1} << slot;
    if ((here.mask & bit) == 0) return false;
    node = here.first + bitCount(here.mask & (bit - 1));
    return true;
  }
  // As DirectTrie::Expand, and asks for the nodes of the neighbours worth a
  // visit to be fetched, so that their cache misses overlap rather than
  // coming one visit at a time.
  unsigned Expand(Ref node, const Board& board, int cell, std::uint64_t used, Ref* kids) const {
    const PackedNode here = nodes[node];
    const std::uint8_t* next = board.neighbours[cell];
    unsigned viable = 0;
    for (int k = 0; k < board.neighbourCount[cell]; ++k) {
      const int neighbour = next[k];
      const auto free = static_cast<unsigned>(((used >> neighbour) & 1U) ^ 1U);
      const unsigned fits = (here.mask & board.letterBit[neighbour]) != 0 ? 1U : 0U;
      viable |= (free & fits) << k;
    }
    for (unsigned left = viable; left != 0; left &= left - 1) {
      const int k = lowestBit(left);
      const int neighbour = next[k];
      const Ref kid = board.firstLetter[neighbour] < 0
                          ? node
                          : here.first + bitCount(here.mask & (board.letterBit[neighbour] - 1));
      kids[k] = kid;
      prefetch(nodes + kid);
    }
    return viable;
  }
};

Engine::Engine(const Dictionary& dictionary, int minimumLength, Trie trie)
    : root(dictionary.Root()), minLength(std::max(1, minimumLength)) {
  if (trie == Trie::Direct) return;
  // Breadth first, so that the short prefixes every search walks share cache
  // lines; `order[i]` is the dictionary's node for packed node i, and the
  // array doubles as the queue.
  std::vector<const Node*> order{root};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Node* const node = order[i];
    if (order.size() > std::numeric_limits<std::uint32_t>::max() - NUM_CHARS) {
      throw std::length_error("the trie has too many nodes to pack");
    }
    PackedNode packedNode{node->isWord ? std::uint32_t{1} << 31 : 0,
                          static_cast<std::uint32_t>(order.size())};
    for (int slot = 0; slot < NUM_CHARS; ++slot) {
      if (const Node* const child = node->children[slot]) {
        packedNode.mask |= std::uint32_t{1} << slot;
        order.push_back(child);
      }
    }
    packed.push_back(packedNode);
  }
  packed.shrink_to_fit();
}

// One search over one board. The recursion passes only the cell, the trie
// node after its first letter, the length of the string so far and the
// depth; the rest lives here and in the solution's buffers.
template <class View>
struct Engine::Walk {
  using Ref = typename View::Ref;

  const View trie;
  const Board& board;
  Solution& out;
  std::size_t minLength;
  std::uint64_t used = 0;

  void Start() {
    for (int cell = 0; cell < board.CellCount(); ++cell) {
      Ref node = trie.Root();
      const int first = board.firstLetter[cell];
      if (first >= 0 && !trie.Step(node, first)) continue;
      Enter(cell, node, 0, 0);
    }
  }

  void Enter(int cell, Ref node, std::size_t length, int depth) {
    const std::string& text = board.cells[static_cast<std::size_t>(cell)];
    if (!text.empty()) {
      out.letters[length++] = text[0];
      for (std::size_t i = 1; i < text.size(); ++i) {
        if (!trie.Step(node, text[i] - 'a')) return;
        out.letters[length++] = text[i];
      }
    }
    out.path[depth] = static_cast<std::uint8_t>(cell);
    const std::uint64_t bit = std::uint64_t{1} << cell;
    if (text.empty()) {
      // An empty cell adds no letter, so many paths reach it at the same node.
      // A walk from here can find nothing that the walk made earlier from the
      // same cell and node, with fewer cells taken, did not find first.
      if (!firstVisit(cell, View::Key(node), used | bit)) return;
    } else if (trie.IsWord(node) && length >= minLength) {
      record(View::Key(node), length, depth + 1);
    }
    used |= bit;
    // The visits leave `used` as they found it, so the mask stays true.
    Ref kids[8];
    unsigned viable = trie.Expand(node, board, cell, used, kids);
    const std::uint8_t* next = board.neighbours[cell];
    while (viable != 0) {
      const int k = lowestBit(viable);
      viable &= viable - 1;
      Enter(next[k], kids[k], length, depth + 1);
    }
    used &= ~bit;
  }

  void record(std::uint64_t key, std::size_t length, int pathLength) {
    if (2 * (out.entries.size() + 1) > out.seen.size()) grow();
    if (!insertKey(out.seen, key)) return;
    Solution::Entry entry;
    entry.node = key;
    entry.wordOffset = static_cast<std::uint32_t>(out.text.size());
    entry.wordLength = static_cast<std::uint32_t>(length);
    entry.pathOffset = static_cast<std::uint32_t>(out.paths.size());
    entry.pathLength = static_cast<std::uint8_t>(pathLength);
    out.entries.push_back(entry);
    out.text.append(out.letters, 0, length);
    out.paths.insert(out.paths.end(), out.path, out.path + pathLength);
    out.totalPoints += WordPoints(static_cast<int>(length));
  }

  // Records the walk from `cell` at the node of `key` with the cells `taken`
  // on the path; false when an earlier one from there took only some of them.
  bool firstVisit(int cell, std::uint64_t key, std::uint64_t taken) {
    if (2 * (out.visitCount + 1) > out.visits.size()) growVisits();
    const std::size_t mask = out.visits.size() - 1;
    std::size_t slot = visitSlot(cell, key, mask);
    for (; out.visits[slot].node != 0; slot = (slot + 1) & mask) {
      const Solution::Visit& visit = out.visits[slot];
      if (visit.node == key + 1 && visit.cell == cell && (visit.used & ~taken) == 0) return false;
    }
    out.visits[slot] = {key + 1, taken, cell};
    ++out.visitCount;
    return true;
  }

  static std::size_t visitSlot(int cell, std::uint64_t key, std::size_t mask) {
    return hashKey(key * 64 + static_cast<std::uint64_t>(cell), mask);
  }

  void growVisits() {
    std::vector<Solution::Visit> old(std::max<std::size_t>(out.visits.size() * 2, 64),
                                     Solution::Visit{0, 0, 0});
    old.swap(out.visits);
    const std::size_t mask = out.visits.size() - 1;
    for (const Solution::Visit& visit : old) {
      if (visit.node == 0) continue;
      std::size_t slot = visitSlot(visit.cell, visit.node - 1, mask);
      while (out.visits[slot].node != 0) slot = (slot + 1) & mask;
      out.visits[slot] = visit;
    }
  }

  void grow() {
    out.seen.assign(out.seen.size() * 2, 0);
    for (const Solution::Entry& entry : out.entries) insertKey(out.seen, entry.node);
  }
};

void Engine::Solve(const Board& board, Solution& solution) const {
  solution.entries.clear();
  solution.text.clear();
  solution.paths.clear();
  solution.totalPoints = 0;
  if (solution.seen.empty()) {
    solution.seen.resize(256);
  } else {
    std::fill(solution.seen.begin(), solution.seen.end(), 0);
  }
  if (solution.visitCount > 0) {
    std::fill(solution.visits.begin(), solution.visits.end(), Solution::Visit{0, 0, 0});
    solution.visitCount = 0;
  }
  std::size_t letterCount = 0;
  for (const std::string& cell : board.cells) letterCount += cell.size();
  if (solution.letters.size() < letterCount) solution.letters.resize(letterCount);

  const auto length = static_cast<std::size_t>(minLength);
  if (packed.empty()) {
    Walk<DirectTrie>{DirectTrie{root}, board, solution, length}.Start();
  } else {
    Walk<PackedTrie>{PackedTrie{packed.data()}, board, solution, length}.Start();
  }
}

}  // namespace grilex
