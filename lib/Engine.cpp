#include "grilex/Engine.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "EngineDetail.h"
#include "EngineSearch.h"
#include "NeighbourSteps.h"

namespace grilex {

namespace {

using Node = Dictionary::Node;
using detail::BoardTables;
using detail::kLetterBits;
using detail::kWordBit;
using detail::lowestBit;
using detail::SolutionState;

// Counts the set bits of a mask with plain arithmetic, for processors that
// may lack an instruction for it; on the others the compiler's own count is
// as fast.
struct PortableBits {
  static constexpr std::uint32_t Count(std::uint32_t bits) {
#if defined(__GNUC__) && (defined(__POPCNT__) || !(defined(__x86_64__) || defined(__i386__)))
    return static_cast<std::uint32_t>(__builtin_popcount(bits));
#else
    bits = bits - ((bits >> 1) & 0x55555555U);
    bits = (bits & 0x33333333U) + ((bits >> 2) & 0x33333333U);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0FU;
    return (bits * 0x01010101U) >> 24;
#endif
  }
};
static_assert(PortableBits::Count(0) == 0 && PortableBits::Count(1) == 1 &&
                  PortableBits::Count(0x80000000U) == 1 && PortableBits::Count(0x03FFFFFFU) == 26 &&
                  PortableBits::Count(0x12345678U) == 13 && PortableBits::Count(0xFFFFFFFFU) == 32,
              "the portable bit count counts");

}  // namespace

int WordPoints(int length) {
  return length < 0 ? 0 : detail::PointsFor(static_cast<std::size_t>(length));
}

namespace {

// Which cells touch which, which depends only on the board's shape.
struct Shape {
  std::uint8_t neighbourCount[MAX_CELLS] = {};
  std::uint8_t neighbours[MAX_CELLS][8] = {};

  constexpr Shape(int rows, int cols) {
    for (int cell = 0; cell < rows * cols; ++cell) {
      const int row = cell / cols;
      const int col = cell % cols;
      int count = 0;
      for (const auto& step : detail::kNeighbourSteps) {
        const int r = row + step[0];
        const int c = col + step[1];
        if (r >= 0 && r < rows && c >= 0 && c < cols) {
          neighbours[cell][count++] = static_cast<std::uint8_t>(r * cols + c);
        }
      }
      neighbourCount[cell] = static_cast<std::uint8_t>(count);
      // The cell itself fills the rest: it is always on the path when its
      // neighbours are looked at, so it is never taken as one.
      while (count < 8) neighbours[cell][count++] = static_cast<std::uint8_t>(cell);
    }
  }
};

// The common board's, worked out by the compiler.
constexpr Shape kStandardShape(BOARD_SIZE, BOARD_SIZE);

}  // namespace

Board::Board(int rowCount, int colCount, std::vector<std::string> cellTexts)
    : Board(rowCount, colCount, std::move(cellTexts), 0) {}

Board::Board(int rowCount, int colCount, std::vector<std::string> cellTexts,
             std::uint64_t blockedCells)
    : rows(rowCount), cols(colCount), cells(std::move(cellTexts)), blocked(blockedCells) {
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
  const int count = rows * cols;
  if (count < MAX_CELLS && (blocked >> count) != 0) {
    throw std::invalid_argument("a blocked cell lies past the last of the board's " +
                                std::to_string(count) + " cells");
  }
  const auto refuse = [&](int cell, const char* why) {
    return std::invalid_argument("cell (" + std::to_string(cell / cols) + ", " +
                                 std::to_string(cell % cols) + ") " + why);
  };
  for (int cell = 0; cell < count; ++cell) {
    const std::string& text = cells[static_cast<std::size_t>(cell)];
    if (!std::all_of(text.begin(), text.end(), IsLetter)) {
      throw refuse(cell, "holds a character outside a to z");
    }
  }
  // A loop of its own, which boards without blocked cells skip.
  for (int cell = 0; blocked != 0 && cell < count; ++cell) {
    if (Blocked(cell) && !cells[static_cast<std::size_t>(cell)].empty()) {
      throw refuse(cell, "is blocked and holds letters");
    }
  }
}

void detail::BoardTables::Build(const Board& board) {
  const int rows = board.Rows();
  const int cols = board.Cols();
  cellCount = board.CellCount();
  cells = board.Cells().data();
  // A board has at most MAX_CELLS cells; saying so spares the compiler from
  // warning of copies of any length.
  const std::size_t count = std::min(board.Cells().size(), std::size_t{MAX_CELLS});
  const Shape& shape =
      rows == BOARD_SIZE && cols == BOARD_SIZE ? kStandardShape : Shape(rows, cols);
  std::copy(shape.neighbourCount, shape.neighbourCount + count, neighbourCount);
  std::copy(&shape.neighbours[0][0], &shape.neighbours[0][0] + 8 * count, &neighbours[0][0]);
  blocked = board.BlockedCells();
  // A blocked cell is left out of its neighbours' lists, so that the search
  // never tests it: the padding of the cell itself takes its place.
  if (blocked != 0) {
    for (int cell = 0; cell < cellCount; ++cell) {
      int kept = 0;
      for (int k = 0; k < neighbourCount[cell]; ++k) {
        const std::uint8_t neighbour = neighbours[cell][k];
        if (((blocked >> neighbour) & 1U) == 0) neighbours[cell][kept++] = neighbour;
      }
      neighbourCount[cell] = static_cast<std::uint8_t>(kept);
      while (kept < 8) neighbours[cell][kept++] = static_cast<std::uint8_t>(cell);
    }
  }
  singleLetters = true;
  for (int cell = 0; cell < cellCount; ++cell) {
    const std::string& text = cells[cell];
    const int first = text.empty() ? -1 : detail::SlotOf(text[0]);
    firstLetter[cell] = static_cast<std::int16_t>(first);
    manyLetters[cell] = text.size() > 1;
    letterBit[cell] = first < 0 ? kLetterBits : std::uint32_t{1} << first;
    singleLetters = singleLetters && text.size() == 1;
  }
  // A blocked cell is never entered, so it leaves a board of one letter in
  // every other cell to the search made for it.
  if (blocked != 0 && !singleLetters) {
    singleLetters = true;
    for (int cell = 0; cell < cellCount; ++cell) {
      singleLetters = singleLetters && (cells[cell].size() == 1 || ((blocked >> cell) & 1U) != 0);
    }
  }
  for (int cell = 0; cell < cellCount; ++cell) {
    std::uint32_t letters = 0;
    for (int k = 0; k < 8; ++k) {
      const std::uint32_t letter = k < neighbourCount[cell] ? letterBit[neighbours[cell][k]] : 0;
      wayLetters[cell][k] = letter;
      letters |= letter;
    }
    neighbourLetters[cell] = letters;
  }
}

void detail::SolutionState::Reset() {
  entries.clear();
  textUsed = 0;
  pathsUsed = 0;
  totalPoints = 0;
  if (seen.empty()) {
    seen.resize(256);
  } else {
    std::fill(seen.begin(), seen.end(), 0);
  }
}

namespace {

std::vector<std::string> gridCells(const BoardGrid& grid) {
  std::vector<std::string> cells;
  cells.reserve(std::size_t{BOARD_SIZE} * BOARD_SIZE);
  for (const auto& row : grid) cells.insert(cells.end(), row.begin(), row.end());
  return cells;
}

}  // namespace

Board::Board(const BoardGrid& grid) : Board(BOARD_SIZE, BOARD_SIZE, gridCells(grid)) {}

Solution::Solution() noexcept = default;
Solution::Solution(const Solution& other)
    : state(other.state ? std::make_unique<SolutionState>(*other.state) : nullptr) {}
Solution::Solution(Solution&& other) noexcept = default;
Solution& Solution::operator=(const Solution& other) {
  if (this != &other) Solution(other).state.swap(state);
  return *this;
}
Solution& Solution::operator=(Solution&& other) noexcept = default;
Solution::~Solution() = default;

namespace {

const detail::Entry& entryOf(const std::unique_ptr<SolutionState>& state, int i) {
  return state->entries[static_cast<std::size_t>(i)];
}

}  // namespace

int Solution::Count() const { return state ? static_cast<int>(state->entries.size()) : 0; }

std::string_view Solution::Word(int i) const {
  const detail::Entry& entry = entryOf(state, i);
  return std::string_view(state->text).substr(entry.wordOffset, entry.wordLength);
}

int Solution::Points(int i) const { return detail::PointsFor(entryOf(state, i).wordLength); }

int Solution::PathLength(int i) const { return entryOf(state, i).pathLength; }

int Solution::PathCell(int i, int step) const {
  return state->paths[entryOf(state, i).pathOffset + static_cast<std::size_t>(step)];
}

int Solution::TotalPoints() const { return state ? state->totalPoints : 0; }

bool Solution::Stopped() const { return state && state->stopped; }

std::uint64_t Solution::Steps() const { return state ? state->steps : 0; }

namespace {

// The dictionary's own trie, one node a pointer.
struct DirectTrie {
  using Ref = const Node*;

  const Node* root;

  Ref Root() const { return root; }
  static bool IsWord(Ref node) { return node->isWord; }
  // False when no letter of `letters` continues the trie from `node`; may
  // say true regardless, as telling costs a look at every child here.
  static bool MayContinue(Ref /*node*/, std::uint32_t /*letters*/) { return true; }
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
  static unsigned Expand(Ref node, const BoardTables& board, int cell, std::uint64_t used,
                         Ref* kids) {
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

}  // namespace

namespace {

// The mask of a node's packed copy.
std::uint32_t maskOf(const Node* node) {
  std::uint32_t mask = node->isWord ? kWordBit : 0;
  for (int slot = 0; slot < NUM_CHARS; ++slot) {
    if (node->children[slot] != nullptr) mask |= std::uint32_t{1} << slot;
  }
  return mask;
}

// The mask and depth of each node of a subtree in the order of a depth-first
// walk in letter order, and the number of its nodes at each depth.
struct Subtree {
  std::vector<std::uint32_t> masks;
  std::vector<std::uint32_t> depths;
  std::vector<std::size_t> levelSizes;
};

void walkSubtree(const Node* top, std::uint32_t topDepth, Subtree& out) {
  struct Frame {
    const Node* node;
    std::uint32_t childrenLeft;
  };
  std::vector<Frame> stack;
  const auto visit = [&](const Node* node) {
    const std::uint32_t mask = maskOf(node);
    const std::size_t depth = topDepth + stack.size();
    out.masks.push_back(mask);
    out.depths.push_back(static_cast<std::uint32_t>(depth));
    if (out.levelSizes.size() <= depth) out.levelSizes.resize(depth + 1, 0);
    ++out.levelSizes[depth];
    stack.push_back({node, mask & kLetterBits});
  };
  visit(top);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.childrenLeft == 0) {
      stack.pop_back();
      continue;
    }
    const int slot = lowestBit(frame.childrenLeft);
    frame.childrenLeft &= frame.childrenLeft - 1;
    visit(frame.node->children[slot]);
  }
}

// Walks each subtree on a few threads when there are many words: the walk
// waits on memory, and several of them share it better than one.
void walkSubtrees(const std::vector<const Node*>& tops, int wordCount,
                  std::vector<Subtree>& parts) {
  constexpr int kWordsForThreads = 50000;
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    try {
      for (std::size_t i = next++; i < tops.size(); i = next++) walkSubtree(tops[i], 1, parts[i]);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      failure = std::current_exception();
      next = tops.size();
    }
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned helpers =
      wordCount < kWordsForThreads || cores < 2 ? 0U : std::min(cores, 8U) - 1U;
  // Room for every thread first: once one runs, nothing may throw past it.
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  try {
    for (unsigned t = 0; t < helpers && t < tops.size(); ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads, or none: this one does the rest.
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

Engine::Engine(const Dictionary& dictionary, int minimumLength, Trie trie)
    : root(dictionary.Root()), minLength(std::max(1, minimumLength)) {
  if (trie == Trie::Direct) return;
  auto state = std::make_shared<detail::EngineState>();
#if defined(GRILEX_POPCOUNT_SEARCH)
  state->popcount = static_cast<bool>(__builtin_cpu_supports("popcnt"));
#endif
  // Two passes. The first walks each subtree of the root depth first in
  // letter order, which for a sorted word list is the order the dictionary
  // made its nodes in, so it reads memory front to back; it keeps each node's
  // mask and depth. The second lays the nodes out level by level, so that
  // the short prefixes every search walks share cache lines, each node's
  // children side by side.
  const std::uint32_t rootMask = maskOf(root);
  std::vector<const Node*> tops;
  for (std::uint32_t left = rootMask & kLetterBits; left != 0; left &= left - 1) {
    tops.push_back(root->children[lowestBit(left)]);
  }
  std::vector<Subtree> parts(tops.size());
  walkSubtrees(tops, dictionary.WordCount(), parts);

  std::vector<std::size_t> levelSizes{1};
  std::size_t nodeCount = 1;
  for (const Subtree& part : parts) {
    if (levelSizes.size() < part.levelSizes.size()) levelSizes.resize(part.levelSizes.size(), 0);
    for (std::size_t depth = 1; depth < part.levelSizes.size(); ++depth) {
      levelSizes[depth] += part.levelSizes[depth];
    }
    nodeCount += part.masks.size();
  }
  if (nodeCount > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the trie has too many nodes to pack");
  }

  // `blockEnd[d]`: where the next block of children at depth d goes;
  // `nextChild[d]`: the place of the next node met at depth d, a child of the
  // last node met at depth d - 1, since the walk meets a node's children in
  // letter order with only their own descendants between them.
  std::vector<std::uint32_t> blockEnd(levelSizes.size() + 1, 0);
  for (std::size_t depth = 0; depth < levelSizes.size(); ++depth) {
    blockEnd[depth + 1] = blockEnd[depth] + static_cast<std::uint32_t>(levelSizes[depth]);
  }
  std::vector<std::uint32_t> nextChild(levelSizes.size() + 1, 0);
  std::vector<detail::PackedNode>& nodes = state->nodes;
  nodes.resize(nodeCount);
  const auto place = [&](std::uint32_t mask, std::size_t depth) {
    const std::uint32_t at = depth == 0 ? 0 : nextChild[depth]++;
    const std::uint32_t first = blockEnd[depth + 1];
    blockEnd[depth + 1] += PortableBits::Count(mask & kLetterBits);
    nextChild[depth + 1] = first;
    nodes[at] = detail::PackedNode{mask, first};
  };
  place(rootMask, 0);
  for (const Subtree& part : parts) {
    for (std::size_t i = 0; i < part.masks.size(); ++i) place(part.masks[i], part.depths[i]);
  }
  packed = std::move(state);
}

void Engine::Solve(const Board& board, Solution& solution, std::uint64_t maxSteps) const {
  if (!solution.state) solution.state = std::make_unique<SolutionState>();
  SolutionState& out = *solution.state;
  out.Reset();
  out.board.Build(board);
  if (packed) {
    if (packed->popcount) {
      detail::SolvePackedPopcount(*packed, minLength, out, maxSteps);
    } else {
      detail::SolvePacked<PortableBits>(*packed, minLength, out, maxSteps);
    }
    return;
  }
  const auto length = static_cast<std::size_t>(minLength);
  detail::Walk<DirectTrie, false>{DirectTrie{root}, out.board, out, length, maxSteps}.Start(
      maxSteps);
}

}  // namespace grilex
