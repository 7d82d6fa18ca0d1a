// Solves the board given as 16 letters with the installed word list and
// prints the words found, one per line, in the order found.
#include <iostream>
#include <string>
#include <vector>

#include "Dictionary.h"
#include "Engine.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).size() != 16) return 2;
  const Dictionary words(WORDS_FILE);
  std::vector<std::string> cells;
  for (const char c : std::string(argv[1])) cells.emplace_back(1, c);
  const grilex::Engine engine(words);
  grilex::Solution solution;
  engine.Solve(grilex::Board(4, 4, cells), solution);
  for (int i = 0; i < solution.Count(); ++i) std::cout << solution.Word(i) << '\n';
  return 0;
}
