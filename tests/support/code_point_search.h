// An independent search of boards of any script: every path of touching
// cells up to a bound, each cell once and no blocked cell, spelled as code
// points and looked up in a plain set of words. Slow and obvious, for
// comparing the engine's results with on small bounds.
#ifndef GRILEX_TESTS_SUPPORT_CODE_POINT_SEARCH_H_
#define GRILEX_TESTS_SUPPORT_CODE_POINT_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace grilex_test {

struct CodePointBoard {
  int rows = 0;
  int cols = 0;
  std::vector<std::u32string> cells;
  // Bit i for a blocked cell i.
  std::uint64_t blocked = 0;
};

inline bool Touch(const CodePointBoard& board, int a, int b) {
  const int dr = a / board.cols - b / board.cols;
  const int dc = a % board.cols - b % board.cols;
  return a != b && dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1;
}

// The words of `words` of at least `minLetters` letters that some path of
// at most `maxCells` cells spells.
inline std::set<std::u32string> SearchPaths(const CodePointBoard& board,
                                            const std::set<std::u32string>& words,
                                            std::size_t minLetters, int maxCells) {
  std::set<std::u32string> found;
  const int count = board.rows * board.cols;
  std::vector<int> path;
  std::u32string text;
  struct Walker {
    const CodePointBoard& board;
    const std::set<std::u32string>& words;
    std::size_t minLetters;
    int maxCells;
    int count;
    std::set<std::u32string>& found;
    std::vector<int>& path;
    std::u32string& text;

    void Visit(int cell) {
      if (((board.blocked >> cell) & 1U) != 0) return;
      for (const int on : path) {
        if (on == cell) return;
      }
      const std::size_t before = text.size();
      path.push_back(cell);
      text += board.cells[static_cast<std::size_t>(cell)];
      if (text.size() >= minLetters && words.count(text) > 0) found.insert(text);
      if (static_cast<int>(path.size()) < maxCells) {
        for (int next = 0; next < count; ++next) {
          if (Touch(board, cell, next)) Visit(next);
        }
      }
      path.pop_back();
      text.resize(before);
    }
  };
  Walker walker{board, words, minLetters, maxCells, count, found, path, text};
  for (int cell = 0; cell < count; ++cell) walker.Visit(cell);
  return found;
}

}  // namespace grilex_test

#endif  // GRILEX_TESTS_SUPPORT_CODE_POINT_SEARCH_H_
