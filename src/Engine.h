// The fast search: every dictionary word traced through touching cells of a
// board of any shape up to 64 cells, walking the trie one letter at a time.
//
// One Engine over one loaded Dictionary may serve any number of threads at
// once; each thread keeps its own Solution, which it can reuse board after
// board without allocating once its buffers have grown.
//
// Tested by tests/engine_test.cpp.
#ifndef GRILEX_ENGINE_H_
#define GRILEX_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Dictionary.h"
#include "Grilex.h"

namespace grilex {

// The most cells a board may have: a search path is kept in a 64-bit mask.
constexpr int MAX_CELLS = 64;

// The steps one search takes at most unless told otherwise (see
// Engine::Solve): far above what boards of real word lists take, and about a
// second of work on a board whose search would follow every path.
constexpr std::uint64_t DEFAULT_MAX_STEPS = 100000000;

// Points for a word of `length` letters: 3 or 4 letters 1, 5 letters 2,
// 6 letters 3, 7 letters 5, 8 or more 11; shorter words 0.
int WordPoints(int length);

// A board of `rows` x `cols` cells, each holding zero or more letters 'a' to
// 'z'. Cells are numbered row by row from 0: cell `row * cols + col`.
class Board {
 public:
  // Throws std::invalid_argument when `rows` or `cols` is below 1, the board
  // would have more than MAX_CELLS cells, `cells` does not hold exactly
  // rows * cols strings, or a cell holds a character outside 'a' to 'z'.
  Board(int rowCount, int colCount, std::vector<std::string> cellTexts);
  // The 4 x 4 board of a grid; throws as above.
  explicit Board(const BoardGrid& grid);

  int Rows() const { return rows; }
  int Cols() const { return cols; }
  int CellCount() const { return rows * cols; }
  const std::string& Cell(int index) const { return cells[static_cast<std::size_t>(index)]; }
  const std::string& Cell(int row, int col) const { return Cell(row * cols + col); }
  const std::vector<std::string>& Cells() const { return cells; }

 private:
  friend class Engine;

  int rows;
  int cols;
  std::vector<std::string> cells;
  // The touching cells of each cell in search order: north, north-east, east,
  // south-east, south, south-west, west, north-west; then the cell itself up
  // to eight.
  std::uint8_t neighbourCount[MAX_CELLS];
  std::uint8_t neighbours[MAX_CELLS][8];
  // The child slot of each cell's first letter, or -1 for an empty cell.
  std::int16_t firstLetter[MAX_CELLS];
  // The bit of each cell's first letter, 1 << slot; every letter's bit for
  // an empty cell, which any node with children may pass through.
  std::uint32_t letterBit[MAX_CELLS];
  // The bits of the first letters of each cell's neighbours, together.
  std::uint32_t neighbourLetters[MAX_CELLS];
  // The bits of the first letters of each cell's neighbours, one by one in
  // the order of `neighbours`; 0 past the last.
  std::uint32_t wayLetters[MAX_CELLS][8];
  // True for a cell of two letters or more.
  bool manyLetters[MAX_CELLS];
  // True when every cell holds exactly one letter, the common case, which
  // the search takes without the branches for the other kinds of cell.
  bool singleLetters;
};

// The words found by one search, in the order the search met them, with the
// path that first spelled each; also the working memory of the next search.
class Solution {
 public:
  int Count() const { return static_cast<int>(entries.size()); }
  std::string_view Word(int i) const;
  int Points(int i) const { return WordPoints(static_cast<int>(at(i).wordLength)); }
  // The cells of the word's path in order, as numbers row * cols + col.
  int PathLength(int i) const { return at(i).pathLength; }
  int PathCell(int i, int step) const { return paths[at(i).pathOffset + std::size_t(step)]; }
  int TotalPoints() const { return totalPoints; }
  // True when the search ran out of steps before it was done: the words so
  // far are real words with real paths, but others may be missing.
  bool Stopped() const { return stopped; }
  // The steps the search took; when stopped, all it was allowed.
  std::uint64_t Steps() const { return steps; }

 private:
  friend class Engine;

  struct Entry {
    // The word's trie node: its address in the dictionary, or its number in
    // the engine's packed copy.
    std::uint64_t node;
    std::uint32_t wordOffset;
    std::uint32_t wordLength;
    std::uint32_t pathOffset;
    std::uint8_t pathLength;
  };
  const Entry& at(int i) const { return entries[static_cast<std::size_t>(i)]; }

  std::vector<Entry> entries;
  // The words and paths of the entries side by side; each buffer's bytes past
  // its used ones are left over from earlier searches.
  std::string text;
  std::vector<std::uint8_t> paths;
  std::size_t textUsed = 0;
  std::size_t pathsUsed = 0;
  int totalPoints = 0;
  std::uint64_t steps = 0;
  bool stopped = false;
  // Open-addressed set of the word nodes already reported, each kept as its
  // node's key plus 1 so that 0 marks a free slot; size a power of 2.
  std::vector<std::uint64_t> seen;
};

class Engine {
 public:
  // How the engine reads the dictionary. `Direct` walks the dictionary's own
  // trie and costs nothing to set up: the choice for one board or a few.
  // `Packed` first copies the trie into a compact array of 8 bytes a node,
  // level by level, which searches about twice as fast but takes a pass over
  // the whole trie to build (4.8 MB and about 17 ms on a few threads for a
  // list of 274,000 words): the choice for many boards.
  enum class Trie { Direct, Packed };

  // Searches `dictionary`, which must outlive the engine and not change while
  // it is in use, for words of at least `minLength` letters (at least 1).
  // Throws std::bad_alloc when the packed copy does not fit in memory.
  explicit Engine(const Dictionary& dictionary, int minimumLength = 3, Trie trie = Trie::Direct);

  int MinLength() const { return minLength; }
  // The bytes of the packed copy of the trie; 0 for a direct engine.
  std::size_t PackedBytes() const { return packed.size() * sizeof(PackedNode); }

  // Replaces the contents of `solution` with every word of the dictionary
  // that can be traced on `board` through touching cells, each cell at most
  // once, reported once with the first path met. The order is that of the
  // depth-first search from each start cell row by row, stepping north,
  // north-east, east, south-east, south, south-west, west, north-west. A
  // cell's letters are all taken at once; an empty cell adds none but still
  // takes its place on the path. Never changes the dictionary or the board.
  //
  // The search takes at most `maxSteps` steps, then stops, and the solution
  // says Stopped(). A step is one cell the walk goes on from: a cell it has
  // put on the path and whose neighbours it then tries. The cells it tries
  // and leaves at once are not steps; there are at most eight per step, so
  // the time of a search grows with its steps alone. The packed trie tells
  // sooner than the direct one that a path leads nowhere, and so takes fewer
  // steps on the same board; the words found are the same.
  void Solve(const Board& board, Solution& solution,
             std::uint64_t maxSteps = DEFAULT_MAX_STEPS) const;

 private:
  // A node of the packed trie: bit i of `mask` is set when the node has a
  // child for the letter 'a' + i, and bit 31 when it ends a word. Its
  // children lie side by side in letter order from `first`.
  struct PackedNode {
    std::uint32_t mask;
    std::uint32_t first;
  };
  struct DirectTrie;
  template <class Bits>
  struct PackedTrie;
  template <class View, bool kSingle>
  struct Walk;

  // The search over the packed trie, counting bits with `Bits::Count`.
  template <class Bits>
  void SolvePacked(const Board& board, Solution& solution, std::uint64_t maxSteps) const;
  // SolvePacked built for processors that count bits in one instruction;
  // called only when `popcount` says this one does.
  void SolvePackedPopcount(const Board& board, Solution& solution, std::uint64_t maxSteps) const;

  const Dictionary::Node* root;
  int minLength;
  // Empty for a direct engine; the root is node 0, and each level of the
  // trie follows the one above it.
  std::vector<PackedNode> packed;
  bool popcount = false;
};

}  // namespace grilex

#endif  // GRILEX_ENGINE_H_
