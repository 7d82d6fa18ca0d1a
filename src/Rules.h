// The rules that every search, reader and report of Grilex shares, each
// written once: what a letter is, what separates words, and the order in
// which a search steps from a cell to the cells it touches.
#ifndef GRILEX_RULES_H_
#define GRILEX_RULES_H_

namespace grilex {

// A letter of a word or a cell: 'a' to 'z'.
constexpr bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// What separates the words of a word list: space, tab, line feed, carriage
// return, vertical tab and form feed.
constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A step from a cell to one it touches, in rows and columns.
struct Step {
  int rows;
  int cols;
};

// The order in which a search tries the cells around one: north,
// north-east, east, south-east, south, south-west, west, north-west. It
// fixes the order in which words are found.
constexpr Step STEPS[8] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}};

}  // namespace grilex

#endif  // GRILEX_RULES_H_
