// Runs the engine on boards of any shape up to 64 cells, empty and blocked
// cells as many as the input gives and words as long and as repetitive, with
// a dictionary
// that may also hold the paths of failed additions, under a small step
// budget. A board is refused exactly when a cell holds a character outside a
// to z, a blocked cell holds letters or a blocked cell lies past the last.
// Every word found is a dictionary word of at least the minimum length, with
// a path that spells it and enters no blocked cell, once; points add up; a reused solution
// gives what a fresh one gives. A search that ran out of steps says so, took
// exactly its budget, and found only words that a larger budget finds too;
// one that did not is checked against the brute-force tracer (every word
// that can be traced is found), takes no more steps than it needed, and on a
// 4 x 4 board with no blocked cell and no minimum gives the words in the
// order of the solver's report.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex/Grilex.h"

namespace {

// Small enough that a walk over every path stops within milliseconds, and
// that the brute-force tracer, whose work follows the steps of a finished
// search, stays as quick.
constexpr std::uint64_t kMaxSteps = 1000;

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

// The words of `solution`, each checked: a dictionary word of at least the
// minimum length, found once, with a path that spells it and its points;
// and the points add up.
std::vector<std::string> checkedWords(const grilex_fuzz::PlainBoard& board,
                                      const grilex::Solution& solution,
                                      const std::set<std::string>& words, int minLength) {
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
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  FuzzedDataProvider input(data, size);

  Dictionary dictionary;
  std::set<std::string> words;
  const int additions = input.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < additions; ++i) {
    // Words up to the longest path, some of one letter repeated: on a board
    // of that letter they make the search walk every path.
    const auto length = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const bool repeated = input.ConsumeBool();
    std::string word;
    for (std::size_t j = 0; j < length; ++j) {
      if (repeated && j > 0) {
        word += word[0];
        continue;
      }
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
  for (int cell = 0; cell < board.rows * board.cols; ++cell) {
    const auto length = input.ConsumeIntegralInRange<std::size_t>(0, 3);
    std::string text;
    for (std::size_t j = 0; j < length; ++j) {
      const auto pick = input.ConsumeIntegralInRange(0, 200);
      text += static_cast<char>(pick == 200 ? '#' : 'a' + pick % 5);
    }
    anyInvalid = anyInvalid || text.find('#') != std::string::npos;
    board.cells.push_back(text);
  }
  const int minLength = input.ConsumeIntegralInRange(0, 4);

  // The blocked cells come last, so that inputs made before there were any
  // give the boards they gave then. Rule 0 leaves the letters of blocked
  // cells, which the board must refuse; rule 1 leaves the bits past the last
  // cell, which it must refuse too; the others make a board it must take.
  const int cellCount = board.rows * board.cols;
  std::uint64_t blocked =
      input.ConsumeIntegral<std::uint64_t>() & input.ConsumeIntegral<std::uint64_t>();
  const int rule = input.ConsumeIntegralInRange(0, 7);
  if (rule != 1 && cellCount < 64) blocked &= (std::uint64_t{1} << cellCount) - 1;
  const bool pastLast = cellCount < 64 && (blocked >> cellCount) != 0;
  bool blockedLetters = false;
  board.blocked.assign(static_cast<std::size_t>(cellCount), false);
  anyInvalid = false;
  for (int cell = 0; cell < cellCount; ++cell) {
    std::string& text = board.cells[static_cast<std::size_t>(cell)];
    if (((blocked >> cell) & 1U) != 0) {
      board.blocked[static_cast<std::size_t>(cell)] = true;
      if (rule != 0) text.clear();
      blockedLetters = blockedLetters || !text.empty();
    }
    anyInvalid = anyInvalid || text.find('#') != std::string::npos;
  }

  bool rejected = false;
  grilex::Board engineBoard(1, 1, {""});
  try {
    engineBoard = grilex::Board(board.rows, board.cols, board.cells, blocked);
  } catch (const std::invalid_argument&) {
    rejected = true;
  }
  FUZZ_CHECK(rejected == (anyInvalid || blockedLetters || pastLast));
  if (rejected) return 0;

  const grilex::Engine engine(dictionary, minLength);
  grilex::Solution solution;
  engine.Solve(engineBoard, solution, kMaxSteps);
  const std::vector<std::string> found = checkedWords(board, solution, words, minLength);
  FUZZ_CHECK(solution.Steps() <= kMaxSteps);

  // The same solution, reused for a second board and then the first again,
  // answers as a fresh one does.
  const grilex::Board other(1, 2, {"a", "b"});
  grilex::Solution again;
  engine.Solve(other, again, kMaxSteps);
  engine.Solve(engineBoard, again, kMaxSteps);
  FUZZ_CHECK(wordsOf(again) == found && again.Stopped() == solution.Stopped());

  const grilex::Engine packed(dictionary, minLength, grilex::Engine::Trie::Packed);
  grilex::Solution packedSolution;
  packed.Solve(engineBoard, packedSolution, kMaxSteps);
  checkedWords(board, packedSolution, words, minLength);

  if (solution.Stopped()) {
    FUZZ_CHECK(solution.Steps() == kMaxSteps);
    // Stopping cut the walk short and nothing else: a larger budget finds
    // every word found so far.
    engine.Solve(engineBoard, again, 4 * kMaxSteps);
    const std::vector<std::string> more = wordsOf(again);
    const std::set<std::string> larger(more.begin(), more.end());
    for (const std::string& word : found) FUZZ_CHECK(larger.count(word) == 1);
    return 0;
  }

  // A budget of exactly the steps taken is enough, and one fewer is not.
  engine.Solve(engineBoard, again, solution.Steps());
  FUZZ_CHECK(!again.Stopped() && wordsOf(again) == found);
  if (solution.Steps() > 0) {
    engine.Solve(engineBoard, again, solution.Steps() - 1);
    FUZZ_CHECK(again.Stopped());
  }

  const std::set<std::string> distinct(found.begin(), found.end());
  for (const std::string& word : words) {
    const bool wanted = static_cast<int>(word.size()) >= minLength;
    FUZZ_CHECK((wanted && grilex_fuzz::CanTrace(board, word)) == (distinct.count(word) == 1));
  }

  // The packed copy of the trie takes no more steps, and finds the same
  // words with the same paths.
  FUZZ_CHECK(!packedSolution.Stopped() && packedSolution.Steps() <= solution.Steps());
  FUZZ_CHECK(wordsOf(packedSolution) == found);
  for (int i = 0; i < solution.Count(); ++i) {
    FUZZ_CHECK(packedSolution.PathLength(i) == solution.PathLength(i));
    for (int step = 0; step < solution.PathLength(i); ++step) {
      FUZZ_CHECK(packedSolution.PathCell(i, step) == solution.PathCell(i, step));
    }
  }

  if (board.rows == BOARD_SIZE && board.cols == BOARD_SIZE && minLength <= 1 && blocked == 0) {
    FUZZ_CHECK(solverOrder(words, board.cells) == found);
  }
  return 0;
}
