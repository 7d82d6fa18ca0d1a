#include "Dictionary.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using grilex_test::TempDir;

// Every query of `words`, and of a few strings around them, answers alike in
// both dictionaries.
void ExpectSameWords(const Dictionary& actual, const Dictionary& expected,
                     const std::vector<std::string>& words) {
  EXPECT_EQ(actual.WordCount(), expected.WordCount());
  for (const auto& word : words) {
    for (const auto& probe : {word, word + "s", word.substr(0, word.size() / 2)}) {
      EXPECT_EQ(actual.IsWord(probe), expected.IsWord(probe)) << probe;
      EXPECT_EQ(actual.IsPrefix(probe), expected.IsPrefix(probe)) << probe;
    }
  }
}

// `count` words of seven letters in no order, most of them distinct.
std::vector<std::string> ScatteredWords(int count) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    std::string word;
    for (unsigned n = static_cast<unsigned>(i) * 2'654'435'761U; word.size() < 7; n /= 26) {
      word += static_cast<char>('a' + n % 26);
    }
    words.push_back(word);
  }
  return words;
}

TEST(DictionaryTest, NewDictionaryIsEmpty) {
  const Dictionary dictionary;
  EXPECT_EQ(dictionary.WordCount(), 0);
  EXPECT_TRUE(dictionary.IsPrefix(""));
  EXPECT_FALSE(dictionary.IsWord(""));
  EXPECT_FALSE(dictionary.IsPrefix("a"));
}

TEST(DictionaryTest, QueriesAfterAddingWords) {
  Dictionary dictionary;
  dictionary.AddWord("cat");
  dictionary.AddWord("cat");
  dictionary.AddWord("catalog");
  dictionary.AddWord("dog");
  EXPECT_EQ(dictionary.WordCount(), 3);

  struct Case {
    const char* query;
    bool isWord;
    bool isPrefix;
  };
  const Case cases[] = {
      {"", false, true},      {"c", false, true},         {"ca", false, true},
      {"cat", true, true},    {"cata", false, true},      {"catalog", true, true},
      {"cats", false, false}, {"catalogs", false, false}, {"d", false, true},
      {"dog", true, true},    {"dogs", false, false},     {"x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dictionary.IsWord(c.query), c.isWord) << c.query;
    EXPECT_EQ(dictionary.IsPrefix(c.query), c.isPrefix) << c.query;
  }
}

TEST(DictionaryTest, EmptyStringCanBeAWord) {
  Dictionary dictionary;
  dictionary.AddWord("");
  EXPECT_TRUE(dictionary.IsWord(""));
  EXPECT_EQ(dictionary.WordCount(), 1);
}

TEST(DictionaryTest, InvalidCharactersThrowWhenReached) {
  Dictionary dictionary;
  dictionary.AddWord("cat");
  struct Case {
    const char* query;
    bool throws;
  };
  const Case cases[] = {
      {"Cat", true},    // upper case at the start
      {"cA", true},     // upper case inside a branch that exists
      {"c t", true},    // whitespace
      {"c\xe9", true},  // a byte of 128 or more
      {"d!", false},    // no branch for d, so '!' is never reached
      {"cats!", false},
  };
  for (const auto& c : cases) {
    if (c.throws) {
      try {
        dictionary.IsWord(c.query);
        ADD_FAILURE() << "IsWord did not throw for " << c.query;
      } catch (const DictionaryError& error) {
        EXPECT_EQ(error.message, "Invalid character");
        EXPECT_EQ(error.word, c.query);
      }
      EXPECT_THROW(dictionary.IsPrefix(c.query), DictionaryError) << c.query;
    } else {
      EXPECT_FALSE(dictionary.IsWord(c.query)) << c.query;
      EXPECT_FALSE(dictionary.IsPrefix(c.query)) << c.query;
    }
  }
}

TEST(DictionaryTest, FailedAddWordLeavesItsPathButNoWord) {
  Dictionary dictionary;
  try {
    dictionary.AddWord("ab1");
    FAIL() << "AddWord did not throw";
  } catch (const DictionaryError& error) {
    EXPECT_EQ(error.message, "Invalid character");
    EXPECT_EQ(error.word, "ab1");
  }
  EXPECT_EQ(dictionary.WordCount(), 0);
  EXPECT_TRUE(dictionary.IsPrefix("ab"));
  EXPECT_FALSE(dictionary.IsWord("a"));
  EXPECT_FALSE(dictionary.IsWord("ab"));
  dictionary.AddWord("ab");
  EXPECT_EQ(dictionary.WordCount(), 1);
}

TEST(DictionaryTest, CopiesAreDeep) {
  Dictionary original;
  original.AddWord("cat");
  original.AddWord("dog");

  Dictionary copied(original);
  Dictionary assigned;
  assigned.AddWord("zebra");
  assigned = original;
  for (Dictionary* copy : {&copied, &assigned}) {
    ExpectSameWords(*copy, original, {"cat", "dog", "zebra"});
    copy->AddWord("cow");
    copy->MakeEmpty();
  }
  EXPECT_EQ(original.WordCount(), 2);
  EXPECT_TRUE(original.IsWord("cat"));
  EXPECT_FALSE(original.IsPrefix("co"));
  EXPECT_FALSE(assigned.IsWord("zebra"));

  // Destroying a copy leaves the original whole.
  {
    Dictionary temporary(original);
    temporary.AddWord("gnu");
  }
  EXPECT_TRUE(original.IsWord("dog"));
  EXPECT_FALSE(original.IsWord("gnu"));
}

TEST(DictionaryTest, SelfAssignmentChangesNothing) {
  Dictionary dictionary;
  dictionary.AddWord("cat");
  Dictionary& alias = dictionary;
  dictionary = alias;
  EXPECT_EQ(dictionary.WordCount(), 1);
  EXPECT_TRUE(dictionary.IsWord("cat"));
}

TEST(DictionaryTest, MakeEmptyThenReuse) {
  Dictionary dictionary;
  dictionary.AddWord("cat");
  EXPECT_THROW(dictionary.AddWord("do9"), DictionaryError);
  dictionary.MakeEmpty();
  EXPECT_EQ(dictionary.WordCount(), 0);
  EXPECT_FALSE(dictionary.IsPrefix("c"));
  EXPECT_FALSE(dictionary.IsPrefix("d"));
  dictionary.AddWord("cat");
  EXPECT_EQ(dictionary.WordCount(), 1);
  EXPECT_TRUE(dictionary.IsWord("cat"));
}

TEST(DictionaryFileTest, LoadCountsDistinctWordsAndAddsToExisting) {
  const TempDir dir;
  dir.Write("words.txt", "cat dog\ncat\n");
  Dictionary dictionary(dir.File("words.txt"));
  EXPECT_EQ(dictionary.WordCount(), 2);
  dictionary.LoadDictionaryFile(dir.File("words.txt"));
  EXPECT_EQ(dictionary.WordCount(), 2);
  dir.Write("more.txt", "emu");
  dictionary.LoadDictionaryFile(dir.File("more.txt"));
  EXPECT_EQ(dictionary.WordCount(), 3);
  EXPECT_TRUE(dictionary.IsWord("cat"));
  EXPECT_TRUE(dictionary.IsWord("emu"));
}

TEST(DictionaryFileTest, EveryWhitespaceSeparates) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"only whitespace", " \t\n\r\v\f \n", {}},
      {"no final line end", "cat\ndog", {"cat", "dog"}},
      {"CR LF", "cat\r\ndog\r\n", {"cat", "dog"}},
      {"mixed separators",
       "  cat\tdog\vemu\fgnu\rox\n\nyak  ",
       {"cat", "dog", "emu", "gnu", "ox", "yak"}},
      // Longer than one read block, so that words straddle block edges.
      {"long file",
       std::string(70000, ' ') + "cat " + std::string(65530, 'a') + " dog",
       {"cat", std::string(65530, 'a'), "dog"}},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("words.txt", c.contents);
    const Dictionary dictionary(dir.File("words.txt"));
    EXPECT_EQ(dictionary.WordCount(), static_cast<int>(c.words.size())) << c.name;
    for (const auto& word : c.words) EXPECT_TRUE(dictionary.IsWord(word)) << c.name << ": " << word;
  }
}

TEST(DictionaryFileTest, MissingFileLoadsNothing) {
  const TempDir dir;
  Dictionary dictionary;
  dictionary.LoadDictionaryFile(dir.File("no-such-file.txt"));
  dictionary.LoadDictionaryFile(dir.path());  // a directory reads as nothing
  EXPECT_EQ(dictionary.WordCount(), 0);
}

TEST(DictionaryFileTest, InvalidWordStopsTheLoadAndSaysWhere) {
  struct Case {
    const char* name;
    std::string contents;
    std::string badWord;
    long long line;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"upper case", "cat\ndog\nCat\nemu\n", "Cat", 3, {"cat", "dog"}},
      {"digit on first line", "ab1 cat", "ab1", 1, {}},
      {"NUL byte inside a word", std::string("cat\nd\0g\n", 8), std::string("d\0g", 3), 2, {"cat"}},
      {"byte above 127", "cat\n\n caf\xc3\xa9\n", "caf\xc3\xa9", 3, {"cat"}},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("words.txt", c.contents);
    Dictionary dictionary;
    try {
      dictionary.LoadDictionaryFile(dir.File("words.txt"));
      ADD_FAILURE() << c.name << ": no error";
    } catch (const DictionaryError& error) {
      EXPECT_EQ(error.message, "Invalid character") << c.name;
      EXPECT_EQ(error.word, c.badWord) << c.name;
      EXPECT_EQ(error.fileName, dir.File("words.txt")) << c.name;
      EXPECT_EQ(error.line, c.line) << c.name;
    }
    EXPECT_EQ(dictionary.WordCount(), static_cast<int>(c.kept.size())) << c.name;
    for (const auto& word : c.kept) EXPECT_TRUE(dictionary.IsWord(word)) << c.name;
    EXPECT_FALSE(dictionary.IsWord("emu")) << c.name;
  }
}

TEST(DictionaryFileTest, SaveWritesAlphabeticalLines) {
  const TempDir dir;
  Dictionary dictionary;
  for (const char* word : {"salon", "sal", "ai", "a"}) dictionary.AddWord(word);
  EXPECT_THROW(dictionary.AddWord("sb?"), DictionaryError);  // leaves a path, no word
  ASSERT_TRUE(dictionary.SaveDictionaryFile(dir.File("out.txt")));
  EXPECT_EQ(dir.Read("out.txt"), "a\nai\nsal\nsalon\n");

  ASSERT_TRUE(Dictionary().SaveDictionaryFile(dir.File("out.txt")));
  EXPECT_EQ(dir.Read("out.txt"), "");  // replaced, and existing

  Dictionary withEmpty;
  withEmpty.AddWord("b");
  withEmpty.AddWord("");
  ASSERT_TRUE(withEmpty.SaveDictionaryFile(dir.File("out.txt")));
  EXPECT_EQ(dir.Read("out.txt"), "\nb\n");
}

TEST(DictionaryFileTest, SaveAndLoadRoundTrip) {
  const TempDir dir;
  const std::vector<std::string> words = {"a", "ab", "abc", "b", "zz", "zyzzyva", "m", "mn"};
  Dictionary original;
  for (const auto& word : words) original.AddWord(word);
  ASSERT_TRUE(original.SaveDictionaryFile(dir.File("out.txt")));
  const Dictionary loaded(dir.File("out.txt"));
  ExpectSameWords(loaded, original, words);
  EXPECT_EQ(dir.Read("out.txt"), "a\nab\nabc\nb\nm\nmn\nzyzzyva\nzz\n");
}

TEST(DictionaryFileTest, SaveReportsWhatCouldNotBeWritten) {
  const TempDir dir;
  Dictionary dictionary;
  dictionary.AddWord("cat");
  EXPECT_FALSE(dictionary.SaveDictionaryFile(dir.path()));  // a directory
  EXPECT_FALSE(dictionary.SaveDictionaryFile(dir.File("missing/out.txt")));
  EXPECT_FALSE(dictionary.SaveDictionaryFile("/dev/full"));
  EXPECT_TRUE(dictionary.IsWord("cat"));
}

// Nodes come from blocks that grow with the dictionary. Words added in a
// scattered order put children in other blocks than their parents; copies,
// copies of copies, assignment over a larger dictionary and growth after a
// copy must all keep every word.
TEST(DictionaryTest, LargeDictionariesSpanningManyBlocksCopyWhole) {
  const std::vector<std::string> words = ScatteredWords(40'000);
  Dictionary original;
  for (const auto& word : words) original.AddWord(word);

  const Dictionary copy(original);
  Dictionary copyOfCopy;
  for (const auto& word : words) copyOfCopy.AddWord(word + "x");
  copyOfCopy = copy;
  ExpectSameWords(copy, original, words);
  ExpectSameWords(copyOfCopy, original, words);

  Dictionary grown(copy);
  for (const auto& word : words) grown.AddWord(word + "z");
  EXPECT_EQ(grown.WordCount(), 2 * original.WordCount());
  EXPECT_TRUE(grown.IsWord(words.back() + "z"));
  ExpectSameWords(copy, original, words);
}

// Copy, save and release walk the trie one level per letter; a very long word
// must not exhaust the call stack on the way.
TEST(DictionaryTest, VeryLongWordDoesNotNestCalls) {
  const TempDir dir;
  const std::string word(2'000'000, 'q');
  Dictionary dictionary;
  dictionary.AddWord(word);
  Dictionary copy(dictionary);
  EXPECT_TRUE(copy.IsWord(word));
  ASSERT_TRUE(copy.SaveDictionaryFile(dir.File("long.txt")));
  EXPECT_EQ(dir.Read("long.txt"), word + "\n");
  copy.MakeEmpty();
  EXPECT_EQ(copy.WordCount(), 0);
  dictionary = copy;
  EXPECT_FALSE(dictionary.IsPrefix("q"));
}

// Limits this test's own address space (it runs in a process of its own)
// to what it uses now plus `spare` bytes, until destroyed.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::size_t spare) {
    getrlimit(RLIMIT_AS, &saved);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    rlimit limited = saved;
    limited.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + spare;
    setrlimit(RLIMIT_AS, &limited);
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit saved{};
};

// Running out of memory part-way through a copy or an insertion throws
// std::bad_alloc and leaves every dictionary whole: an assigned-to
// dictionary keeps its old words, and one that grows keeps every word added
// before the failure.
TEST(MemoryLimitTest, OutOfMemoryLeavesDictionariesWhole) {
  const std::vector<std::string> words = ScatteredWords(150'000);
  Dictionary large;
  for (const auto& word : words) large.AddWord(word);
  Dictionary target;
  target.AddWord("keep");
  Dictionary growing;
  std::size_t added = 0;
  {
    const AddressSpaceLimit limit(std::size_t{16} << 20);
    EXPECT_THROW(target = large, std::bad_alloc);
    EXPECT_THROW(static_cast<void>(Dictionary(large)), std::bad_alloc);
    try {
      for (; added < words.size(); ++added) growing.AddWord(words[added] + "q");
    } catch (const std::bad_alloc&) {
    }
  }
  EXPECT_EQ(target.WordCount(), 1);
  EXPECT_TRUE(target.IsWord("keep"));
  EXPECT_FALSE(target.IsPrefix("a"));
  ASSERT_LT(added, words.size());
  for (std::size_t i = 0; i < added; ++i) EXPECT_TRUE(growing.IsWord(words[i] + "q")) << i;
  EXPECT_FALSE(growing.IsWord(words[added] + "q"));
  growing.AddWord(words[added] + "q");
  EXPECT_TRUE(growing.IsWord(words[added] + "q"));
  target = large;
  ExpectSameWords(target, large, words);
}

}  // namespace
