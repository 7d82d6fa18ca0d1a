// grilex as it behaves toward a person: its help laid out to the width of
// the terminal, the seed random says, and, on a pseudo-terminal made by
// script(1), check answering each word as it is typed, -i asking for a wrong
// row again, batch's progress bar with and without escape codes, and Ctrl-C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/basic_solver_texts.h"
#include "support/process.h"

namespace {

using grilex_test::Process;
using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;

const char* const kGrilex = GRILEX_PROGRAM;
const char* const kScript = "/usr/bin/script";
const char* const kBuiltIn = "auconlniosaemaie";

// grilex with `args`, with COLUMNS set to `columns` or, when empty, unset.
ProcessResult grilexWith(const TempDir& dir, const std::string& columns,
                         const std::vector<std::string>& args) {
  std::vector<std::string> command = {"-u", "COLUMNS"};
  if (!columns.empty()) command.push_back("COLUMNS=" + columns);
  command.emplace_back(kGrilex);
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", command, dir.path(), std::string());
}

std::size_t longestLine(const std::string& text) {
  std::istringstream lines(text);
  std::size_t longest = 0;
  for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
  return longest;
}

// `shell` run by sh on a pseudo-terminal, grilex as $0: what the terminal
// shows (standard output and standard error alike, line ends as \r\n) and
// the status of the command.
ProcessResult onTerminal(const TempDir& dir, const std::string& shell,
                         const std::string& input = std::string()) {
  return RunProgram(kScript, {"-qec", "exec sh -c '" + shell + "' " + kGrilex, "/dev/null"},
                    dir.path(), input);
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kScript)) GTEST_SKIP() << "no " << kScript;
    dir.Write("dictionary.txt", grilex_test::kTenWords);
  }
  TempDir dir;
};

TEST(HelpTest, WrappedToTheWidthWithoutLibraryAnnotations) {
  const TempDir dir;
  const std::vector<std::vector<std::string>> helps = {{"--help"},           {"solve", "--help"},
                                                       {"check", "--help"},  {"batch", "--help"},
                                                       {"random", "--help"}, {"compile", "--help"}};
  for (const std::vector<std::string>& args : helps) {
    for (const char* columns : {"", "50", "120"}) {
      SCOPED_TRACE(args[0] + " COLUMNS=" + columns);
      const ProcessResult result = grilexWith(dir, columns, args);
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.err, "");
      const std::size_t width = *columns == '\0' ? 80 : std::stoul(columns);
      EXPECT_LE(longestLine(result.out), width) << result.out;
      if (width == 120) {
        EXPECT_GT(longestLine(result.out), 80U) << result.out;
      }
      for (const char* annotation : {":INT", "in [", ":{", "TEXT", "REQUIRED", "Positionals"}) {
        EXPECT_EQ(result.out.find(annotation), std::string::npos) << annotation;
      }
    }
  }
  // A width that is no number is not taken.
  EXPECT_LE(longestLine(grilexWith(dir, "wide", {"solve", "--help"}).out), 80U);
}

TEST(HelpTest, WhatEachHelpHolds) {
  const TempDir dir;
  const std::string top = grilexWith(dir, "", {"--help"}).out;
  for (const char* line :
       {"  solve BOARD ", "  check BOARD [WORD...] ", "  batch [FILE] ", "  random ",
        "  compile LIST -o FILE ", "  help [COMMAND] ", "Common options:", "-d, --dictionary FILE",
        "-m, --min-length N", "(default: 3)", "Examples:", "    grilex auconlniosaemaie\n",
        "    grilex random --count 100 | grilex batch\n"}) {
    EXPECT_NE(top.find(line), std::string::npos) << line << "\n" << top;
  }
  EXPECT_EQ(grilexWith(dir, "", {"help"}).out, top);
  EXPECT_EQ(grilexWith(dir, "", {"-h"}).out, top);
  EXPECT_EQ(grilexWith(dir, "", {"help", "--help"}).out, top);
  EXPECT_EQ(grilexWith(dir, "", {"help", "help"}).out, top);
  for (const char* command : {"solve", "check", "batch", "random", "compile"}) {
    const ProcessResult help = grilexWith(dir, "", {"help", command});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, grilexWith(dir, "", {command, "--help"}).out) << command;
    EXPECT_EQ(help.out.rfind(std::string("Usage: grilex ") + command, 0), 0U) << help.out;
  }
  // BOARD is required but for -i, and the usage says so.
  const std::string solve = grilexWith(dir, "", {"help", "solve"}).out;
  EXPECT_EQ(solve.rfind("Usage: grilex solve BOARD... [OPTIONS]\n"
                        "       grilex solve -i [OPTIONS]\n",
                        0),
            0U)
      << solve;
  EXPECT_EQ(solve.find("[BOARD"), std::string::npos);
  EXPECT_NE(solve.find("--max-steps N"), std::string::npos);
  EXPECT_NE(solve.find("(default: 100000000)"), std::string::npos);
  EXPECT_EQ(grilexWith(dir, "", {"help", "compile"})
                .out.rfind("Usage: grilex compile LIST -o FILE [OPTIONS]\n", 0),
            0U);
  // check's status is part of its help, as scripts rely on it.
  const std::string check = grilexWith(dir, "", {"help", "check"}).out;
  EXPECT_NE(check.find("Exit status: 0 when every word claimed counts; 1 when one does not"),
            std::string::npos)
      << check;
}

TEST(RandomSeedTest, ADrawnSeedIsSaidAndDrawsTheSameBoardsAgain) {
  const TempDir dir;
  const ProcessResult drawn = RunProgram(kGrilex, {"random", "--count", "3"}, dir.path(), "");
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      drawn.err, match,
      std::regex("grilex: seed ([0-9]+) \\(--seed ([0-9]+) draws these boards again\\)\n")))
      << drawn.err;
  EXPECT_EQ(match[1], match[2]);
  const ProcessResult again =
      RunProgram(kGrilex, {"random", "--count", "3", "--seed", match[1]}, dir.path(), "");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, drawn.out);
  // A seed given is not said again.
  EXPECT_EQ(again.err, "");
}

TEST_F(TerminalTest, CheckAnswersEachWordAsItIsTyped) {
  Process check(kScript, {"-qec", std::string(kGrilex) + " check " + kBuiltIn, "/dev/null"},
                dir.path());
  check.Write("salon\n");
  // The terminal echoes the word, then grilex answers it, before any more
  // input or its end.
  ASSERT_TRUE(check.WaitForOutput("salon  2 points\r\n", 30));
  check.Write("cat mosaic\n");
  ASSERT_TRUE(check.WaitForOutput(
      "cat  0 points, not in the dictionary\r\nmosaic  0 points, not in the dictionary\r\n", 30));
  check.Write("salon\n");
  ASSERT_TRUE(check.WaitForOutput("salon  0 points, already counted\r\n", 30));
  const ProcessResult result = check.Finish();
  EXPECT_EQ(result.exitCode, 1);
  const std::string out = result.out;
  EXPECT_NE(out.find("Dictionary: dictionary.txt (dictionary.txt in this folder; -d to choose "
                     "another)\r\n\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.substr(out.size() - 34), "\r\n1 of 4 words counted, 2 points\r\n");
  // Every word counting is status 0 at a terminal too.
  EXPECT_EQ(onTerminal(dir, "\"$0\" check " + std::string(kBuiltIn), "sal moa\n").exitCode, 0);
}

TEST_F(TerminalTest, InteractiveRowsAreAskedAgain) {
  Process typed(kScript, {"-qec", std::string(kGrilex) + " -i --format plain", "/dev/null"},
                dir.path());
  ASSERT_TRUE(typed.WaitForOutput("Row 0: ", 30));
  typed.Write("a u c o\n");
  ASSERT_TRUE(typed.WaitForOutput("Row 1: ", 30));
  typed.Write("n l n i x\n");
  ASSERT_TRUE(typed.WaitForOutput(
      "grilex: Row 1 has 5 cells (\"n l n i x\"), but a row of this board has 4; type the row "
      "again\r\nRow 1: ",
      30));
  typed.Write("nl1i\n");
  ASSERT_TRUE(typed.WaitForOutput(
      "grilex: Row 1, cell 3: '1' is not a letter; type the row again\r\nRow 1: ", 30));
  typed.Write("\n");
  ASSERT_TRUE(typed.WaitForOutput("Row 1: ", 30));
  typed.Write("nlni\nosae\nmaie\n");
  const ProcessResult result = typed.Finish();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("\r\n1\tsal\r\n2\tsalon\r\n3\tmoa\r\n"), std::string::npos)
      << result.out;
}

TEST_F(TerminalTest, ProgressBarEscapesOnlyWhereTheTerminalTakesThem) {
  std::string boards;
  for (int i = 0; i < 2000; ++i) boards += std::string(kBuiltIn) + "\n";
  dir.Write("boards.txt", boards);
  // Half the boards, a pause past the first redraw, then the rest.
  const std::string run =
      "(cat boards.txt; sleep 0.5; cat boards.txt) | \"$0\" batch -j 2 >out.txt";
  const ProcessResult plain = onTerminal(dir, "export TERM=dumb; " + run);
  EXPECT_EQ(plain.exitCode, 0) << plain.out;
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
  // Drawn over with spaces, and cleared with them before the summary.
  EXPECT_TRUE(std::regex_search(plain.out, std::regex("\r[0-9]+ boards, [0-9]+ boards/s *\r")))
      << plain.out;
  EXPECT_TRUE(std::regex_search(plain.out, std::regex("\r {20,}\rgrilex: 4000 boards, ")))
      << plain.out;
  const ProcessResult unset = onTerminal(dir, "unset TERM; " + run);
  EXPECT_EQ(unset.out.find('\x1b'), std::string::npos) << unset.out;
  const ProcessResult escaped = onTerminal(dir, "export TERM=xterm; " + run);
  EXPECT_EQ(escaped.exitCode, 0) << escaped.out;
  EXPECT_TRUE(
      std::regex_search(escaped.out, std::regex("\r\x1b\\[K[0-9]+ boards, [0-9]+ boards/s")))
      << escaped.out;
  // The bar is cleared before the summary.
  EXPECT_NE(escaped.out.find("\r\x1b[Kgrilex: 4000 boards, 12000 words, "), std::string::npos)
      << escaped.out;
  std::string results;
  for (int i = 0; i < 4000; ++i) results += "auco/nlni/osae/maie\t3\t4\n";
  EXPECT_TRUE(*dir.Read("out.txt") == results);
  // Off a terminal there is no bar at all.
  const ProcessResult piped = RunProgram(
      "/bin/sh", {"-c", "TERM=xterm \"$0\" batch boards.txt >/dev/null", kGrilex}, dir.path(), "");
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_TRUE(std::regex_match(piped.err, std::regex("grilex: 2000 boards, [^\r\x1b]*\n")))
      << piped.err;
}

TEST_F(TerminalTest, CtrlCClearsTheBarAndSumsUpWhatWasDone) {
  // An input with no end, interrupted by one SIGINT, as one Ctrl-C sends,
  // once the first results are out (a SIGINT before the run is under way
  // ends the program as any other would end).
  const ProcessResult result = onTerminal(
      dir, std::string("TERM=xterm; export TERM; yes ") + kBuiltIn +
               " 2>/dev/null | \"$0\" batch -j 2 >out.txt & "
               "while [ ! -s out.txt ]; do sleep 0.1; done; sleep 0.3; kill -INT $!; wait $!");
  EXPECT_EQ(result.exitCode, 130) << result.out;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      result.out, match,
      std::regex("\r\x1b\\[Kgrilex: interrupted after ([0-9]+) boards?, [0-9]+ words?, [0-9.]+ "
                 "seconds \\([0-9]+ boards?/s on 2 threads\\)\r\n$")))
      << result.out;
  // Every board read is solved and written, and no line cut short by the
  // interrupt is taken for a board.
  EXPECT_EQ(result.out.find("not a board"), std::string::npos) << result.out;
  std::istringstream out(*dir.Read("out.txt"));
  long long lines = 0;
  for (std::string line; std::getline(out, line); ++lines) {
    ASSERT_EQ(line, "auco/nlni/osae/maie\t3\t4") << "line " << lines + 1;
  }
  EXPECT_EQ(std::to_string(lines), match[1].str());
}

// Boards typed at a terminal are answered one by one, with no bar between
// them, and the summary counts the time spent solving, not typing.
TEST_F(TerminalTest, TypedBatchCountsOnlyTheTimeSpentSolving) {
  Process batch(kScript, {"-qec", std::string(kGrilex) + " batch", "/dev/null"}, dir.path());
  batch.Write(std::string(kBuiltIn) + "\n");
  ASSERT_TRUE(batch.WaitForOutput("auco/nlni/osae/maie\t3\t4\r\n", 30));
  sleep(2);
  batch.Write("ab/cd\n");
  ASSERT_TRUE(batch.WaitForOutput("ab/cd\t0\t0\r\n", 30));
  const ProcessResult result = batch.Finish();
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      result.out, match, std::regex("grilex: 2 boards, 3 words, ([0-9.]+) seconds solving \\(")))
      << result.out;
  // Solving two boards takes far less than the pause between them.
  EXPECT_LT(std::stod(match[1]), 2.0) << "the pause between the boards was counted";
}

}  // namespace
