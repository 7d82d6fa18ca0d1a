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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grilex/Dictionary.h"
#include "grilex/Grilex.h"
#include "grilex/Lexicon.h"

namespace grilex {

namespace detail {
struct EngineState;
struct SolutionState;
}  // namespace detail

// The most cells a board may have: a search path is kept in a 64-bit mask.
constexpr int MAX_CELLS = 64;

// The steps one search takes at most unless told otherwise (see
// Engine::Solve): far above what boards of real word lists take, and still
// a short wait on a board whose search would follow every path.
constexpr std::uint64_t DEFAULT_MAX_STEPS = 100000000;

// Points for a word of `length` letters: 3 or 4 letters 1, 5 letters 2,
// 6 letters 3, 7 letters 5, 8 or more 11; shorter words 0.
int WordPoints(int length);

// A board of `rows` x `cols` cells, each holding zero or more lower-case
// letters of any script in UTF-8 (NFC-normalised, as the words of the
// lexicon are; see grilex/Letters.h), or blocked. A cell holding a letter
// outside the lexicon's alphabet spells no word and no path enters it. Cells are numbered row by
// row from 0: cell `row * cols + col`. An empty cell adds no letter but a path may pass through it;
// a blocked cell is a hole that no path enters.
class Board {
 public:
  // Throws std::invalid_argument when `rows` or `cols` is below 1, the board
  // would have more than MAX_CELLS cells, `cells` does not hold exactly
  // rows * cols strings, or a cell holds text that is not UTF-8, a character
  // that is not a letter, or an upper-case letter.
  Board(int rowCount, int colCount, std::vector<std::string> cellTexts);
  // As above, with cell i blocked when bit i of `blockedCells` is set. Also
  // throws when a blocked cell holds letters or a bit lies past the last
  // cell.
  Board(int rowCount, int colCount, std::vector<std::string> cellTexts, std::uint64_t blockedCells);
  // The 4 x 4 board of a grid; throws as above.
  explicit Board(const BoardGrid& grid);

  int Rows() const { return rows; }
  int Cols() const { return cols; }
  int CellCount() const { return rows * cols; }
  const std::string& Cell(int index) const { return cells[static_cast<std::size_t>(index)]; }
  const std::string& Cell(int row, int col) const { return Cell(row * cols + col); }
  const std::vector<std::string>& Cells() const { return cells; }
  bool Blocked(int index) const { return ((blocked >> index) & 1U) != 0; }
  bool Blocked(int row, int col) const { return Blocked(row * cols + col); }
  // Bit i set for a blocked cell i.
  std::uint64_t BlockedCells() const { return blocked; }

 private:
  int rows;
  int cols;
  std::vector<std::string> cells;
  std::uint64_t blocked = 0;
};

// The words found by one search, in the order the search met them, with the
// path that first spelled each; also the working memory of the next search.
// Before any search, and once moved from, it holds no words.
class Solution {
 public:
  Solution() noexcept;
  Solution(const Solution& other);
  Solution(Solution&& other) noexcept;
  Solution& operator=(const Solution& other);
  Solution& operator=(Solution&& other) noexcept;
  ~Solution();

  int Count() const;
  // The word in UTF-8.
  std::string_view Word(int i) const;
  // The word's letters: its Unicode code points.
  int Letters(int i) const;
  int Points(int i) const;
  // The cells of the word's path in order, as numbers row * cols + col.
  int PathLength(int i) const;
  int PathCell(int i, int step) const;
  int TotalPoints() const;
  // True when the search ran out of steps before it was done: the words so
  // far are real words with real paths, but others may be missing.
  bool Stopped() const;
  // The steps the search took; when stopped, all it was allowed.
  std::uint64_t Steps() const;

 private:
  friend class Engine;

  // Null until the first search.
  std::unique_ptr<detail::SolutionState> state;
};

class Engine {
 public:
  // How the engine reads the dictionary. `Direct` walks the dictionary's own
  // trie and costs nothing to set up: the choice for one board or a few.
  // `Packed` first copies the trie into a compact array of 8 bytes a node,
  // level by level, which searches faster but takes a pass over the whole
  // trie to build: the choice for many boards, or none at all when the words
  // come as a Lexicon. Copies of a packed engine share its copy of the trie.
  enum class Trie { Direct, Packed };

  // Searches `dictionary`, which must outlive the engine and not change while
  // it is in use, for words of at least `minLength` letters (at least 1).
  // Throws std::bad_alloc when the packed copy does not fit in memory.
  explicit Engine(const Dictionary& dictionary, int minimumLength = 3, Trie trie = Trie::Direct);
  // Searches the packed trie of `lexicon` as a packed engine does, with
  // nothing to build; the engine keeps the lexicon's nodes, mapped or not,
  // for as long as it or a copy of it lives.
  explicit Engine(const Lexicon& lexicon, int minimumLength = 3);

  int MinLength() const { return minLength; }

  // Replaces the contents of `solution` with every word of the dictionary
  // that can be traced on `board` through touching cells, each cell at most
  // once, reported once with the first path met. The order is that of the
  // depth-first search from each start cell row by row, stepping north,
  // north-east, east, south-east, south, south-west, west, north-west. A
  // cell's letters are all taken at once; an empty cell adds none but still
  // takes its place on the path; a blocked cell is never on a path. Never
  // changes the dictionary or the board.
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
  const Dictionary::Node* root;
  int minLength;
  // Null for a direct engine.
  std::shared_ptr<const detail::EngineState> packed;
};

}  // namespace grilex

#endif  // GRILEX_ENGINE_H_
