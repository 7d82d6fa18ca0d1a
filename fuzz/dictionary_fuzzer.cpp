// Drives three dictionaries through a sequence of operations chosen by the
// input (add, word and prefix queries, empty, copy, assign, self-assign) and
// checks each step against a model of plain sets.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "grilex/Dictionary.h"

namespace {

using grilex_fuzz::IsLetter;

// What a dictionary must hold: its words, and every string the trie has a
// node for (the beginnings of words and of failed additions).
struct Model {
  std::set<std::string> words;
  std::set<std::string> paths = {std::string()};
};

// Mostly letters from a few, so that words share beginnings; now and then
// any letter, any byte, or a long run.
std::string makeWord(FuzzedDataProvider& input) {
  std::string word;
  const int kind = input.ConsumeIntegralInRange(0, 15);
  const std::size_t length = kind == 15 ? input.ConsumeIntegralInRange<std::size_t>(0, 3000)
                                        : input.ConsumeIntegralInRange<std::size_t>(0, 8);
  for (std::size_t i = 0; i < length && input.remaining_bytes() > 0; ++i) {
    const auto byte = input.ConsumeIntegral<std::uint8_t>();
    if (byte < 200) {
      word += static_cast<char>('a' + byte % 4);
    } else if (byte < 240) {
      word += static_cast<char>('a' + byte % 26);
    } else {
      word += static_cast<char>(input.ConsumeIntegral<std::uint8_t>());
    }
  }
  return word;
}

// The outcome the model predicts for a query: -1 for DictionaryError, else
// whether the walk succeeds (and, for IsWord, ends on a word).
int expectedQuery(const Model& model, const std::string& word, bool wholeWord) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (!IsLetter(word[i])) return -1;
    if (model.paths.count(word.substr(0, i + 1)) == 0) return 0;
  }
  return wholeWord ? static_cast<int>(model.words.count(word)) : 1;
}

int query(const Dictionary& dictionary, const std::string& word, bool wholeWord) {
  try {
    return wholeWord ? dictionary.IsWord(word) : dictionary.IsPrefix(word);
  } catch (const DictionaryError& error) {
    FUZZ_CHECK(error.message == "Invalid character");
    return -1;
  }
}

void checkAll(const Dictionary& dictionary, const Model& model) {
  FUZZ_CHECK(dictionary.WordCount() == static_cast<int>(model.words.size()));
  for (const std::string& path : model.paths) {
    FUZZ_CHECK(dictionary.IsPrefix(path));
    FUZZ_CHECK(dictionary.IsWord(path) == (model.words.count(path) == 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  FuzzedDataProvider input(data, size);
  constexpr int kSlots = 3;
  std::unique_ptr<Dictionary> dictionaries[kSlots];
  Model models[kSlots];
  for (auto& dictionary : dictionaries) dictionary = std::make_unique<Dictionary>();

  while (input.remaining_bytes() > 0) {
    const int i = input.ConsumeIntegralInRange(0, kSlots - 1);
    Dictionary& dictionary = *dictionaries[i];
    Model& model = models[i];
    switch (input.ConsumeIntegralInRange(0, 7)) {
      case 0:
      case 1: {
        const std::string word = makeWord(input);
        bool threw = false;
        try {
          dictionary.AddWord(word);
        } catch (const DictionaryError& error) {
          FUZZ_CHECK(error.message == "Invalid character");
          threw = true;
        }
        std::size_t valid = 0;
        while (valid < word.size() && IsLetter(word[valid])) ++valid;
        FUZZ_CHECK(threw == (valid < word.size()));
        for (std::size_t length = 1; length <= valid; ++length) {
          model.paths.insert(word.substr(0, length));
        }
        if (!threw) model.words.insert(word);
        break;
      }
      case 2:
      case 3: {
        const bool wholeWord = input.ConsumeBool();
        const std::string word = makeWord(input);
        FUZZ_CHECK(query(dictionary, word, wholeWord) == expectedQuery(model, word, wholeWord));
        break;
      }
      case 4:
        dictionary.MakeEmpty();
        model = Model();
        break;
      case 5: {
        const int from = input.ConsumeIntegralInRange(0, kSlots - 1);
        dictionaries[i] = std::make_unique<Dictionary>(*dictionaries[from]);
        models[i] = models[from];
        break;
      }
      case 6: {
        const int from = input.ConsumeIntegralInRange(0, kSlots - 1);
        dictionary = *dictionaries[from];
        model = models[from];
        break;
      }
      case 7: {
        const Dictionary& self = dictionary;
        dictionary = self;
        break;
      }
    }
    FUZZ_CHECK(dictionaries[i]->WordCount() == static_cast<int>(models[i].words.size()));
  }
  for (int i = 0; i < kSlots; ++i) checkAll(*dictionaries[i], models[i]);
  return 0;
}
