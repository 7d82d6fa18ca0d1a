// The solver: a dictionary, a 4 x 4 board, the marks of the search path and
// the words found by the last search, with the search and its report.
//
// Tested by tests/grilex_test.cpp and tests/basic_solver_test.cpp.
#ifndef GRILEX_GRILEX_H_
#define GRILEX_GRILEX_H_

#include <array>
#include <iosfwd>
#include <string>

#include "grilex/Dictionary.h"

// Rows and columns of the board.
constexpr int BOARD_SIZE = 4;

// Board cells by row (0 at the top), then column (0 at the left). A cell is
// normally one letter, but may hold several or none.
using BoardGrid = std::array<std::array<std::string, BOARD_SIZE>, BOARD_SIZE>;

class Grilex {
 public:
  // Loads "dictionary.txt" from the working directory; the board starts with
  // empty cells. A file that cannot be opened gives an empty dictionary.
  // Throws DictionaryError when the file holds an invalid word, and
  // std::system_error when it opens but cannot be read.
  Grilex();
  // As Grilex(), loading the named file instead.
  explicit Grilex(std::string fileName);

  // Copies every cell of `newBoard` unchecked and clears every path mark.
  void SetBoard(const BoardGrid& newBoard);

  // Copies of the loaded dictionary and of the words found by the last
  // search (empty before any search).
  Dictionary GetDictionary() const;
  Dictionary WordsFound() const;

  // Writes the words of the last search to the named file, one per line in
  // alphabetical order. Returns false when the file could not be written.
  bool SaveSolve(std::string fileName) const;

  // Finds every dictionary word traced through touching cells, each cell at
  // most once, and writes one report entry per distinct word to `out`,
  // numbered from 1 in the order the search meets them: start cells row by
  // row, then depth first north, north-east, east, south-east, south,
  // south-west, west, north-west. The entry is "N<tab>word", or with
  // `showBoard` the word, its number and the board with its path framed.
  // Throws DictionaryError when a cell holding a character outside 'a' to 'z'
  // is reached; the entries written so far stay written.
  void SolveBoard(bool showBoard, std::ostream& out);

  // Writes the board, framing and numbering the cells of the current path.
  void PrintBoard(std::ostream& out) const;

 private:
  void SolveBoardHelper(int row, int col, int step, std::string prefix, bool showBoard,
                        std::ostream& out);

  Dictionary dictionary;
  Dictionary wordsFound;
  BoardGrid board;
  int visited[BOARD_SIZE][BOARD_SIZE];
};

#endif  // GRILEX_GRILEX_H_
