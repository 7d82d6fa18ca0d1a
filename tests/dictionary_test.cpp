#include "grilex/Dictionary.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "grilex/FileReplacement.h"
#include "support/process.h"

namespace {

using grilex_test::TempDir;

// The names in `dir`, hidden ones included.
std::set<std::string> Entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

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

// A file that opens but then fails to read must not pass for a short word
// list: /proc/self/mem opens, and its first read fails with EIO.
TEST(DictionaryFileTest, ReadErrorAfterOpeningIsThrown) {
  const TempDir dir;
  ASSERT_EQ(symlink("/proc/self/mem", dir.File("words.txt").c_str()), 0);
  for (const std::string& name : {std::string("/proc/self/mem"), dir.File("words.txt")}) {
    Dictionary dictionary;
    dictionary.AddWord("kept");
    try {
      dictionary.LoadDictionaryFile(name);
      ADD_FAILURE() << name << ": no error";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), std::error_code(EIO, std::generic_category())) << name;
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
    EXPECT_EQ(dictionary.WordCount(), 1) << name;
    EXPECT_TRUE(dictionary.IsWord("kept")) << name;
  }
}

// An invalid token is read no further than the error can show, so that one
// without end cannot fill memory; valid words of any length still load.
TEST(DictionaryFileTest, InvalidTokensAreCutWhereTheErrorStopsShowingThem) {
  constexpr std::size_t kShown = Dictionary::kLongestReportedWord;
  struct Case {
    const char* name;
    std::string contents;
    std::string badWord;  // as the error holds it
    bool cut;
    long long line;
  };
  const std::string letters(kShown, 'q');
  const Case cases[] = {
      {"invalid token of exactly the shown length", "ox\n" + letters.substr(1) + "!\n",
       letters.substr(1) + "!", false, 2},
      {"invalid token one byte longer", "ox\n" + letters + "!\n", letters, true, 2},
      {"invalid byte after 200000 letters, across read blocks",
       "ox\n\n" + std::string(200'000, 'z') + "9 emu\n", std::string(kShown, 'z'), true, 3},
      {"invalid byte, then more than shown", "ox 1" + std::string(300'000, 'x'),
       "1" + std::string(kShown - 1, 'x'), true, 1},
      {"token running to the end of the file", "ox\nab_", "ab_", false, 2},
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
      EXPECT_EQ(error.word.size(), c.badWord.size()) << c.name;
      EXPECT_EQ(error.word, c.badWord) << c.name;
      EXPECT_EQ(error.wordCut, c.cut) << c.name;
      EXPECT_EQ(error.line, c.line) << c.name;
    }
    EXPECT_EQ(dictionary.WordCount(), 1) << c.name;
    EXPECT_TRUE(dictionary.IsWord("ox")) << c.name;
    EXPECT_FALSE(dictionary.IsWord("emu")) << c.name;
  }

  // As with AddWord, the letters before the invalid byte leave their path.
  const TempDir dir;
  dir.Write("words.txt", "abc1\n");
  Dictionary dictionary;
  EXPECT_THROW(dictionary.LoadDictionaryFile(dir.File("words.txt")), DictionaryError);
  EXPECT_TRUE(dictionary.IsPrefix("abc"));
  EXPECT_FALSE(dictionary.IsWord("abc"));
  EXPECT_EQ(dictionary.WordCount(), 0);
}

TEST(DictionaryFileTest, LongWordsAcrossReadBlocksLoadWhole) {
  const TempDir dir;
  const std::string longWord(1'000'000, 'k');  // NOLINT(bugprone-string-constructor): on purpose
  dir.Write("words.txt", "ox\n" + longWord + "\n" + longWord + "s");
  const Dictionary dictionary(dir.File("words.txt"));
  EXPECT_EQ(dictionary.WordCount(), 3);
  EXPECT_TRUE(dictionary.IsWord(longWord));
  EXPECT_TRUE(dictionary.IsWord(longWord + "s"));
  EXPECT_FALSE(dictionary.IsWord(longWord.substr(1)));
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

// Saving goes through a temporary file in the same folder: a longer old file
// leaves no tail, nothing else is left behind, and a symbolic link keeps
// pointing at the file it named, which gets the new words.
TEST(DictionaryFileTest, SaveReplacesTheOldFileWhole) {
  const TempDir dir;
  Dictionary dictionary;
  for (const char* word : {"emu", "cat"}) dictionary.AddWord(word);
  dir.Write("out.txt", std::string(100'000, 'x') + "\n");
  ASSERT_EQ(chmod(dir.File("out.txt").c_str(), 0640), 0);
  ASSERT_TRUE(dictionary.SaveDictionaryFile(dir.File("out.txt")));
  EXPECT_EQ(dir.Read("out.txt"), "cat\nemu\n");
  struct stat saved {};
  ASSERT_EQ(stat(dir.File("out.txt").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 0777, 0640U);  // the old file's mode carries over
  EXPECT_EQ(Entries(dir), std::set<std::string>({"out.txt"}));

  ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
  dir.Write("real/words.txt", "old\n");
  ASSERT_EQ(symlink("real/words.txt", dir.File("link.txt").c_str()), 0);
  ASSERT_TRUE(dictionary.SaveDictionaryFile(dir.File("link.txt")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.txt")));
  EXPECT_EQ(dir.Read("real/words.txt"), "cat\nemu\n");
  EXPECT_EQ(Entries(dir), std::set<std::string>({"link.txt", "out.txt", "real"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("real")), {}), 1);

  // A device has nothing to swap; it is written in place.
  EXPECT_TRUE(dictionary.SaveDictionaryFile("/dev/null"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Limits the size of files this test process writes to `bytes`, until
// destroyed; a write past it fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved{};
  void (*previous)(int) = SIG_DFL;
};

// A save that fails part-way leaves the old file as it was and removes its
// temporary file, as does one refused because the old file is read-only.
TEST(DictionaryFileTest, FailedSaveKeepsTheOldFileAndLeavesNothing) {
  const TempDir dir;
  Dictionary dictionary;
  for (const auto& word : ScatteredWords(2'000)) dictionary.AddWord(word);
  dir.Write("out.txt", "old\n");
  {
    const FileSizeLimit limit(4096);
    EXPECT_FALSE(dictionary.SaveDictionaryFile(dir.File("out.txt")));
  }
  EXPECT_EQ(dir.Read("out.txt"), "old\n");
  EXPECT_EQ(Entries(dir), std::set<std::string>({"out.txt"}));

  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.File("out.txt").c_str(), 0444), 0);
    EXPECT_FALSE(dictionary.SaveDictionaryFile(dir.File("out.txt")));
    EXPECT_EQ(dir.Read("out.txt"), "old\n");
    ASSERT_EQ(chmod(dir.File("out.txt").c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    EXPECT_FALSE(dictionary.SaveDictionaryFile(dir.File("out.txt")));
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(dir.Read("out.txt"), "old\n");
    EXPECT_EQ(Entries(dir), std::set<std::string>({"out.txt"}));
  }
}

// Until Commit the old file stays whole and the new text waits beside it;
// a replacement dropped without Commit takes its temporary file with it.
TEST(FileReplacementTest, OldFileStaysUntilCommit) {
  const TempDir dir;
  dir.Write("report.txt", "old report\n");
  {
    grilex::FileReplacement dropped(dir.File("report.txt"));
    dropped.Stream() << "half a rep" << std::flush;
    EXPECT_EQ(dir.Read("report.txt"), "old report\n");
    EXPECT_EQ(Entries(dir).size(), 2U);
  }
  EXPECT_EQ(dir.Read("report.txt"), "old report\n");
  EXPECT_EQ(Entries(dir), std::set<std::string>({"report.txt"}));

  grilex::FileReplacement replacement(dir.File("report.txt"));
  replacement.Stream() << "new" << std::flush;
  EXPECT_EQ(dir.Read("report.txt"), "old report\n");
  EXPECT_TRUE(replacement.Commit());
  EXPECT_EQ(dir.Read("report.txt"), "new");
  EXPECT_EQ(Entries(dir), std::set<std::string>({"report.txt"}));

  grilex::FileReplacement fresh(dir.File("fresh.txt"));
  EXPECT_FALSE(dir.Exists("fresh.txt"));
  fresh.Stream() << "made\n";
  EXPECT_TRUE(fresh.Commit());
  EXPECT_EQ(dir.Read("fresh.txt"), "made\n");

  grilex::FileReplacement nowhere(dir.File("missing/out.txt"));
  EXPECT_FALSE(nowhere.Stream());
  EXPECT_FALSE(nowhere.Commit());
}

// A reader that opens the file while it is being saved again and again sees
// one whole version or the other, never a part-written one.
TEST(DictionaryFileTest, ReadersNeverSeeAPartWrittenSave) {
  const TempDir dir;
  Dictionary first;
  Dictionary second;
  for (const auto& word : ScatteredWords(5'000)) {
    first.AddWord(word);
    second.AddWord(word + "s");
  }
  const std::string file = dir.File("words.txt");
  ASSERT_TRUE(second.SaveDictionaryFile(file));
  const std::optional<std::string> secondText = dir.Read("words.txt");
  ASSERT_TRUE(first.SaveDictionaryFile(file));
  const std::optional<std::string> firstText = dir.Read("words.txt");
  ASSERT_TRUE(firstText && secondText);

  std::atomic<bool> done{false};
  int torn = 0;
  int reads = 0;
  std::thread reader([&] {
    while (!done) {
      const std::optional<std::string> seen = dir.Read("words.txt");
      ++reads;
      if (seen != firstText && seen != secondText) ++torn;
    }
  });
  for (int i = 0; i < 60; ++i) {
    EXPECT_TRUE((i % 2 == 0 ? second : first).SaveDictionaryFile(file));
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(Entries(dir), std::set<std::string>({"words.txt"}));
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

// /dev/zero is one endless token of NUL bytes: under a tight memory limit
// it must end at once with the invalid-character error, not run out.
TEST(MemoryLimitTest, EndlessInvalidTokenFailsAtOnce) {
  Dictionary dictionary;
  const AddressSpaceLimit limit(std::size_t{16} << 20);
  try {
    dictionary.LoadDictionaryFile("/dev/zero");
    ADD_FAILURE() << "no error";
  } catch (const DictionaryError& error) {
    EXPECT_EQ(error.word, std::string(Dictionary::kLongestReportedWord, '\0'));
    EXPECT_TRUE(error.wordCut);
    EXPECT_EQ(error.line, 1);
  }
  EXPECT_EQ(dictionary.WordCount(), 0);
}

}  // namespace
