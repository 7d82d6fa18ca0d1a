// Batch's quick reading of plain board lines must give what the general
// parser gives, board and notation alike, for every line it takes, and must
// take the lines random writes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PlainBoard.h"
#include "grilex/RandomBoards.h"
#include "grilex_cli.h"

namespace {

using grilex_cli::BoardOptions;
using grilex_cli::CliError;
using grilex_cli::PlainBoard;

struct Options {
  const char* size;
  bool qu;
};

// The random part of the test below picks from these with Below(6), so a new entry needs that
// number changed as well.
const Options kOptions[] = {{"", false},    {"", true},    {"2x2", false},
                            {"1x4", false}, {"2x3", true}, {"4x1", false}};

BoardOptions boardOptions(const Options& options) {
  BoardOptions result;
  result.size = options.size;
  result.qu = options.qu;
  // Has to follow the setting of size and come before options.shape is used, which checkLine
  // passes to ReadPlainBoard.
  grilex_cli::ResolveSize(result);
  return result;
}

// Turns a refusal into an empty result, so that checkLine can report it with the line and options.
// Exceptions other than CliError pass through and fail the test.
std::optional<grilex::Board> parsed(const std::string& line, const BoardOptions& options) {
  try {
    return grilex_cli::ParseBoard(line, options);
  } catch (const CliError&) {
    return std::nullopt;
  }
}

// Checks `line` under `options`: a line read the quick way is the board
// ParseBoard reads, written back as BoardNotation writes it. Returns whether
// the quick way took it.
bool checkLine(const std::string& line, const BoardOptions& options) {
  PlainBoard plain;
  // A line not taken is no failure here; each caller decides whether that was allowed.
  if (!grilex_cli::ReadPlainBoard(line, options.shape, options.qu, plain)) return false;
  SCOPED_TRACE("line \"" + line + "\", --size \"" + options.size + "\", --qu " +
               (options.qu ? "on" : "off"));
  const std::optional<grilex::Board> expected = parsed(line, options);
  EXPECT_TRUE(expected.has_value()) << "taken, but ParseBoard refuses it";
  // There is no board to compare with, but the quick way did take the line, so the answer stays
  // true.
  if (!expected) return true;
  const grilex::Board board = grilex_cli::BoardOf(plain);
  EXPECT_EQ(board.Rows(), expected->Rows());
  EXPECT_EQ(board.Cols(), expected->Cols());
  EXPECT_EQ(board.Cells(), expected->Cells());
  EXPECT_EQ(board.BlockedCells(), expected->BlockedCells());
  // Starts with some text to show that AppendPlainNotation adds to the string and does not replace
  // it.
  std::string notation = "before ";
  grilex_cli::AppendPlainNotation(plain, notation);
  EXPECT_EQ(notation, "before " + grilex_cli::BoardNotation(*expected));
  return true;
}

TEST(PlainBoardTest, TakesThePlainLinesAndReadsThemAsTheParserDoes) {
  struct Case {
    std::string line;
    Options options;
  };
  // Without a size the shape comes from the line: 16 letters make 4x4. Six letters form no square,
  // so "abcdef" needs its "2x3" and stands without it among the refused lines of the next test.
  const Case cases[] = {
      {"auconlniosaemaie", {"", false}},
      {"auco/nlni/osae/maie", {"", false}},
      {"auco/nlni/osae/maie", {"4x4", false}},
      {"ab.d/e..h", {"", false}},
      {"abcdef", {"2x3", false}},
      {"abc/def", {"2x3", false}},
      {"a", {"", false}},
      {".", {"", false}},
      {"....", {"", false}},
      {"q", {"", false}},
      {"a/b/c", {"", true}},
      {"aafdk/enmae/cdanu/eisrg/ptlxr", {"", false}},
      {std::string(64, 'e'), {"", false}},
      {std::string(64, 's'), {"2x32", false}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(checkLine(c.line, boardOptions(c.options))) << c.line << " not taken";
  }
}

TEST(PlainBoardTest, LeavesEveryOtherLineToTheParser) {
  struct Case {
    std::string line;
    Options options;
  };
  // Upper case, separators, a "q" read as "qu", shapes that do not fit, and
  // boards too large: what ParseBoard lowers, splits, expands or names.
  const Case cases[] = {
      {"", {"", false}},
      {"Auconlniosaemaie", {"", false}},
      {"q u a t", {"", false}},
      {"qu,a,t,e", {"", false}},
      {"quat", {"", true}},
      {"abc", {"", false}},
      {"abcdef", {"", false}},
      {"abcdef", {"3x3", false}},
      {"abc/def", {"3x2", false}},
      {"ab/cde", {"", false}},
      {"ab/", {"", false}},
      {"/ab", {"", false}},
      {"ab//cd", {"", false}},
      {"ab\tcd", {"", false}},
      {"ab1d", {"", false}},
      {std::string(81, 'e'), {"", false}},
      {"eeeeeeee/eeeeeeee/eeeeeeee/eeeeeeee/eeeeeeee/eeeeeeee/eeeeeeee/eeeeeeee/eeeeeeee",
       {"", false}},
  };
  for (const Case& c : cases) {
    const BoardOptions options = boardOptions(c.options);
    PlainBoard plain;
    // Asks for the refusal alone. ParseBoard may well accept such a line, as it reads "quat" with
    // qu on.
    EXPECT_FALSE(grilex_cli::ReadPlainBoard(c.line, options.shape, options.qu, plain)) << c.line;
  }
}

TEST(PlainBoardTest, EveryLineOfAFewCharactersIsTakenOnlyAsTheParserReadsIt) {
  // One character for each way a short line can go: a letter, the "q" that qu affects, a blocked
  // cell, a row break, upper case and a separator.
  const std::string alphabet = "aq./A ";
  long long taken = 0;
  for (const Options& o : kOptions) {
    const BoardOptions options = boardOptions(o);
    // Every line of up to five of these characters.
    std::vector<std::string> lines{""};
    // Grows the list by length: begin to end holds the lines of the last length, and each gets
    // every character added. The first round turns "" into 6 lines, the next makes 36 from those,
    // and five rounds end at 9331 lines in all.
    for (std::size_t begin = 0, length = 0; length < 5; ++length) {
      // Fixed before the loop, because push_back makes the list longer while it is being walked.
      const std::size_t end = lines.size();
      for (std::size_t i = begin; i < end; ++i) {
        for (const char c : alphabet) lines.push_back(lines[i] + c);
      }
      begin = end;
    }
    for (const std::string& line : lines) taken += checkLine(line, options) ? 1 : 0;
  }
  // Longer lines drawn at random, mostly letters and slashes.
  grilex::Random random(5);
  // A repeated character is drawn more often: 5 of these 12 are slashes, which makes lines of
  // several rows likely.
  const std::string drawn = "abqz./////A,";
  for (int n = 0; n < 20000; ++n) {
    std::string line;
    const std::uint64_t length = random.Below(24);
    for (std::uint64_t i = 0; i < length; ++i) line += drawn[random.Below(drawn.size())];
    taken += checkLine(line, boardOptions(kOptions[random.Below(6)])) ? 1 : 0;
  }
  // checkLine compares nothing for a line that is not taken, so without this a ReadPlainBoard that
  // refused everything would pass.
  EXPECT_GT(taken, 100);
}

TEST(PlainBoardTest, TakesEveryBoardRandomDraws) {
  grilex::Random random(11);
  const grilex::LetterDraw letters = grilex::LetterDraw::Uniform();
  // Goes through all 64 shapes up to 8x8, so the largest board has 64 cells.
  for (int rows = 1; rows <= 8; ++rows) {
    for (int cols = 1; cols <= 8; ++cols) {
      std::string line;
      for (int r = 0; r < rows; ++r) {
        if (r > 0) line += '/';
        for (int c = 0; c < cols; ++c) line += letters.Draw(random);
      }
      BoardOptions options;
      // The size is given along with the slashes, so the line's rows must agree with it, as in
      // "abc/def" with "2x3".
      options.size = std::to_string(rows) + "x" + std::to_string(cols);
      grilex_cli::ResolveSize(options);
      EXPECT_TRUE(checkLine(line, options)) << line;
    }
  }
}

}  // namespace
