// Test support: a slow, plainly written search over a board of any shape, the
// yardstick for the engine on boards that Grilex::SolveBoard cannot take.
// It follows the 4 x 4 solver step for step: the string is tested as a word
// on entering each cell, with a std::set for the words already reported.
#ifndef GRILEX_TESTS_SUPPORT_REFERENCE_SEARCH_H_
#define GRILEX_TESTS_SUPPORT_REFERENCE_SEARCH_H_

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grilex/Dictionary.h"

namespace grilex_test {

struct ReferenceWord {
  std::string word;
  // Cells as (row, column), in path order.
  std::vector<std::pair<int, int>> path;
};

class ReferenceSearch {
 public:
  // Cell i is blocked, and no path enters it, when `blocked[i]` is true.
  ReferenceSearch(const Dictionary& dictionary, int rows, int cols, std::vector<std::string> cells,
                  std::vector<bool> blocked = {})
      : dictionary_(dictionary),
        rows_(rows),
        cols_(cols),
        cells_(std::move(cells)),
        blocked_(std::move(blocked)),
        onPath_(cells_.size(), false) {
    blocked_.resize(cells_.size(), false);
  }

  // Every word in discovery order, each with the first path that spelled it.
  std::vector<ReferenceWord> Run() {
    for (int row = 0; row < rows_; ++row) {
      for (int col = 0; col < cols_; ++col) visit(row, col, std::string());
    }
    return found_;
  }

 private:
  void visit(int row, int col, const std::string& prefix) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    const std::size_t cell = static_cast<std::size_t>(row * cols_ + col);
    if (blocked_[cell] || onPath_[cell] || !dictionary_.IsPrefix(prefix)) return;
    onPath_[cell] = true;
    path_.emplace_back(row, col);
    const std::string word = prefix + cells_[cell];
    if (!word.empty() && dictionary_.IsWord(word) && reported_.insert(word).second) {
      found_.push_back({word, path_});
    }
    static const int kSteps[8][2] = {{-1, 0}, {-1, 1}, {0, 1},  {1, 1},
                                     {1, 0},  {1, -1}, {0, -1}, {-1, -1}};
    for (const auto& step : kSteps) visit(row + step[0], col + step[1], word);
    path_.pop_back();
    onPath_[cell] = false;
  }

  const Dictionary& dictionary_;
  int rows_;
  int cols_;
  std::vector<std::string> cells_;
  std::vector<bool> blocked_;
  std::vector<bool> onPath_;
  std::vector<std::pair<int, int>> path_;
  std::set<std::string> reported_;
  std::vector<ReferenceWord> found_;
};

}  // namespace grilex_test

#endif  // GRILEX_TESTS_SUPPORT_REFERENCE_SEARCH_H_
