/*
 * Prints a board row by row: its cells, quoted where their step is above 0, then a tab and the
 * steps themselves.
 */
#include "grilex/PathBoard.h"

#include <ostream>

namespace grilex {

void WritePathBoard(std::ostream& out, int rows, int cols,
                    const std::function<const std::string&(int)>& cell,
                    const std::function<int(int)>& step) {
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const int index = row * cols + col;
      if (step(index) > 0) {
        out << " '" << cell(index) << "' ";
      } else {
        // Spaces take the place of the quotes, so that cells of equal width stay aligned.
        out << "  " << cell(index) << "  ";
      }
    }
    out << '\t';
    for (int col = 0; col < cols; ++col) out << "  " << step(row * cols + col) << "  ";
    out << std::endl;
  }
  out << std::endl;
}

}  // namespace grilex
