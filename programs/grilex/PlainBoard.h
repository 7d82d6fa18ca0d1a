// Batch's quick way through the lines it meets most: boards of one letter a
// cell, as random writes them and batch writes them back. Such a line is read
// without the general parser's tokens and messages and written back without
// building its notation; every other line goes to ParseBoard, which also
// names what is wrong with a line that is not a board.
//
// Tested by tests/plain_board_test.cpp against ParseBoard and BoardNotation.
#ifndef GRILEX_PLAIN_BOARD_H_
#define GRILEX_PLAIN_BOARD_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grilex/Engine.h"
#include "grilex_cli.h"

namespace grilex_cli {

// A board of one letter a to z or a blocked cell in each cell.
struct PlainBoard {
  int rows = 0;
  int cols = 0;
  // Row by row, '.' for a blocked cell.
  char cells[grilex::MAX_CELLS] = {};

  int CellCount() const { return rows * cols; }
};

// Reads `line` into `board` when it holds only the letters a to z and "."
// with rows of equal length separated by "/", or no "/" at all, and is a board
// of that shape: the one `shape` gives (0 x 0 for none), else a square. Such
// a line is the board ParseBoard reads with that shape and `qu`, except that
// a lone "q" with `qu` is "qu", which is not this kind of board. Returns
// false, leaving `board` in no set state, for every other line.
inline bool ReadPlainBoard(std::string_view line, BoardShape shape, bool qu, PlainBoard& board) {
  if (line.empty() || line.size() > 2 * static_cast<std::size_t>(grilex::MAX_CELLS)) return false;
  int count = 0;
  int rows = 1;
  int rowLength = 0;
  int cols = 0;
  for (const char c : line) {
    if (c == '/') {
      if (rowLength == 0 || (cols != 0 && rowLength != cols)) return false;
      cols = rowLength;
      rowLength = 0;
      ++rows;
      continue;
    }
    if (!((c >= 'a' && c <= 'z') || c == '.') || (qu && c == 'q') || count == grilex::MAX_CELLS) {
      return false;
    }
    board.cells[count++] = c;
    ++rowLength;
  }
  if (rows > 1) {
    if (rowLength != cols) return false;
  } else if (shape.rows != 0) {
    if (count != shape.rows * shape.cols) return false;
    rows = shape.rows;
    cols = shape.cols;
  } else {
    cols = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    if (cols * cols != count) return false;
    rows = cols;
  }
  if (shape.rows != 0 && (shape.rows != rows || shape.cols != cols)) return false;
  board.rows = rows;
  board.cols = cols;
  return true;
}

// The grilex::Board of `board`.
inline grilex::Board BoardOf(const PlainBoard& board) {
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(board.CellCount()));
  std::uint64_t blocked = 0;
  for (int i = 0; i < board.CellCount(); ++i) {
    if (board.cells[i] == '.') {
      blocked |= std::uint64_t{1} << i;
      cells.emplace_back();
    } else {
      cells.emplace_back(1, board.cells[i]);
    }
  }
  return {board.rows, board.cols, std::move(cells), blocked};
}

// Appends to `out` what BoardNotation writes for `board`: its rows separated
// by "/".
inline void AppendPlainNotation(const PlainBoard& board, std::string& out) {
  const auto cols = static_cast<std::size_t>(board.cols);
  for (std::size_t row = 0; row < static_cast<std::size_t>(board.rows); ++row) {
    if (row > 0) out += '/';
    out.append(&board.cells[row * cols], cols);
  }
}

}  // namespace grilex_cli

#endif  // GRILEX_PLAIN_BOARD_H_
