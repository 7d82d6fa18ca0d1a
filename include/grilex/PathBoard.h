// The board with one word's path marked, as the detailed reports of the
// 4 x 4 solver and of grilex show it.
#ifndef GRILEX_PATH_BOARD_H_
#define GRILEX_PATH_BOARD_H_

#include <functional>
#include <iosfwd>
#include <string>

namespace grilex {

// Writes a board of `rows` x `cols` cells, one line a row: each cell as
// "  c  ", or " 'c' " when it is on the path, then a tab, then each cell's
// step on the path as "  n  " (0 off the path); then an empty line. `cell`
// and `step` give them by cell number, row * cols + col. Every line ends with
// a flush, so that a report on a console is seen as it grows.
void WritePathBoard(std::ostream& out, int rows, int cols,
                    const std::function<const std::string&(int)>& cell,
                    const std::function<int(int)>& step);

}  // namespace grilex

#endif  // GRILEX_PATH_BOARD_H_
