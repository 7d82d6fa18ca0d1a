/*
 * Finds words on a square board by walking depth-first from each cell through the neighbour steps,
 * carrying the text spelled so far as a prefix. The dictionary decides both whether that text is a
 * word and whether the path can go on. The grid of step numbers blocks reuse of a cell and also
 * supplies the path drawn for a new word. SolveBoard empties the previous results first, and the
 * saved or returned words are those of the last search.
 */
#include "grilex/Grilex.h"

#include <ostream>
#include <utility>

#include "NeighbourSteps.h"
#include "grilex/PathBoard.h"

Grilex::Grilex() : Grilex("dictionary.txt") {}

Grilex::Grilex(std::string fileName) : visited{} {
  dictionary.LoadDictionaryFile(std::move(fileName));
}

void Grilex::SetBoard(const BoardGrid& newBoard) {
  for (int row = 0; row < BOARD_SIZE; ++row) {
    for (int col = 0; col < BOARD_SIZE; ++col) {
      board[row][col] = newBoard[row][col];
      visited[row][col] = 0;
    }
  }
}

Dictionary Grilex::GetDictionary() const { return dictionary; }

Dictionary Grilex::WordsFound() const { return wordsFound; }

bool Grilex::SaveSolve(std::string fileName) const {
  return wordsFound.SaveDictionaryFile(std::move(fileName));
}

void Grilex::SolveBoard(bool showBoard, std::ostream& out) {
  wordsFound.MakeEmpty();
  for (int row = 0; row < BOARD_SIZE; ++row) {
    for (int col = 0; col < BOARD_SIZE; ++col) {
      SolveBoardHelper(row, col, 1, std::string(), showBoard, out);
    }
  }
}

void Grilex::SolveBoardHelper(int row, int col, int step, std::string prefix, bool showBoard,
                              std::ostream& out) {
  // The word test comes before the bounds test, so that a word whose last
  // cell is on the edge is found through the calls that step off the board.
  if (dictionary.IsWord(prefix)) {
    // The calls for a path's neighbours all carry the same text, and other paths may spell it too,
    // so only the first sighting is printed.
    if (!wordsFound.IsWord(prefix)) {
      const int number = wordsFound.WordCount() + 1;
      if (showBoard) {
        out << "Word: " << prefix << std::endl;
        out << "Number of Words: " << number << std::endl;
        PrintBoard(out);
      } else {
        out << number << '\t' << prefix << std::endl;
      }
    }
    wordsFound.AddWord(prefix);
  }
  if (row < 0 || row >= BOARD_SIZE || col < 0 || col >= BOARD_SIZE) return;
  if (visited[row][col] > 0) return;
  // The prefix does not yet hold this cell's letters, so a hopeless string is dropped one call
  // after it was formed.
  if (!dictionary.IsPrefix(prefix)) return;

  visited[row][col] = step;
  const std::string extended = prefix + board[row][col];
  for (const auto& d : grilex::detail::kNeighbourSteps) {
    SolveBoardHelper(row + d[0], col + d[1], step + 1, extended, showBoard, out);
  }
  // Frees the cell for other paths, and leaves the grid all zeros once the outermost call returns.
  visited[row][col] = 0;
}

void Grilex::PrintBoard(std::ostream& out) const {
  grilex::WritePathBoard(
      out, BOARD_SIZE, BOARD_SIZE,
      [&](int cell) -> const std::string& { return board[cell / BOARD_SIZE][cell % BOARD_SIZE]; },
      [&](int cell) { return visited[cell / BOARD_SIZE][cell % BOARD_SIZE]; });
}
