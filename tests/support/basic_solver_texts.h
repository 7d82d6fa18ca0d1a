// Test support: what the built-in board gives, as Grilex reports it and as
// Basic_Grilex_Solver writes it.
#ifndef GRILEX_TESTS_SUPPORT_BASIC_SOLVER_TEXTS_H_
#define GRILEX_TESTS_SUPPORT_BASIC_SOLVER_TEXTS_H_

#include <algorithm>
#include <string>

namespace grilex_test {

inline const char* const kPrompt = "Show board? (y/n):  ";
// A word list, and what the built-in board gives with it.
inline const char* const kTenWords = "a ai aim aaa lo moa nil sal salon sea\n";
inline const char* const kTenWordsPlain = "1\ta\n2\tlo\n3\tsal\n4\tsalon\n5\tai\n6\tmoa\n";
inline const char* const kTenWordsFound = "a\nai\nlo\nmoa\nsal\nsalon\n";
// The detailed report of the one word "sal".
inline const char* const kSalDetail =
    "Word: sal\n"
    "Number of Words: 1\n"
    "  a    u    c    o  \t  0    0    0    0  \n"
    "  n   'l'   n    i  \t  0    3    0    0  \n"
    "  o   's'  'a'   e  \t  0    1    2    0  \n"
    "  m    a    i    e  \t  0    0    0    0  \n"
    "\n";

// The whole standard output of a run: the count line, the prompt and `report`.
inline std::string Console(int count, const std::string& report) {
  return std::to_string(count) + " words loaded.\n\n" + kPrompt + "\n" + report;
}

inline int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace grilex_test

#endif  // GRILEX_TESTS_SUPPORT_BASIC_SOLVER_TEXTS_H_
