// Solves the board given as 16 letters with the installed word list and
// prints the words found, one per line, in the order found.
#include <grilex/Dictionary.h>
#include <grilex/Engine.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).size() != 16) return 2;
  const Dictionary words(WORDS_FILE);
  std::vector<std::string> cells;
  for (const char c : std::string(argv[1])) cells.emplace_back(1, c);
  // Copies and moves of each type, which must build from the installed
  // headers alone, where the engine's internals are not to be seen.
  const grilex::Engine original(words);
  const grilex::Engine engine = original;
  const grilex::Board board(4, 4, cells);
  const grilex::Board copy = board;
  grilex::Solution solved;
  engine.Solve(copy, solved);
  const grilex::Solution kept = solved;
  grilex::Solution solution = std::move(solved);
  solution = kept;
  for (int i = 0; i < solution.Count(); ++i) std::cout << solution.Word(i) << '\n';
  return 0;
}
