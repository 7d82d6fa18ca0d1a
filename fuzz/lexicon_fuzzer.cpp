// The compiled word list's loader on any bytes, and the compiler's round
// trip. Any input is either refused with LexiconError or accepted, and then
// every search over it stays inside its nodes (the sanitizers of a fuzzing
// build say so) and finds only words the lexicon contains, each with a path
// that spells it. Small word sets compiled (from a Dictionary, and straight
// from the words as given, to the same bytes), written and loaded again hold
// the same words, letter counts and search results as their dictionary.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LexiconDetail.h"
#include "fuzz_support.h"
#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex/Lexicon.h"
#include "grilex/RandomBoards.h"

namespace {

// Small enough that a search of every path over a trie of one letter
// repeated ends at once.
constexpr std::uint64_t kMaxSteps = 2000;

grilex::Board boardFrom(FuzzedDataProvider& input) {
  const int rows = input.ConsumeIntegralInRange(1, 8);
  const int cols = input.ConsumeIntegralInRange(1, 8);
  std::vector<std::string> cells;
  for (int cell = 0; cell < rows * cols; ++cell) {
    std::string text;
    const int letters =
        input.ConsumeIntegralInRange(0, 4) == 0 ? 0 : 1 + (input.ConsumeBool() ? 1 : 0);
    for (int i = 0; i < letters; ++i) {
      text += static_cast<char>('a' + input.ConsumeIntegralInRange(0, 25));
    }
    cells.push_back(text);
  }
  return {rows, cols, cells};
}

grilex_fuzz::PlainBoard plain(const grilex::Board& board) {
  return {board.Rows(), board.Cols(), board.Cells(), {}};
}

// Every word found is in the lexicon, at least `minLength` long, with a path
// that spells it.
void checkSearch(const grilex::Lexicon& lexicon, const grilex::Board& board, int minLength) {
  const grilex::Engine engine(lexicon, minLength);
  grilex::Solution solution;
  engine.Solve(board, solution, kMaxSteps);
  std::set<std::string> seen;
  for (int i = 0; i < solution.Count(); ++i) {
    const std::string word(solution.Word(i));
    FUZZ_CHECK(lexicon.Contains(word));
    FUZZ_CHECK(static_cast<int>(word.size()) >= minLength);
    FUZZ_CHECK(seen.insert(word).second);
    std::vector<int> path;
    for (int step = 0; step < solution.PathLength(i); ++step)
      path.push_back(solution.PathCell(i, step));
    FUZZ_CHECK(grilex_fuzz::IsTracingPath(plain(board), path, word));
  }
}

void loadAnyBytes(const std::uint8_t* data, std::size_t size) {
  grilex::Lexicon lexicon;
  try {
    lexicon = grilex::detail::LexiconFromBytes(data, size, "input");
  } catch (const grilex::LexiconError&) {
    return;
  }
  FUZZ_CHECK(lexicon.FileSize() == size);
  // Boards from the file's own bytes, as good as any.
  FuzzedDataProvider input(data, size);
  for (int round = 0; round < 3; ++round) checkSearch(lexicon, boardFrom(input), 1 + round);
  for (int letter = 0; letter < NUM_CHARS; ++letter) {
    const std::string word(static_cast<std::size_t>(1 + letter % 3),
                           static_cast<char>('a' + letter));
    static_cast<void>(lexicon.Contains(word));
  }
}

void roundTrip(FuzzedDataProvider& input) {
  std::set<std::string> words;
  std::vector<std::string> given;
  Dictionary dictionary;
  const int count = input.ConsumeIntegralInRange(0, 40);
  given.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string word;
    const int length = input.ConsumeIntegralInRange(1, 8);
    // A few letters only, so that words share their beginnings.
    for (int k = 0; k < length; ++k)
      word += static_cast<char>('a' + input.ConsumeIntegralInRange(0, 5));
    words.insert(word);
    dictionary.AddWord(word);
    given.push_back(word);
  }
  const std::string path = grilex_fuzz::ScratchFile("words.glx");
  FUZZ_CHECK(grilex::Lexicon(dictionary).Save(path));
  // Packed straight from the words as given, repeats and all, the file is
  // the same.
  const std::string fromWords = grilex_fuzz::ScratchFile("from-words.glx");
  FUZZ_CHECK(grilex::Lexicon::FromWords(std::vector<std::string_view>(given.begin(), given.end()))
                 .Save(fromWords));
  FUZZ_CHECK(grilex_fuzz::ReadFile(fromWords) == grilex_fuzz::ReadFile(path));
  const grilex::Lexicon loaded = grilex::Lexicon::Load(path);
  FUZZ_CHECK(loaded.WordCount() == static_cast<int>(words.size()));
  FUZZ_CHECK(loaded.LetterCounts() == grilex::LetterCounts(dictionary));
  for (const std::string& word : words) {
    FUZZ_CHECK(loaded.Contains(word));
    FUZZ_CHECK(!loaded.Contains(word + "z"));
    FUZZ_CHECK(loaded.Contains(word.substr(0, word.size() - 1)) ==
               (words.count(word.substr(0, word.size() - 1)) == 1));
  }
  const grilex::Board board = boardFrom(input);
  const int minLength = input.ConsumeIntegralInRange(1, 4);
  grilex::Solution expected;
  grilex::Solution actual;
  grilex::Engine(dictionary, minLength).Solve(board, expected, kMaxSteps);
  grilex::Engine(loaded, minLength).Solve(board, actual, kMaxSteps);
  if (expected.Stopped() || actual.Stopped()) return;
  FUZZ_CHECK(expected.Count() == actual.Count());
  for (int i = 0; i < expected.Count(); ++i) {
    FUZZ_CHECK(expected.Word(i) == actual.Word(i));
    FUZZ_CHECK(expected.PathLength(i) == actual.PathLength(i));
    for (int step = 0; step < expected.PathLength(i); ++step) {
      FUZZ_CHECK(expected.PathCell(i, step) == actual.PathCell(i, step));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A compiled file starts with its magic; anything else is the recipe of a
  // round trip.
  if (size > 0 && data[0] == 0x89) {
    loadAnyBytes(data, size);
    return 0;
  }
  FuzzedDataProvider input(data, size);
  roundTrip(input);
  return 0;
}
