// Runs the built Basic_Grilex_Solver in a fresh folder, as a person would,
// and compares its standard output and both files byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "support/basic_solver_texts.h"
#include "support/process.h"

namespace {

using grilex_test::Console;
using grilex_test::kPrompt;
using grilex_test::kSalDetail;
using grilex_test::kTenWords;
using grilex_test::kTenWordsFound;
using grilex_test::kTenWordsPlain;
using grilex_test::Lines;
using grilex_test::Process;
using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;

// The macro must be defined as the program's path when this file is compiled.
const char* const kProgram = GRILEX_BASIC_SOLVER;

// Runs the program once per row and compares four things: the console text, the report file, the
// found words file and an empty standard error. The report is expected to be the same on the
// console and in solve_output_basic.txt.
TEST(BasicSolverTest, RunsMatchByteForByte) {
  struct Case {
    const char* name;
    std::optional<std::string> dictionary;  // nullopt: no dictionary.txt
    std::optional<std::string> input;       // nullopt: no standard input at all
    // Distinct words loaded, as the console states it: cat, dog, cat gives 2.
    int count;
    std::string report;
    // The expected solve_dictionary.txt: the words found on the board, not those loaded.
    std::string found;
  };
  // The detailed report needs a first line that is exactly "y". A line end may be missing, but "
  // y", "yy", "Y" and the carriage return left by CR LF all make the answer plain. The cat and dog
  // row expects an empty report, because neither word is on the board.
  const Case cases[] = {
      {"ten words, empty answer", kTenWords, "\n", 10, kTenWordsPlain, kTenWordsFound},
      {"ten words, n", kTenWords, "n\n", 10, kTenWordsPlain, kTenWordsFound},
      {"upper-case Y is plain", kTenWords, "Y\n", 10, kTenWordsPlain, kTenWordsFound},
      {"y with a space is plain", kTenWords, " y\n", 10, kTenWordsPlain, kTenWordsFound},
      {"yes is plain", kTenWords, "yes\n", 10, kTenWordsPlain, kTenWordsFound},
      {"yy is plain", kTenWords, "yy\n", 10, kTenWordsPlain, kTenWordsFound},
      {"only the first line counts", "sal\n", "y\nn\n", 1, kSalDetail, "sal\n"},
      {"a y on the second line is not read", "sal\n", "n\ny\n", 1, "1\tsal\n", "sal\n"},
      {"end of input at once", kTenWords, "", 10, kTenWordsPlain, kTenWordsFound},
      {"no standard input", kTenWords, std::nullopt, 10, kTenWordsPlain, kTenWordsFound},
      {"sal, y", "sal", "y\n", 1, kSalDetail, "sal\n"},
      {"y without a line end", "sal\n", "y", 1, kSalDetail, "sal\n"},
      {"y in CR LF", "sal\n", "y\r\n", 1, "1\tsal\n", "sal\n"},
      {"sal, plain", "sal\n", "\n", 1, "1\tsal\n", "sal\n"},
      {"duplicates count once", "cat\ndog\ncat\n", "\n", 2, "", ""},
      {"empty dictionary", "", "y\n", 0, "", ""},
  };
  // A fresh folder for each row keeps the output files of one run from passing for those of the
  // next.
  for (const auto& c : cases) {
    const TempDir dir;
    if (c.dictionary) dir.Write("dictionary.txt", *c.dictionary);
    const ProcessResult result = RunProgram(kProgram, {}, dir.path(), c.input);
    EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.err;
    EXPECT_EQ(result.out, Console(c.count, c.report)) << c.name;
    EXPECT_EQ(dir.Read("solve_output_basic.txt"), c.report) << c.name;
    EXPECT_EQ(dir.Read("solve_dictionary.txt"), c.found) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
  }
}

// --help is the telling argument: a program that parsed options would print its help instead of
// the usual run.
TEST(BasicSolverTest, ArgumentsAreIgnored) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  const ProcessResult result = RunProgram(kProgram, {"--help", "x"}, dir.path(), "\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, Console(10, kTenWordsPlain));
}

// Uses Process instead of RunProgram because the input must be held back until the prompt has
// arrived; with the answer supplied up front, a prompt flushed too late would go unnoticed.
TEST(BasicSolverTest, PromptIsShownBeforeTheAnswerIsRead) {
  const TempDir dir;
  dir.Write("dictionary.txt", "sal\n");
  Process process(kProgram, {}, dir.path());
  // Standard output is a pipe here, so only a flush makes the prompt appear.
  ASSERT_TRUE(process.WaitForOutput(std::string("1 words loaded.\n\n") + kPrompt, 10.0));
  process.Write("y\n");
  const ProcessResult result = process.Finish();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, Console(1, kSalDetail));
}

// A dictionary that cannot be read counts as an empty one: the run goes on to exit status 0 with
// no words, and one line on standard error names the file.
TEST(BasicSolverTest, MissingOrUnreadableDictionaryWarns) {
  struct Case {
    const char* name;
    // Plain function pointer, which lambdas without captures convert to. They return void, as
    // ASSERT_EQ requires of the function it is used in.
    void (*setUp)(const TempDir&);
  };
  // The three ways differ in what the system sees: no such name, a name that exists but is no
  // regular file, and a name whose target does not exist.
  const Case cases[] = {
      {"missing", [](const TempDir&) {}},
      {"a directory",
       [](const TempDir& dir) { ASSERT_EQ(mkdir(dir.File("dictionary.txt").c_str(), 0755), 0); }},
      {"a dangling symlink",
       [](const TempDir& dir) {
         ASSERT_EQ(symlink("nowhere.txt", dir.File("dictionary.txt").c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    c.setUp(dir);
    const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
    EXPECT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.out, Console(0, "")) << c.name;
    EXPECT_EQ(Lines(result.err), 1) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find("dictionary.txt"), std::string::npos) << c.name << ": " << result.err;
    EXPECT_EQ(dir.Read("solve_dictionary.txt"), "") << c.name;
  }
}

TEST(BasicSolverTest, InvalidWordStopsBeforeAnyOutput) {
  struct Case {
    const char* name;
    std::string dictionary;
    std::string where;  // what the error line must show
  };
  // The NUL row passes its length, 8, because a std::string built from the literal alone would end
  // at the NUL. The raw string expects the byte written out as the four characters \x00.
  const Case cases[] = {
      {"upper case", "sal\nSea\n", "dictionary.txt:2: Invalid character in word \"Sea\""},
      {"digit", "lo ab1 sal", "dictionary.txt:1: Invalid character in word \"ab1\""},
      {"NUL byte", std::string("sal\nl\0o\n", 8),
       R"(dictionary.txt:2: Invalid character in word "l\x00o")"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("dictionary.txt", c.dictionary);
    // An old result is planted to show that the failing run does not truncate or replace it.
    dir.Write("solve_dictionary.txt", "old\n");
    const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "y\n");
    EXPECT_EQ(result.exitCode, 1) << c.name;
    // Signal 0 means the program exited by itself, rather than being aborted by an exception
    // nobody caught.
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(Lines(result.err), 1) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(c.where), std::string::npos) << c.name << ": " << result.err;
    EXPECT_FALSE(dir.Exists("solve_output_basic.txt")) << c.name;
    EXPECT_EQ(dir.Read("solve_dictionary.txt"), "old\n") << c.name;
  }
}

// One output fails while the console text and the other file must still be complete. The failure
// shows as a nonzero status and one line naming the blocked file.
TEST(BasicSolverTest, UnwritableOutputIsReportedAfterTheRun) {
  struct Case {
    const char* name;
    const char* blocked;  // the output file made unwritable
    bool asDirectory;     // else a symlink to /dev/full
    const char* other;    // the output that must still be written
    const char* otherContents;
  };
  // The two ways fail at different moments: a directory cannot be opened for writing, while
  // /dev/full opens normally and refuses the data, so that error appears only on a write or flush.
  const Case cases[] = {
      {"report is a directory", "solve_output_basic.txt", true, "solve_dictionary.txt",
       kTenWordsFound},
      {"report on a full disk", "solve_output_basic.txt", false, "solve_dictionary.txt",
       kTenWordsFound},
      {"found words is a directory", "solve_dictionary.txt", true, "solve_output_basic.txt",
       kTenWordsPlain},
      {"found words on a full disk", "solve_dictionary.txt", false, "solve_output_basic.txt",
       kTenWordsPlain},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("dictionary.txt", kTenWords);
    if (c.asDirectory) {
      ASSERT_EQ(mkdir(dir.File(c.blocked).c_str(), 0755), 0);
    } else {
      ASSERT_EQ(symlink("/dev/full", dir.File(c.blocked).c_str()), 0);
    }
    const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
    EXPECT_NE(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.out, Console(10, kTenWordsPlain)) << c.name;
    EXPECT_EQ(Lines(result.err), 1) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(c.blocked), std::string::npos) << c.name << ": " << result.err;
    EXPECT_EQ(dir.Read(c.other), c.otherContents) << c.name;
  }
}

// Loading, copying, saving and releasing a word of ten million letters must
// not overflow the stack.
TEST(BasicSolverTest, WordOfTenMillionLetters) {
  // Code that recursed once per letter would need ten million stack frames here. The long word
  // sits between two short ones, so loading must also carry on after it.
  const TempDir dir;
  const std::string longWord(10'000'000, 'a');  // NOLINT(bugprone-string-constructor): on purpose
  dir.Write("dictionary.txt", "sal\n" + longWord + "\nlo\n");
  const ProcessResult result = RunProgram(kProgram, {}, dir.path(), "\n");
  // Checked first because a stack overflow ends the process by a signal.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Three words are loaded but two found, since the board has too few cells for the long one. lo
  // comes before sal although the file has them the other way round.
  EXPECT_EQ(result.out, Console(3, "1\tlo\n2\tsal\n"));
  EXPECT_EQ(dir.Read("solve_dictionary.txt"), "lo\nsal\n");
}

}  // namespace
