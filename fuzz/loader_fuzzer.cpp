// Loads arbitrary bytes as a word-list file and checks the result against a
// plain token model: the words are the distinct valid tokens read before the
// first invalid one, DictionaryError comes exactly when there is one and
// names it, and saving then loading back gives the same words.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "grilex/Dictionary.h"

namespace {

using grilex_fuzz::IsLetter;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

struct Model {
  std::set<std::string> words;
  bool invalid = false;
  std::string invalidWord;
  long long invalidLine = 0;
};

Model readTokens(const std::string& text) {
  Model model;
  long long line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isSpace(text[i])) {
      if (text[i] == '\n') ++line;
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool valid = true;
    for (; i < text.size() && !isSpace(text[i]); ++i) valid = valid && IsLetter(text[i]);
    std::string token = text.substr(start, i - start);
    if (!valid) {
      model.invalid = true;
      model.invalidWord = std::move(token);
      model.invalidLine = line;
      return model;
    }
    model.words.insert(std::move(token));
  }
  return model;
}

void checkHoldsExactly(const Dictionary& dictionary, const std::set<std::string>& words) {
  FUZZ_CHECK(dictionary.WordCount() == static_cast<int>(words.size()));
  for (const std::string& word : words) {
    FUZZ_CHECK(dictionary.IsWord(word));
    FUZZ_CHECK(dictionary.IsPrefix(word));
    FUZZ_CHECK(dictionary.IsWord(word + "z") == (words.count(word + "z") == 1));
    if (!word.empty()) {
      const std::string shorter = word.substr(0, word.size() - 1);
      FUZZ_CHECK(dictionary.IsPrefix(shorter));
      FUZZ_CHECK(dictionary.IsWord(shorter) == (words.count(shorter) == 1));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  // The first byte may ask for blank padding that puts the rest of the input
  // across the seam of the loader's 64 KiB read blocks, so that small inputs
  // test words and line counts that straddle it.
  std::string text;
  if (size >= 2 && (data[0] & 7) == 7) {
    text.assign((1 << 16) - data[1], (data[0] & 8) != 0 ? '\n' : ' ');
    data += 2;
    size -= 2;
  }
  text.append(reinterpret_cast<const char*>(data), size);

  const std::string path = grilex_fuzz::ScratchFile("dictionary.txt");
  grilex_fuzz::WriteFile(path, text.data(), text.size());
  const Model model = readTokens(text);

  Dictionary loaded;
  bool threw = false;
  try {
    loaded.LoadDictionaryFile(path);
  } catch (const DictionaryError& error) {
    threw = true;
    FUZZ_CHECK(error.message == "Invalid character");
    FUZZ_CHECK(error.word == model.invalidWord);
    FUZZ_CHECK(error.fileName == path);
    FUZZ_CHECK(error.line == model.invalidLine);
  }
  FUZZ_CHECK(threw == model.invalid);
  checkHoldsExactly(loaded, model.words);

  const std::string saved = grilex_fuzz::ScratchFile("saved.txt");
  FUZZ_CHECK(loaded.SaveDictionaryFile(saved));
  std::string expected;
  for (const std::string& word : model.words) expected += word + "\n";
  FUZZ_CHECK(grilex_fuzz::ReadFile(saved) == expected);

  const Dictionary reloaded(saved);
  checkHoldsExactly(reloaded, model.words);
  return 0;
}
