#include "Engine.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace grilex {

namespace {

using Node = Dictionary::Node;

constexpr int kSteps[8][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}};

std::size_t hashNode(const Node* node, std::size_t mask) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
  return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ULL >> 32) & mask;
}

// Adds `node` to the open-addressed `table`; false when it was already there.
bool insertNode(std::vector<const Node*>& table, const Node* node) {
  const std::size_t mask = table.size() - 1;
  for (std::size_t slot = hashNode(node, mask);; slot = (slot + 1) & mask) {
    if (table[slot] == node) return false;
    if (table[slot] == nullptr) {
      table[slot] = node;
      return true;
    }
  }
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

Engine::Engine(const Dictionary& dictionary, int minimumLength)
    : root(dictionary.Root()), minLength(std::max(1, minimumLength)) {}

// One search over one board. The recursion passes only the cell, the trie
// node before its letters, the length of the string so far and the depth;
// the rest lives here and in the solution's buffers.
struct Engine::Walk {
  const Board& board;
  Solution& out;
  std::size_t minLength;
  std::uint64_t used = 0;

  void Enter(int cell, const Node* node, std::size_t length, int depth) {
    for (const char c : board.cells[static_cast<std::size_t>(cell)]) {
      node = node->children[c - 'a'];
      if (node == nullptr) return;
      out.letters[length++] = c;
    }
    out.path[depth] = static_cast<std::uint8_t>(cell);
    if (node->isWord && length >= minLength) record(node, length, depth + 1);

    const std::uint64_t bit = std::uint64_t{1} << cell;
    used |= bit;
    const std::uint8_t* next = board.neighbours[cell];
    // The neighbours worth a call: off the path, and either empty or with a
    // first letter that continues the trie. Testing them all before any call
    // trades eight hard-to-predict branches for one mask; the calls leave
    // `used` as they found it, so the mask stays true.
    unsigned viable = 0;
    for (int k = 0; k < board.neighbourCount[cell]; ++k) {
      const int neighbour = next[k];
      const auto free = static_cast<unsigned>(((used >> neighbour) & 1U) ^ 1U);
      const int first = board.firstLetter[neighbour];
      const unsigned fits = first < 0 || node->children[first] != nullptr ? 1U : 0U;
      viable |= (free & fits) << k;
    }
    while (viable != 0) {
      const int k = lowestBit(viable);
      viable &= viable - 1;
      Enter(next[k], node, length, depth + 1);
    }
    used &= ~bit;
  }

  void record(const Node* node, std::size_t length, int pathLength) {
    if (2 * (out.entries.size() + 1) > out.seen.size()) grow();
    if (!insertNode(out.seen, node)) return;
    Solution::Entry entry;
    entry.node = node;
    entry.wordOffset = static_cast<std::uint32_t>(out.text.size());
    entry.wordLength = static_cast<std::uint32_t>(length);
    entry.pathOffset = static_cast<std::uint32_t>(out.paths.size());
    entry.pathLength = static_cast<std::uint8_t>(pathLength);
    out.entries.push_back(entry);
    out.text.append(out.letters, 0, length);
    out.paths.insert(out.paths.end(), out.path, out.path + pathLength);
    out.totalPoints += WordPoints(static_cast<int>(length));
  }

  void grow() {
    out.seen.assign(out.seen.size() * 2, nullptr);
    for (const Solution::Entry& entry : out.entries) insertNode(out.seen, entry.node);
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
    std::fill(solution.seen.begin(), solution.seen.end(), nullptr);
  }
  std::size_t letterCount = 0;
  for (const std::string& cell : board.cells) letterCount += cell.size();
  if (solution.letters.size() < letterCount) solution.letters.resize(letterCount);

  Walk walk{board, solution, static_cast<std::size_t>(minLength)};
  for (int cell = 0; cell < board.CellCount(); ++cell) {
    const int first = board.firstLetter[cell];
    if (first >= 0 && root->children[first] == nullptr) continue;
    walk.Enter(cell, root, 0, 0);
  }
}

}  // namespace grilex
