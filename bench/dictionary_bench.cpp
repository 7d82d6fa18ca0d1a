// Micro-benchmarks of the trie and the search: loading a word list, AddWord,
// IsWord / IsPrefix, a deep copy, MakeEmpty, release, and SolveBoard on the
// built-in board.
//
// The word list is data/words.txt, or the file named by GRILEX_BENCH_WORDS.
// Each size argument is a number of words taken from its start (0: all).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "grilex/Dictionary.h"
#include "grilex/Grilex.h"

namespace {

const std::vector<std::string>& allWords() {
  static const std::vector<std::string> words = [] {
    const char* fromEnvironment = std::getenv("GRILEX_BENCH_WORDS");
    const std::string fileName = fromEnvironment != nullptr ? fromEnvironment : GRILEX_WORDS_FILE;
    std::ifstream in(fileName);
    if (!in) {
      std::cerr << "dictionary_bench: cannot open " << fileName << std::endl;
      std::exit(1);
    }
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
  }();
  return words;
}

// The first `count` words of the list (all of them for 0 or more than held).
std::vector<std::string> someWords(std::int64_t count) {
  const auto& words = allWords();
  const auto size = static_cast<std::int64_t>(words.size());
  if (count <= 0 || count > size) count = size;
  return {words.begin(), words.begin() + count};
}

// A word-list file holding the first `count` words, written once per size and
// removed at exit.
class WordFiles {
 public:
  ~WordFiles() {
    for (const auto& entry : files) std::remove(entry.second.c_str());
  }

  const std::string& get(std::int64_t count, std::int64_t* bytes) {
    std::string& name = files[count];
    if (name.empty()) {
      name = (std::filesystem::temp_directory_path() /
              ("grilex_bench_words_" + std::to_string(count) + ".txt"))
                 .string();
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      for (const auto& word : someWords(count)) out << word << '\n';
    }
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    *bytes = static_cast<std::int64_t>(in.tellg());
    return name;
  }

 private:
  std::map<std::int64_t, std::string> files;
};

WordFiles& wordFiles() {
  static WordFiles instance;
  return instance;
}

Dictionary dictionaryOf(const std::vector<std::string>& words) {
  Dictionary dictionary;
  for (const auto& word : words) dictionary.AddWord(word);
  return dictionary;
}

void setWordCounters(benchmark::State& state, std::size_t words) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words));
}

// Sizes shared by the trie cases: small enough to stay in cache, then the
// whole list.
void wordSizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(4096)->Arg(65536)->Arg(0)->Unit(benchmark::kMillisecond);
}

void BM_LoadDictionaryFile(benchmark::State& state) {
  std::int64_t bytes = 0;
  const std::string& fileName = wordFiles().get(state.range(0), &bytes);
  const auto words = someWords(state.range(0)).size();
  for (auto _ : state) {
    auto dictionary = std::make_unique<Dictionary>();
    dictionary->LoadDictionaryFile(fileName);
    benchmark::DoNotOptimize(dictionary->WordCount());
    state.PauseTiming();
    dictionary.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  setWordCounters(state, words);
}
BENCHMARK(BM_LoadDictionaryFile)->Apply(wordSizes);

void BM_AddWord(benchmark::State& state) {
  const auto words = someWords(state.range(0));
  for (auto _ : state) {
    auto dictionary = std::make_unique<Dictionary>();
    for (const auto& word : words) dictionary->AddWord(word);
    benchmark::DoNotOptimize(dictionary->WordCount());
    state.PauseTiming();
    dictionary.reset();
    state.ResumeTiming();
  }
  setWordCounters(state, words.size());
}
BENCHMARK(BM_AddWord)->Apply(wordSizes);

void BM_IsWord(benchmark::State& state) {
  const auto words = someWords(state.range(0));
  const Dictionary dictionary = dictionaryOf(words);
  for (auto _ : state) {
    for (const auto& word : words) benchmark::DoNotOptimize(dictionary.IsWord(word));
  }
  setWordCounters(state, words.size());
}
BENCHMARK(BM_IsWord)->Apply(wordSizes);

// Every word with its last letter dropped, as the search asks.
void BM_IsPrefix(benchmark::State& state) {
  auto words = someWords(state.range(0));
  for (auto& word : words) word.pop_back();
  const Dictionary dictionary = dictionaryOf(someWords(state.range(0)));
  for (auto _ : state) {
    for (const auto& word : words) benchmark::DoNotOptimize(dictionary.IsPrefix(word));
  }
  setWordCounters(state, words.size());
}
BENCHMARK(BM_IsPrefix)->Apply(wordSizes);

void BM_Copy(benchmark::State& state) {
  const auto words = someWords(state.range(0));
  const Dictionary original = dictionaryOf(words);
  for (auto _ : state) {
    auto copy = std::make_unique<Dictionary>(original);
    benchmark::DoNotOptimize(copy->WordCount());
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
  setWordCounters(state, words.size());
}
BENCHMARK(BM_Copy)->Apply(wordSizes);

void BM_MakeEmpty(benchmark::State& state) {
  const auto words = someWords(state.range(0));
  const Dictionary original = dictionaryOf(words);
  for (auto _ : state) {
    state.PauseTiming();
    Dictionary copy = original;
    state.ResumeTiming();
    copy.MakeEmpty();
    benchmark::DoNotOptimize(copy.WordCount());
  }
  setWordCounters(state, words.size());
}
BENCHMARK(BM_MakeEmpty)->Apply(wordSizes);

void BM_Release(benchmark::State& state) {
  const auto words = someWords(state.range(0));
  const Dictionary original = dictionaryOf(words);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<Dictionary>(original);
    state.ResumeTiming();
    copy.reset();
  }
  setWordCounters(state, words.size());
}
BENCHMARK(BM_Release)->Apply(wordSizes);

// Drops everything written to it, so that the search's report costs only
// its formatting.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

void BM_SolveBoard(benchmark::State& state) {
  std::int64_t bytes = 0;
  Grilex solver(wordFiles().get(0, &bytes));
  const BoardGrid board = {
      {{"a", "u", "c", "o"}, {"n", "l", "n", "i"}, {"o", "s", "a", "e"}, {"m", "a", "i", "e"}}};
  solver.SetBoard(board);
  const bool showBoard = state.range(0) != 0;
  NullBuffer buffer;
  std::ostream out(&buffer);
  for (auto _ : state) solver.SolveBoard(showBoard, out);
  state.counters["words_found"] = solver.WordsFound().WordCount();
}
BENCHMARK(BM_SolveBoard)->ArgName("showBoard")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
