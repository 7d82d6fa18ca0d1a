// The rules that every search, reader and report of Grilex shares, each
// written once: what a letter is and what separates words.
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

}  // namespace grilex

#endif  // GRILEX_RULES_H_
