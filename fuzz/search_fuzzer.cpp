// Runs the search on boards of arbitrary cells (several letters, none, or
// characters outside 'a' to 'z') with a small dictionary, and checks it
// against a brute-force tracer: it stops on an invalid character exactly
// when one can be reached, every mark is cleared after a completed search,
// every word reported is a dictionary word that can be traced, and every
// dictionary word that can be traced is reported, once.
//
// The search has no bound of its own, and boards of empty cells or words of
// one letter repeated make it walk every path. The engine, given the same
// board and words under a small step budget, tells first whether the walk is
// short: every call of the search that passes its prefix test starts from a
// cell or follows a path the engine stepped on, and makes eight calls more.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex/Grilex.h"

namespace {

constexpr std::uint64_t kMaxSteps = 1000;

// Letters from a few, so that words and cells meet often; now and then a
// character outside 'a' to 'z' (upper case, punctuation, a byte above 127).
char makeCellCharacter(FuzzedDataProvider& input) {
  static const char kOthers[] = {'Q', '!', ' ', '\0', '\n', '\'', static_cast<char>(0xc3)};
  const auto byte = input.ConsumeIntegral<std::uint8_t>();
  if (byte < 248) return static_cast<char>('a' + byte % 5);
  return kOthers[byte % sizeof kOthers];
}

// The board display of PrintBoard when no cell is on a path.
std::string unmarkedDisplay(const BoardGrid& board) {
  std::string display;
  for (const auto& row : board) {
    for (const std::string& cell : row) display += "  " + cell + "  ";
    display += '\t';
    for (std::size_t col = 0; col < row.size(); ++col) display += "  0  ";
    display += '\n';
  }
  return display + "\n";
}

// The words of a plain report, checking that entries are numbered 1, 2, 3...
std::vector<std::string> reportedWords(const std::string& report) {
  std::vector<std::string> words;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::string number = std::to_string(words.size() + 1) + "\t";
    FUZZ_CHECK(line.compare(0, number.size(), number) == 0);
    words.push_back(line.substr(number.size()));
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1024) return 0;
  FuzzedDataProvider input(data, size);

  std::set<std::string> words;
  const int wordCount = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < wordCount; ++i) {
    // A word list cannot hold the empty word, so every word has a letter.
    // Some are one letter repeated, up to the length of the longest path.
    const auto length = input.ConsumeIntegralInRange<std::size_t>(1, 16);
    const bool repeated = input.ConsumeBool();
    std::string word;
    for (std::size_t j = 0; j < length; ++j) {
      word +=
          repeated && j > 0 ? word[0] : static_cast<char>('a' + input.ConsumeIntegralInRange(0, 4));
    }
    words.insert(word);
  }

  BoardGrid grid;
  grilex_fuzz::PlainBoard plain{BOARD_SIZE, BOARD_SIZE, {}, {}};
  std::vector<std::string> engineCells;
  for (auto& row : grid) {
    for (std::string& cell : row) {
      const auto length = input.ConsumeIntegralInRange<std::size_t>(0, 3);
      for (std::size_t j = 0; j < length; ++j) cell += makeCellCharacter(input);
      plain.cells.push_back(cell);
      // A letter no word holds ends the engine's paths where a character
      // outside 'a' to 'z' ends the search's.
      std::string letters = cell;
      for (char& c : letters) c = grilex_fuzz::IsLetter(c) ? c : 'z';
      engineCells.push_back(letters);
    }
  }
  const bool showBoard = input.ConsumeBool();

  Dictionary dictionary;
  for (const std::string& word : words) dictionary.AddWord(word);
  grilex::Solution solution;
  grilex::Engine(dictionary, 1)
      .Solve(grilex::Board(BOARD_SIZE, BOARD_SIZE, engineCells), solution, kMaxSteps);
  if (solution.Stopped()) return 0;

  std::string list;
  for (const std::string& word : words) list += word + "\n";
  const std::string path = grilex_fuzz::ScratchFile("dictionary.txt");
  grilex_fuzz::WriteFile(path, list.data(), list.size());
  Grilex solver(path);
  FUZZ_CHECK(solver.GetDictionary().WordCount() == static_cast<int>(words.size()));
  solver.SetBoard(grid);

  const bool mustStop = grilex_fuzz::ReachesInvalidCharacter(plain, words);
  std::ostringstream report;
  bool stopped = false;
  try {
    solver.SolveBoard(false, report);
  } catch (const DictionaryError& error) {
    FUZZ_CHECK(error.message == "Invalid character");
    stopped = true;
  }
  FUZZ_CHECK(stopped == mustStop);
  if (stopped) return 0;

  std::ostringstream display;
  solver.PrintBoard(display);
  FUZZ_CHECK(display.str() == unmarkedDisplay(grid));

  const std::vector<std::string> reported = reportedWords(report.str());
  const std::set<std::string> distinct(reported.begin(), reported.end());
  FUZZ_CHECK(distinct.size() == reported.size());
  for (const std::string& word : reported) {
    FUZZ_CHECK(words.count(word) == 1);
    FUZZ_CHECK(grilex_fuzz::CanTrace(plain, word));
  }
  for (const std::string& word : words) {
    FUZZ_CHECK(grilex_fuzz::CanTrace(plain, word) == (distinct.count(word) == 1));
  }
  const Dictionary found = solver.WordsFound();
  FUZZ_CHECK(found.WordCount() == static_cast<int>(reported.size()));
  for (const std::string& word : reported) FUZZ_CHECK(found.IsWord(word));

  if (showBoard) {
    // The detailed report names the same words in the same order.
    std::ostringstream detailed;
    solver.SolveBoard(true, detailed);
    const std::string text = detailed.str();
    std::size_t at = 0;
    for (std::size_t i = 0; i < reported.size(); ++i) {
      const std::string head =
          "Word: " + reported[i] + "\nNumber of Words: " + std::to_string(i + 1) + "\n";
      at = text.find(head, at);
      FUZZ_CHECK(at != std::string::npos);
      at += head.size();
    }
    FUZZ_CHECK(text.find("Word: ", at) == std::string::npos);
    std::ostringstream after;
    solver.PrintBoard(after);
    FUZZ_CHECK(after.str() == unmarkedDisplay(grid));
  }
  return 0;
}
