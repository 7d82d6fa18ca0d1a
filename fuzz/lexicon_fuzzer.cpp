// The compiled word list's loader on any bytes, and the compiler's round
// trip. Any input is either refused with LexiconError or accepted, and then
// every search over it stays inside its nodes (the sanitizers of a fuzzing
// build say so) and finds only words the lexicon contains, each with a path
// that spells it. Small word sets compiled (from a Dictionary, and straight
// from the words as given, to the same bytes), written and loaded again hold
// the same words, letter counts and search results as their dictionary;
// word sets of other scripts, narrow and wide, hold their words in order.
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
#include "grilex/Letters.h"
#include "grilex/Lexicon.h"
#include "grilex/RandomBoards.h"

namespace {

// Small enough that a search of every path over a trie of one letter
// repeated ends at once.
constexpr std::uint64_t kMaxSteps = 2000;

std::vector<std::string> latinLetters() {
  std::vector<std::string> letters;
  for (char c = 'a'; c <= 'z'; ++c) letters.emplace_back(1, c);
  return letters;
}

// A board of the letters `letters`, which are not none.
grilex::Board boardFrom(FuzzedDataProvider& input, const std::vector<std::string>& letters) {
  const int rows = input.ConsumeIntegralInRange(1, 8);
  const int cols = input.ConsumeIntegralInRange(1, 8);
  std::vector<std::string> cells;
  for (int cell = 0; cell < rows * cols; ++cell) {
    std::string text;
    const int count =
        input.ConsumeIntegralInRange(0, 4) == 0 ? 0 : 1 + (input.ConsumeBool() ? 1 : 0);
    for (int i = 0; i < count; ++i) {
      text += letters[input.ConsumeIntegralInRange<std::size_t>(0, letters.size() - 1)];
    }
    cells.push_back(text);
  }
  return {rows, cols, cells};
}

// The code points of the UTF-8 `word`.
std::size_t lettersOf(const std::string& word) {
  std::size_t letters = 0;
  for (const char c : word) letters += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
  return letters;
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
    FUZZ_CHECK(static_cast<int>(lettersOf(word)) >= minLength);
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
  // Boards of the lexicon's letters, from the file's own bytes, as good as
  // any.
  std::vector<std::string> letters = lexicon.Letters();
  if (letters.empty()) letters = latinLetters();
  FuzzedDataProvider input(data, size);
  for (int round = 0; round < 3; ++round) {
    checkSearch(lexicon, boardFrom(input, letters), 1 + round);
  }
  for (std::size_t letter = 0; letter < letters.size(); ++letter) {
    std::string word;
    for (std::size_t k = 0; k <= letter % 3; ++k) word += letters[letter];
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
  const grilex::Board board = boardFrom(input, latinLetters());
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

// Words of a few letters of several scripts, or of 40 letters, which take
// wide nodes: packed, written and loaded again, they are the lexicon's words
// in its order, and every search over them finds words it holds.
void roundTripOtherScripts(FuzzedDataProvider& input) {
  std::vector<std::string> alphabet = {"a",
                                       "b",
                                       "z",
                                       "\xc3\x9f",
                                       "\xc3\xa4",
                                       "\xce\xbb",
                                       "\xd0\xb6",
                                       "\xe3\x81\x82",
                                       "\xf0\x90\x90\xa8"};
  if (input.ConsumeBool()) {
    // Greek and Cyrillic lower case: 40 letters in all with the above.
    for (char32_t code = 0x3B1; code < 0x3B1 + 16; ++code)
      alphabet.push_back(grilex::Utf8({&code, 1}));
    for (char32_t code = 0x430; code < 0x430 + 15; ++code)
      alphabet.push_back(grilex::Utf8({&code, 1}));
  }
  std::set<std::string> words;
  const int count = input.ConsumeIntegralInRange(0, 40);
  for (int i = 0; i < count; ++i) {
    std::string word;
    const int length = input.ConsumeIntegralInRange(1, 6);
    for (int k = 0; k < length; ++k) {
      word += alphabet[input.ConsumeIntegralInRange<std::size_t>(0, alphabet.size() - 1)];
    }
    words.insert(word);
  }
  const grilex::Lexicon packed =
      grilex::Lexicon::FromWords(std::vector<std::string_view>(words.begin(), words.end()));
  const std::string path = grilex_fuzz::ScratchFile("scripts.glx");
  FUZZ_CHECK(packed.Save(path));
  const grilex::Lexicon loaded = grilex::Lexicon::Load(path);
  FUZZ_CHECK(loaded.Words() == std::vector<std::string>(words.begin(), words.end()));
  FUZZ_CHECK(loaded.FileSize() == packed.FileSize());
  checkSearch(loaded, boardFrom(input, alphabet), input.ConsumeIntegralInRange(1, 4));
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
  if (size > 0 && data[0] == 'U') {
    roundTripOtherScripts(input);
  } else {
    roundTrip(input);
  }
  return 0;
}
