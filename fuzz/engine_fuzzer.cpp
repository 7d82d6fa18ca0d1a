// Runs the engine on boards of any shape up to 64 cells, with a dictionary
// that may also hold the paths of failed additions, and checks it against
// the brute-force tracer: every word found is a dictionary word of at least
// the minimum length, with a path that spells it; every such word that can
// be traced is found, once; points add up; a reused solution gives what a
// fresh one gives; and on a 4 x 4 board with no minimum the words come in
// the order of the solver's report.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dictionary.h"
#include "Engine.h"
#include "Grilex.h"
#include "fuzz_support.h"

namespace {

std::vector<std::string> wordsOf(const grilex::Solution& solution) {
  std::vector<std::string> words;
  for (int i = 0; i < solution.Count(); ++i) words.emplace_back(solution.Word(i));
  return words;
}

// The words of the solver's plain report for the same board and words.
std::vector<std::string> solverOrder(const std::set<std::string>& words,
                                     const std::vector<std::string>& cells) {
  std::string list;
  for (const std::string& word : words) list += word + "\n";
  const std::string path = grilex_fuzz::ScratchFile("dictionary.txt");
  grilex_fuzz::WriteFile(path, list.data(), list.size());
  Grilex solver(path);
  BoardGrid grid;
  for (int cell = 0; cell < BOARD_SIZE * BOARD_SIZE; ++cell) {
    grid[cell / BOARD_SIZE][cell % BOARD_SIZE] = cells[static_cast<std::size_t>(cell)];
  }
  solver.SetBoard(grid);
  std::ostringstream report;
  solver.SolveBoard(false, report);
  std::vector<std::string> order;
  std::istringstream lines(report.str());
  for (std::string line; std::getline(lines, line);)
    order.push_back(line.substr(line.find('\t') + 1));
  return order;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  FuzzedDataProvider input(data, size);

  Dictionary dictionary;
  std::set<std::string> words;
  const int additions = input.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < additions; ++i) {
    // Short words: on a board of one letter, a word of n letters makes the
    // search walk every path of n cells, and a board has 64 cells.
    const auto length = input.ConsumeIntegralInRange<std::size_t>(1, 5);
    std::string word;
    for (std::size_t j = 0; j < length; ++j) {
      // Now and then an upper-case letter, which leaves a path but no word.
      const auto pick = input.ConsumeIntegralInRange(0, 40);
      word += static_cast<char>(pick == 40 ? 'Q' : 'a' + pick % 5);
    }
    try {
      dictionary.AddWord(word);
      words.insert(word);
    } catch (const DictionaryError&) {
    }
  }

  grilex_fuzz::PlainBoard board;
  board.rows = input.ConsumeIntegralInRange(1, 8);
  board.cols = input.ConsumeIntegralInRange(1, 8);
  bool anyInvalid = false;
  int emptyCells = 0;
  for (int cell = 0; cell < board.rows * board.cols; ++cell) {
    // Few empty cells: a board of many makes a search of every path on it.
    const auto length = input.ConsumeIntegralInRange<std::size_t>(emptyCells < 3 ? 0 : 1, 3);
    std::string text;
    for (std::size_t j = 0; j < length; ++j) {
      const auto pick = input.ConsumeIntegralInRange(0, 200);
      text += static_cast<char>(pick == 200 ? '#' : 'a' + pick % 5);
    }
    anyInvalid = anyInvalid || text.find('#') != std::string::npos;
    if (text.empty()) ++emptyCells;
    board.cells.push_back(text);
  }
  const int minLength = input.ConsumeIntegralInRange(0, 4);

  bool rejected = false;
  grilex::Board engineBoard(1, 1, {""});
  try {
    engineBoard = grilex::Board(board.rows, board.cols, board.cells);
  } catch (const std::invalid_argument&) {
    rejected = true;
  }
  FUZZ_CHECK(rejected == anyInvalid);
  if (rejected) return 0;

  const grilex::Engine engine(dictionary, minLength);
  grilex::Solution solution;
  engine.Solve(engineBoard, solution);
  const std::vector<std::string> found = wordsOf(solution);
  const std::set<std::string> distinct(found.begin(), found.end());
  FUZZ_CHECK(distinct.size() == found.size());
  int totalPoints = 0;
  for (int i = 0; i < solution.Count(); ++i) {
    const std::string& word = found[static_cast<std::size_t>(i)];
    FUZZ_CHECK(words.count(word) == 1);
    FUZZ_CHECK(static_cast<int>(word.size()) >= std::max(1, minLength));
    std::vector<int> path;
    for (int step = 0; step < solution.PathLength(i); ++step) {
      path.push_back(solution.PathCell(i, step));
    }
    FUZZ_CHECK(grilex_fuzz::IsTracingPath(board, path, word));
    FUZZ_CHECK(solution.Points(i) == grilex::WordPoints(static_cast<int>(word.size())));
    totalPoints += solution.Points(i);
  }
  FUZZ_CHECK(solution.TotalPoints() == totalPoints);
  for (const std::string& word : words) {
    const bool wanted = static_cast<int>(word.size()) >= minLength;
    FUZZ_CHECK((wanted && grilex_fuzz::CanTrace(board, word)) == (distinct.count(word) == 1));
  }

  // The same solution, reused for a second board and then the first again,
  // answers as a fresh one does.
  const grilex::Board other(1, 2, {"a", "b"});
  engine.Solve(other, solution);
  engine.Solve(engineBoard, solution);
  FUZZ_CHECK(wordsOf(solution) == found);

  // The packed copy of the trie finds the same words with the same paths.
  const grilex::Engine packed(dictionary, minLength, grilex::Engine::Trie::Packed);
  grilex::Solution packedSolution;
  packed.Solve(engineBoard, packedSolution);
  FUZZ_CHECK(wordsOf(packedSolution) == found);
  for (int i = 0; i < solution.Count(); ++i) {
    FUZZ_CHECK(packedSolution.PathLength(i) == solution.PathLength(i));
    for (int step = 0; step < solution.PathLength(i); ++step) {
      FUZZ_CHECK(packedSolution.PathCell(i, step) == solution.PathCell(i, step));
    }
  }

  if (board.rows == BOARD_SIZE && board.cols == BOARD_SIZE && minLength <= 1) {
    FUZZ_CHECK(solverOrder(words, board.cells) == found);
  }
  return 0;
}
