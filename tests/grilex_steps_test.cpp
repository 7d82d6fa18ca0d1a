// The bound on a board's search, as a person meets it through grilex: word
// lists of one letter repeated, on boards of that letter, end with one line
// and a non-zero status, never with a partial list passed off as whole; a
// batch reports such a line and goes on; random gives up on a word list whose
// boards all run out of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "grilex/Engine.h"
#include "support/process.h"

namespace {

using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;

const char* const kGrilex = GRILEX_PROGRAM;

std::string repeated(const std::string& text, int times, const std::string& between = "") {
  std::string joined;
  for (int i = 0; i < times; ++i) joined += (i > 0 ? between : "") + text;
  return joined;
}

// The only word of e.txt, and a board on which every path spells a beginning
// of it.
const std::string kEs = repeated("e", 25);

class StepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("words.txt", "ale\nlea\nsea\nseal\ntea\nteal\n");
    dir.Write("e.txt", kEs + "\n");
    // The words of words.txt, and kEs, whose board walks every path.
    dir.Write("slow.txt", "ale\nlea\nsea\nseal\ntea\nteal\n" + kEs + "\n");
  }

  ProcessResult grilex(const std::vector<std::string>& args,
                       const std::optional<std::string>& input = std::string()) const {
    return RunProgram(kGrilex, args, dir.path(), input);
  }

  TempDir dir;
};

TEST_F(StepsTest, SearchesPastTheBudgetEndWithOneLineAndNoPartialList) {
  const std::string defaultSteps = std::to_string(grilex::DEFAULT_MAX_STEPS);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      // The default budget ends this one too, within seconds.
      {{"-d", "e.txt", kEs},
       2,
       "grilex: the search of this board stopped after " + defaultSteps +
           " steps (--max-steps); a larger --max-steps lets it finish\n"},
      {{"solve", "-d", "slow.txt", "--max-steps", "1000", kEs},
       2,
       "grilex: the search of this board stopped after 1000 steps (--max-steps)"},
      {{"-d", "e.txt", "--max-steps", "5000", "--format", "json", kEs},
       2,
       "grilex: the search of this board stopped after 5000 steps"},
      {{"-d", "e.txt", "--max-steps", "1", "-m", "1", "--size", "1x2", "ee"},
       2,
       "grilex: the search of this board stopped after 1 step (--max-steps)"},
      {{"check", "-d", "e.txt", "--max-steps", "5000", kEs, kEs},
       2,
       "grilex: the search of this board stopped after 5000 steps"},
      // The draws of one board share one budget. (A seed of its own, as one
      // drawn is said on a line before.)
      {{"random", "--size", "8x8", "--min-words", "1", "-d", "e.txt", "--max-steps", "100000",
        "--seed", "1"},
       1,
       "grilex: no 8x8 board with at least 1 word: the searches of 1 draw stopped after 100000 "
       "steps (--max-steps)\n"},
      {{"random", "-d", "words.txt", "--seed", "3", "--min-words", "6", "--max-steps", "50"},
       1,
       "draws stopped after 50 steps (--max-steps)\n"},
      {{"-d", "words.txt", "--max-steps", "0", "sealteal"}, 2, "grilex: --max-steps: "},
      {{"-d", "words.txt", "--max-steps", "-5", "sealteal"}, 2, "grilex: --max-steps"},
      {{"batch", "-d", "words.txt", "--max-steps", "x"}, 2, "grilex: --max-steps"},
      {{"random", "-d", "words.txt", "--max-steps", "18446744073709551616"},
       2,
       "grilex: --max-steps"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = grilex(c.args);
    SCOPED_TRACE(c.err);
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(StepsTest, BoardsWithinTheBudgetAreSolvedAsBefore) {
  const ProcessResult plain = grilex({"-d", "words.txt", "seal/tea."});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.out.find("teal"), std::string::npos);
  for (const char* steps : {"100", "18446744073709551615"}) {
    const ProcessResult bounded = grilex({"-d", "words.txt", "--max-steps", steps, "seal/tea."});
    EXPECT_EQ(bounded.exitCode, 0) << bounded.err;
    EXPECT_EQ(bounded.out, plain.out);
  }
  const ProcessResult checked =
      grilex({"check", "-d", "words.txt", "--max-steps", "100", "seal/tea.", "teal", "tale"});
  EXPECT_EQ(checked.exitCode, 1) << checked.err;
  EXPECT_EQ(checked.out,
            "Dictionary: words.txt (-d)\n\n"
            "teal  1 point\ntale  0 points, not in the dictionary\n\n"
            "1 of 2 words counted, 1 point\n");
  const std::vector<std::string> draw = {"random",      "-d", "words.txt", "--seed", "3",
                                         "--min-words", "2",  "--count",   "3"};
  std::vector<std::string> boundedDraw = draw;
  boundedDraw.insert(boundedDraw.end(), {"--max-steps", "100000"});
  const ProcessResult drawn = grilex(boundedDraw);
  EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_EQ(drawn.out, grilex(draw).out);
  EXPECT_NE(drawn.out, "");
}

TEST_F(StepsTest, BatchReportsTheLineThatRanOutOfStepsAndGoesOn) {
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    const ProcessResult result =
        grilex({"batch", "-d", "slow.txt", "-j", "2", "--format", format, "--max-steps", "100000"},
               "seal/tea.\n" + kEs + "\n\nteal/sea.\n");
    EXPECT_EQ(result.exitCode, 2) << result.err;
    const std::string expected =
        grilex({"batch", "-d", "slow.txt", "--format", format}, "seal/tea.\n").out;
    EXPECT_EQ(result.out.rfind(expected, 0), 0U) << result.out;
    EXPECT_NE(result.out.find(std::string(format) == "json" ? "\"line\":4" : "teal/sea.\t"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find('\n'), expected.size() - 1);
    EXPECT_EQ(result.err.rfind("grilex: standard input:2: stopped after 100000 steps "
                               "(--max-steps)\n",
                               0),
              0U)
        << result.err;
    const std::string last = "grilex: 1 board ran out of steps (see above)\n";
    EXPECT_EQ(result.err.substr(result.err.size() - std::min(result.err.size(), last.size())),
              last);
  }
}

// One board that would walk every path among two thousand: with the default
// budget it costs its budget and no more, and every other line comes out.
TEST_F(StepsTest, OneBoardThatWalksEveryPathAmongThousandsDoesNotHoldTheBatch) {
  std::string boards;
  for (int line = 1; line <= 2000; ++line) {
    boards += line == 1000 ? kEs : line % 2 == 0 ? "seal/tea." : "teal/sea.";
    boards += '\n';
  }
  dir.Write("boards.txt", boards);
  const ProcessResult result = grilex({"batch", "-d", "slow.txt", "-j", "4", "boards.txt"});
  EXPECT_EQ(result.exitCode, 2);
  int lines = 0;
  for (const char c : result.out) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 1999);
  EXPECT_NE(result.err.find("grilex: boards.txt:1000: stopped after " +
                            std::to_string(grilex::DEFAULT_MAX_STEPS) + " steps (--max-steps)\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("grilex: 1999 boards, "), std::string::npos) << result.err;
}

TEST_F(StepsTest, EveryCommandThatSearchesTakesTheOption) {
  for (const char* command : {"solve", "check", "batch", "random"}) {
    const ProcessResult help = grilex({command, "--help"});
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_NE(help.out.find("--max-steps N"), std::string::npos) << command << help.out;
    EXPECT_NE(help.out.find(std::to_string(grilex::DEFAULT_MAX_STEPS)), std::string::npos)
        << command;
  }
}

}  // namespace
