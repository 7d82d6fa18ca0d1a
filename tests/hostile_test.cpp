// Runs the built Basic_Grilex_Solver on hostile input files, file-system
// entries, standard streams and memory limits, and checks that each run ends
// as it should: the usual output, or one clear line on standard error and
// the documented exit status, never a signal.
//
// HeavyInputTest and MemoryLimitTest need real memory and real limits; the
// valgrind run leaves them out, and the sanitizer run leaves out
// MemoryLimitTest (see tools/valgrind-test.sh and tools/asan-test.sh).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/basic_solver_texts.h"
#include "support/process.h"

namespace {

using grilex_test::Console;
using grilex_test::kTenWords;
using grilex_test::kTenWordsFound;
using grilex_test::kTenWordsPlain;
using grilex_test::Lines;
using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;

const char* const kProgram = GRILEX_BASIC_SOLVER;
const char* const kReport = "solve_output_basic.txt";
const char* const kFound = "solve_dictionary.txt";

// Runs the program through /bin/sh, so that `script` can change its
// surroundings first; the script names the program as "$0".
ProcessResult RunThroughShell(const std::string& script, const TempDir& dir,
                              const std::optional<std::string>& input) {
  return RunProgram("/bin/sh", {"-c", script, kProgram}, dir.path(), input);
}

// `count` words of `length` letters drawn at random with a fixed seed: they
// share so few beginnings that a trie of them needs about one node a letter.
std::string RandomWords(int count, int length) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string words;
  words.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(length + 1));
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < length; ++j) words += static_cast<char>(letter(random));
    words += '\n';
  }
  return words;
}

void ExpectCleanRun(const ProcessResult& result, const TempDir& dir, int count,
                    const std::string& report, const std::string& found, const char* name) {
  EXPECT_EQ(result.signal, 0) << name;
  EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.err;
  EXPECT_EQ(result.out, Console(count, report)) << name;
  EXPECT_EQ(result.err, "") << name;
  EXPECT_EQ(dir.Read(kReport), report) << name;
  EXPECT_EQ(dir.Read(kFound), found) << name;
}

TEST(HostileInputTest, OddlyShapedWordListsLoadAsWords) {
  std::string oneLongLine;
  for (int i = 0; i < 100'000; ++i) oneLongLine += "sal lo ";
  struct Case {
    const char* name;
    std::string dictionary;
    int count;
    std::string report;
    std::string found;
  };
  const Case cases[] = {
      {"only whitespace", " \t\r\n\v\f \n\n\r\n", 0, "", ""},
      {"CR LF line ends", "sal\r\nlo\r\n", 2, "1\tlo\n2\tsal\n", "lo\nsal\n"},
      {"mixed line ends, no final one", "a\r\nai\nlo\rmoa\n\rsal\r\n\nsalon", 6, kTenWordsPlain,
       kTenWordsFound},
      {"every kind of blank between words", "a\tai\vlo\fmoa \t\r\n\v\fsal  salon\n", 6,
       kTenWordsPlain, kTenWordsFound},
      {"a line of 700 kB", oneLongLine, 2, "1\tlo\n2\tsal\n", "lo\nsal\n"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("dictionary.txt", c.dictionary);
    const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
    ExpectCleanRun(result, dir, c.count, c.report, c.found, c.name);
  }
}

// The first token that is not all letters, and the line on which it starts,
// as the program must name them: "dictionary.txt:LINE: ...".
std::string FirstInvalidTokenLine(const std::string& text) {
  const auto isBlank = [](char c) {
    return std::string(" \t\n\r\v\f").find(c) != std::string::npos;
  };
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isBlank(text[i])) {
      if (text[i] == '\n') ++line;
      ++i;
      continue;
    }
    bool valid = true;
    for (; i < text.size() && !isBlank(text[i]); ++i)
      valid = valid && text[i] >= 'a' && text[i] <= 'z';
    if (!valid) return "dictionary.txt:" + std::to_string(line) + ": Invalid character in word \"";
  }
  return "no invalid token";
}

TEST(HostileInputTest, InvalidBytesStopTheRunWithOneLine) {
  std::string binary;
  std::mt19937 random(7);
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(random() & 0xff);
  std::string manyLines;
  for (int i = 0; i < 20'000; ++i) manyLines += "sal\n";
  struct Case {
    const char* name;
    std::string dictionary;
    std::string where;  // what the error line must hold
  };
  const Case cases[] = {
      {"random binary bytes", binary, FirstInvalidTokenLine(binary)},
      {"a NUL byte alone", std::string("sal\n\0\n", 6),
       R"(dictionary.txt:2: Invalid character in word "\x00")"},
      {"a byte-order mark", "\xef\xbb\xbfsal\nlo\n",
       R"(dictionary.txt:1: Invalid character in word "\xef\xbb\xbfsal")"},
      {"letters above ASCII", "lo\ncaf\xc3\xa9\n",
       R"(dictionary.txt:2: Invalid character in word "caf\xc3\xa9")"},
      {"line 20001, past the first read blocks", manyLines + "Sal\n",
       "dictionary.txt:20001: Invalid character in word \"Sal\""},
      {"a word of 70001 bytes across a read block", "sal\nlo\n" + std::string(70'000, 'a') + "X\n",
       "dictionary.txt:3: Invalid character in word \"aaaa"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("dictionary.txt", c.dictionary);
    dir.Write(kFound, "old\n");
    const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "y\n");
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(Lines(result.err), 1) << c.name << ": " << result.err;
    EXPECT_EQ(result.err.rfind(std::string("Basic_Grilex_Solver: ") + c.where, 0), 0U)
        << c.name << ": " << result.err;
    EXPECT_FALSE(dir.Exists(kReport)) << c.name;
    EXPECT_EQ(dir.Read(kFound), "old\n") << c.name;
  }
}

TEST(HostileInputTest, DictionaryThatIsNotAReadableFileWarns) {
  struct Case {
    const char* name;
    const char* target;  // where "dictionary.txt" links to
    bool warns;
  };
  const Case cases[] = {
      {"a symlink to itself", "dictionary.txt", true},
      {"a symlink to a directory", ".", true},
      {"a symlink into a missing folder", "missing/dictionary.txt", true},
      {"a symlink to /dev/null", "/dev/null", false},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    ASSERT_EQ(symlink(c.target, dir.File("dictionary.txt").c_str()), 0) << c.name;
    const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.out, Console(0, "")) << c.name;
    EXPECT_EQ(Lines(result.err), c.warns ? 1 : 0) << c.name << ": " << result.err;
    if (c.warns) {
      EXPECT_NE(result.err.find("dictionary.txt"), std::string::npos) << c.name << result.err;
    }
    EXPECT_EQ(dir.Read(kFound), "") << c.name;
  }
}

TEST(HostileInputTest, UnreadableDictionaryFileWarns) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  ASSERT_EQ(chmod(dir.File("dictionary.txt").c_str(), 0), 0);
  const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, Console(0, ""));
  EXPECT_EQ(Lines(result.err), 1) << result.err;
  EXPECT_NE(result.err.find("dictionary.txt"), std::string::npos) << result.err;
}

TEST(HostileInputTest, EveryUnwritableOutputIsNamed) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  ASSERT_EQ(mkdir(dir.File(kReport).c_str(), 0755), 0);
  ASSERT_EQ(symlink("missing/found.txt", dir.File(kFound).c_str()), 0);
  const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, Console(10, kTenWordsPlain));
  EXPECT_EQ(Lines(result.err), 2) << result.err;
  EXPECT_NE(result.err.find(kReport), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(kFound), std::string::npos) << result.err;
}

void ExpectConsoleFailureReported(const char* script) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  const ProcessResult result = RunThroughShell(script, dir, "\n");
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Basic_Grilex_Solver: cannot write standard output\n");
  // A file opened while standard output is closed may be given its
  // descriptor; nothing meant for the console may land in it.
  EXPECT_EQ(dir.Read(kReport), kTenWordsPlain);
  EXPECT_EQ(dir.Read(kFound), kTenWordsFound);
}

TEST(HostileInputTest, FullStandardOutputIsReported) {
  ExpectConsoleFailureReported("exec \"$0\" >/dev/full");
}

// Left out of the valgrind run: valgrind itself takes descriptor 1 when it
// is free, so the program would find its standard output open.
TEST(HostileInputTest, ClosedStandardOutputIsReported) {
  ExpectConsoleFailureReported("exec \"$0\" >&-");
}

TEST(HostileInputTest, ClosedStandardErrorStillGivesTheExitStatus) {
  struct Case {
    const char* name;
    std::string dictionary;
    int exitCode;
  };
  const Case cases[] = {
      {"a clean run", kTenWords, 0},
      {"an invalid word", "sal\nSea\n", 1},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("dictionary.txt", c.dictionary);
    const ProcessResult result = RunThroughShell("exec \"$0\" 2>&-", dir, "\n");
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    if (c.exitCode == 0) {
      EXPECT_EQ(result.out, Console(10, kTenWordsPlain)) << c.name;
      EXPECT_EQ(dir.Read(kReport), kTenWordsPlain) << c.name;
      EXPECT_EQ(dir.Read(kFound), kTenWordsFound) << c.name;
    }
  }
}

TEST(HostileInputTest, OddlyShapedAnswersChooseThePlainReport) {
  const std::string megabyte(1 << 20, 'y');
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"a line of a megabyte", megabyte + "\n"},
      {"a megabyte without a line end", megabyte},
      {"a megabyte line, then y", megabyte + "\ny\n"},
      {"y and a NUL byte", std::string("y\0\n", 3)},
      {"binary bytes", "\xff\xfe\x01y\n"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("dictionary.txt", kTenWords);
    const ProcessResult result = RunProgram(kProgram, {}, dir.path(), c.input);
    ExpectCleanRun(result, dir, 10, kTenWordsPlain, kTenWordsFound, c.name);
  }
}

// The distinct strings spelled by paths of exactly `length` touching cells
// of the built-in board, each cell used once.
std::set<std::string> BoardStrings(int length) {
  const char board[4][5] = {"auco", "nlni", "osae", "maie"};
  std::set<std::string> strings;
  bool used[4][4] = {};
  std::string path;
  const auto walk = [&](const auto& self, int row, int col) -> void {
    used[row][col] = true;
    path += board[row][col];
    if (static_cast<int>(path.size()) == length) {
      strings.insert(path);
    } else {
      for (int r = row - 1; r <= row + 1; ++r) {
        for (int c = col - 1; c <= col + 1; ++c) {
          if (r >= 0 && r < 4 && c >= 0 && c < 4 && !used[r][c]) self(self, r, c);
        }
      }
    }
    path.pop_back();
    used[row][col] = false;
  };
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) walk(walk, row, col);
  }
  return strings;
}

// Every string spelled by a path of one to six cells of the built-in board:
// 21745 words, whose detailed report runs to 4 MB.
std::string AllBoardWords() {
  std::string words;
  for (int length = 1; length <= 6; ++length) {
    for (const std::string& word : BoardStrings(length)) words += word + "\n";
  }
  return words;
}

// What an undisturbed run writes: standard output and both files.
struct Outputs {
  std::string console;
  std::string report;
  std::string found;
};

Outputs CleanRun(const std::string& words, const std::string& answer) {
  const TempDir dir;
  dir.Write("dictionary.txt", words);
  ProcessResult result = RunProgram(kProgram, {}, dir.path(), answer);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return {std::move(result.out), dir.Read(kReport).value_or(""), dir.Read(kFound).value_or("")};
}

// The names in `dir`, hidden ones included.
std::set<std::string> Entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Whether `name` in `dir` holds one of `texts`; a failure gives sizes rather
// than megabytes of text.
testing::AssertionResult HoldsOneOf(const TempDir& dir, const char* name,
                                    const std::vector<const std::string*>& texts) {
  const std::optional<std::string> held = dir.Read(name);
  if (!held) return testing::AssertionFailure() << name << " is missing";
  for (const std::string* text : texts) {
    if (*held == *text) return testing::AssertionSuccess();
  }
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << name << " holds " << held->size() << " bytes, beginning \"" << held->substr(0, 40)
          << "\", not";
  for (const std::string* text : texts) failure << " the " << text->size() << " bytes expected";
  return failure;
}

// Old output files, longer than any new one here, so that a file not
// replaced whole shows.
const std::string kOldReport = std::string(1 << 20, 'x') + "\n";
const std::string kOldFound = std::string(1 << 20, 'o') + "\n";

// A run in a hostile setting: the files it meets, the shell script that
// starts it, and how it must end.
struct HostileCase {
  const char* name;
  const char* linkTo;  // dictionary.txt links here; else it holds `words`
  std::string words;
  std::string script;  // starts the program, named "$0"
  std::string input;
  std::vector<std::string> errHas;  // one line of standard error each
  const Outputs* written;           // what both files hold; null: they stay as they were
  int exitCode;
  const std::string* console;  // what standard output holds; null: nothing
};

// Runs each case in a fresh folder whose output files hold old text, and
// checks the status, the error lines, that both files are replaced whole or
// both left as they were, and that no temporary file is left behind.
void ExpectHostileRuns(const std::vector<HostileCase>& cases) {
  for (const auto& c : cases) {
    const TempDir dir;
    if (c.linkTo != nullptr) {
      ASSERT_EQ(symlink(c.linkTo, dir.File("dictionary.txt").c_str()), 0) << c.name;
    } else {
      dir.Write("dictionary.txt", c.words);
    }
    dir.Write(kReport, kOldReport);
    dir.Write(kFound, kOldFound);
    const ProcessResult result = RunThroughShell(c.script, dir, c.input);
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    EXPECT_EQ(Lines(result.err), static_cast<int>(c.errHas.size())) << c.name << ": " << result.err;
    for (const std::string& line : c.errHas) {
      EXPECT_NE(result.err.find(line), std::string::npos) << c.name << ": " << result.err;
    }
    const std::string& console = c.console != nullptr ? *c.console : std::string();
    EXPECT_TRUE(result.out == console)
        << c.name << ": " << result.out.size() << " bytes, not " << console.size();
    EXPECT_TRUE(HoldsOneOf(dir, kReport, {c.written != nullptr ? &c.written->report : &kOldReport}))
        << c.name;
    EXPECT_TRUE(HoldsOneOf(dir, kFound, {c.written != nullptr ? &c.written->found : &kOldFound}))
        << c.name;
    EXPECT_EQ(Entries(dir), std::set<std::string>({"dictionary.txt", kReport, kFound})) << c.name;
  }
}

// A dictionary that opens but cannot be read, and a standard output that
// closes early.
TEST(HostileInputTest, FailingReadsAndWritesEndAsDocumented) {
  const std::string manyWords = AllBoardWords();
  const Outputs many = CleanRun(manyWords, "y\n");
  // The program writes into a named pipe that `head` closes after one byte.
  // The shell execs the program, so the script ends with its status, and
  // forks no shell that exits (under valgrind, the shell's own leaks would
  // then be reported).
  const TempDir pipeDir;
  const std::string pipe = pipeDir.File("console");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string throughHead =
      "head -c 1 <'" + pipe + "' >/dev/null & exec \"$0\" >'" + pipe + "'";
  ExpectHostileRuns({
      {"dictionary.txt links to /proc/self/mem",
       "/proc/self/mem",
       "",
       "exec \"$0\"",
       "\n",
       {"Basic_Grilex_Solver: cannot read dictionary.txt: Input/output error\n"},
       nullptr,
       1,
       nullptr},
      {"standard output closed after one byte",
       nullptr,
       manyWords,
       throughHead,
       "y\n",
       {"Basic_Grilex_Solver: cannot write standard output\n"},
       &many,
       1,
       nullptr},
  });
}

// Files that may not grow: a test of its own, as a coverage build's program
// cannot write its counts under the limit either (tools/coverage.sh leaves
// it out).
TEST(HostileInputTest, FilesThatMayNotGrowAreReported) {
  const std::string manyWords = AllBoardWords();
  const Outputs many = CleanRun(manyWords, "y\n");
  ExpectHostileRuns({
      {"files may not grow past 4 kB",
       nullptr,
       manyWords,
       "trap '' XFSZ && ulimit -f 8 && exec \"$0\"",
       "y\n",
       {"Basic_Grilex_Solver: cannot write solve_output_basic.txt\n",
        "Basic_Grilex_Solver: cannot write solve_dictionary.txt\n"},
       nullptr,
       1,
       &many.console},
  });
}

// Inputs without end, in a memory limit that reading them whole would
// break: a dictionary token, an answer line, and standard input itself.
TEST(MemoryLimitTest, EndlessInputsEndInLittleMemory) {
  const Outputs ten = CleanRun(kTenWords, "\n");
  std::string shownZeros;  // the NUL bytes an error line shows
  for (int i = 0; i < 60; ++i) shownZeros += R"(\x00)";
  ExpectHostileRuns({
      {"dictionary.txt links to /dev/zero, in 64 MB",
       "/dev/zero",
       "",
       "ulimit -v 65536 && exec \"$0\"",
       "\n",
       {"Basic_Grilex_Solver: dictionary.txt:1: Invalid character in word \"" + shownZeros +
        "\"... (more than 65536 bytes)\n"},
       nullptr,
       1,
       nullptr},
      {"/dev/zero as standard input, in 64 MB",
       nullptr,
       kTenWords,
       "ulimit -v 65536 && exec \"$0\" </dev/zero",
       "",
       {},
       &ten,
       0,
       &ten.console},
      {"an answer line of 100 MB, in 32 MB",
       nullptr,
       kTenWords,
       "ulimit -v 32768 && head -c 100000000 /dev/zero 2>/dev/null | tr '\\0' y 2>/dev/null | "
       "\"$0\"",
       "",
       {},
       &ten,
       0,
       &ten.console},
  });
}

// A folder the program may not write to: both files are named, and the old
// ones stay.
TEST(HostileInputTest, ReadOnlyFolderKeepsTheOldFiles) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  dir.Write(kReport, kOldReport);
  dir.Write(kFound, kOldFound);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, Console(10, kTenWordsPlain));
  EXPECT_EQ(Lines(result.err), 2) << result.err;
  EXPECT_NE(result.err.find(kReport), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(kFound), std::string::npos) << result.err;
  EXPECT_TRUE(HoldsOneOf(dir, kReport, {&kOldReport}));
  EXPECT_TRUE(HoldsOneOf(dir, kFound, {&kOldFound}));
  EXPECT_EQ(Entries(dir), std::set<std::string>({"dictionary.txt", kReport, kFound}));
}

// kill -9 at moments spread over a whole run, most of which goes on
// writing the 4 MB report: each file is then the old one or the new one,
// whole. (A killed run may leave its temporary file; nothing else can
// remove it.)
TEST(HostileInputTest, KilledRunLeavesEachFileOldOrNew) {
  const std::string words = AllBoardWords();
  const Outputs fresh = CleanRun(words, "y\n");
  const TempDir dir;
  dir.Write("dictionary.txt", words);
  dir.Write("answer.txt", "y\n");
  for (int millis = 0; millis <= 300; millis += 20) {
    dir.Write(kReport, kOldReport);
    dir.Write(kFound, kOldFound);
    const std::string delay =
        std::to_string(millis / 1000) + "." + std::to_string(1000 + millis % 1000).substr(1);
    const ProcessResult result = RunThroughShell(
        "\"$0\" <answer.txt >/dev/null & sleep " + delay + "; kill -9 $! 2>/dev/null; wait", dir,
        "");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(HoldsOneOf(dir, kReport, {&kOldReport, &fresh.report})) << delay << " s";
    EXPECT_TRUE(HoldsOneOf(dir, kFound, {&kOldFound, &fresh.found})) << delay << " s";
  }
}

// Every word of four letters, 456976 of them, written again and again with
// changing separators to make a word list of 100 MB.
TEST(HeavyInputTest, DictionaryOfHundredMegabytes) {
  std::vector<std::string> copies;
  for (const char* separator : {"\n", " ", "\r\n", "\t"}) {
    std::string copy;
    for (char a = 'a'; a <= 'z'; ++a) {
      for (char b = 'a'; b <= 'z'; ++b) {
        for (char c = 'a'; c <= 'z'; ++c) {
          for (char d = 'a'; d <= 'z'; ++d) (copy += {a, b, c, d}) += separator;
        }
      }
    }
    copies.push_back(std::move(copy));
  }
  std::string dictionary;
  for (std::size_t i = 0; dictionary.size() < 100U << 20; ++i) dictionary += copies[i % 4];
  const TempDir dir;
  dir.Write("dictionary.txt", dictionary);
  dictionary.clear();
  dictionary.shrink_to_fit();

  const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::set<std::string> onBoard = BoardStrings(4);
  std::string found;
  for (const std::string& word : onBoard) found += word + "\n";
  EXPECT_EQ(dir.Read(kFound), found);
  const std::optional<std::string> report = dir.Read(kReport);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(Lines(*report), static_cast<int>(onBoard.size()));
  EXPECT_EQ(result.out, Console(26 * 26 * 26 * 26, *report));
}

// Under `ulimit -v`, a word list far larger than the limit must end the run
// with one line saying so, not with an abort; the same limit lets a small
// word list through, which shows that the limit itself is not the failure.
TEST(MemoryLimitTest, LargeDictionaryUnderUlimitSaysOutOfMemory) {
  const std::string script = "ulimit -v 32768 && exec \"$0\"";
  {
    const TempDir dir;
    dir.Write("dictionary.txt", kTenWords);
    const ProcessResult result = RunThroughShell(script, dir, "\n");
    ExpectCleanRun(result, dir, 10, kTenWordsPlain, kTenWordsFound, "small word list");
  }
  const TempDir dir;
  // 64 MB of random letters: more than any form of them fits in 32 MB.
  dir.Write("dictionary.txt", RandomWords(3'000'000, 20));
  dir.Write(kFound, "old\n");
  const ProcessResult result = RunThroughShell(script, dir, "\n");
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Basic_Grilex_Solver: out of memory\n");
  EXPECT_FALSE(dir.Exists(kReport));
  EXPECT_EQ(dir.Read(kFound), "old\n");
}

// Memory may run out while loading, while copying the dictionary for the
// count, or later; whichever it is, the run either ends as usual or says
// "out of memory", never anything between. The limits run from too small to
// load to large enough for the whole run.
TEST(MemoryLimitTest, EveryLimitGivesTheFullRunOrOutOfMemory) {
  const TempDir dir;
  const std::string words = RandomWords(100'000, 8);
  dir.Write("dictionary.txt", words);
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < words.size(); i += 9) distinct.insert(words.substr(i, 8));
  const int count = static_cast<int>(distinct.size());
  int completed = 0;
  int outOfMemory = 0;
  for (const int megabytes :
       {16, 32, 64, 96, 128, 144, 160, 176, 192, 208, 224, 240, 256, 512, 1024}) {
    const std::string limit = std::to_string(megabytes << 10);
    const ProcessResult result =
        RunThroughShell("ulimit -v " + limit + " && exec \"$0\"", dir, "\n");
    ASSERT_EQ(result.signal, 0) << megabytes << " MB";
    if (result.exitCode == 0) {
      ++completed;
      const std::optional<std::string> report = dir.Read(kReport);
      ASSERT_TRUE(report.has_value()) << megabytes << " MB";
      EXPECT_EQ(result.out, Console(count, *report)) << megabytes << " MB";
      EXPECT_EQ(result.err, "") << megabytes << " MB";
    } else {
      ++outOfMemory;
      EXPECT_EQ(result.exitCode, 1) << megabytes << " MB";
      EXPECT_EQ(result.err, "Basic_Grilex_Solver: out of memory\n") << megabytes << " MB";
    }
  }
  EXPECT_GT(completed, 0);
  EXPECT_GT(outOfMemory, 0);
}

}  // namespace
