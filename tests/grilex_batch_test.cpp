// Runs the built grilex batch and grilex random as a person would: batch gives
// for every job count what solving each board alone gives, in input order;
// bad lines are named by their numbers and the run goes on; a seed always
// gives the same boards, drawn from the dictionary's letters.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex/RandomBoards.h"
#include "support/process.h"

namespace {

using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;

// This is also spliced unquoted into /bin/sh command lines below, so the path has to be a single
// plain shell word.
const char* const kGrilex = GRILEX_PROGRAM;
const char* const kWordsFile = GRILEX_WORDS_FILE;

// The default input is an optional that holds an empty string, which is a different value from
// std::nullopt. Tests that leave standard input to a shell redirection pass std::nullopt
// explicitly.
ProcessResult grilex(const TempDir& dir, const std::vector<std::string>& args,
                     const std::optional<std::string>& input = std::string()) {
  return RunProgram(kGrilex, args, dir.path(), input);
}

// A final line feed adds no empty line and a last line without one still counts, so "a\nb\n" and
// "a\nb" both give two lines and "" gives none. Empty lines in between are kept, which lets the
// tests check exact line counts.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words of the shipped list spelled with the letters of `letters` only:
// a few thousand real words, small enough for runs under memcheck.
std::string wordsOf(const std::string& letters) {
  // If the list cannot be opened the loop ends at once and the result is empty. SetUp then stops
  // on its word count check.
  std::ifstream in(kWordsFile);
  std::string kept;
  for (std::string word; in >> word;) {
    // Letters may repeat, since only membership is tested: with "aeilnorst", "stone" and "tests"
    // are kept, while "bone" is dropped for its b.
    if (word.find_first_not_of(letters) == std::string::npos) kept += word + '\n';
  }
  return kept;
}

// mixedBoards draws an index with Below(9) to match these nine letters, so the string and that
// number have to change together.
const char* const kLetters = "aeilnorst";

// Boards of every shape from 1 x 1 to 6 x 6 (a single row only as 1 x 1,
// which alone needs no --size), some with two-letter and blocked cells, in
// the notation batch writes back.
std::vector<std::string> mixedBoards(int count) {
  // The fixed seed makes a failure repeatable. Boards depend on the exact sequence of Below calls,
  // so adding or moving a draw changes every board after it.
  grilex::Random random(99);
  std::vector<std::string> boards;
  for (int b = 0; b < count; ++b) {
    int rows = 0;
    int cols = 0;
    // Shapes of one row and several columns are drawn again because their notation has no slash to
    // show the shape: a 1 x 4 board would be written "rest", which batch takes for a 2 x 2 square.
    do {
      rows = 1 + static_cast<int>(random.Below(6));
      cols = 1 + static_cast<int>(random.Below(6));
    } while (rows == 1 && cols > 1);
    // About one board in four may hold two-letter cells, so both notations, compact and spaced,
    // turn up in the same input.
    const bool twoLetters = random.Below(4) == 0;
    std::vector<std::string> cells;
    bool spaced = false;
    for (int i = 0; i < rows * cols; ++i) {
      const std::uint64_t pick = random.Below(40);
      // Of the 40 values of pick, 0 gives a blocked cell and 1 to 3 give "st" if the board allows
      // it. The rest draw a single letter with a second call to Below, so cells do not all use the
      // same number of draws.
      cells.emplace_back(pick == 0                ? "."
                         : twoLetters && pick < 4 ? "st"
                                                  : std::string(1, kLetters[random.Below(9)]));
      // One two-letter cell switches the whole board to the spaced notation. A board that was
      // allowed such cells but drew none stays compact, as batch would write it.
      spaced = spaced || cells.back().size() > 1;
    }
    std::string board;
    for (int r = 0; r < rows; ++r) {
      if (r > 0) board += spaced ? " / " : "/";
      for (int c = 0; c < cols; ++c) {
        if (spaced && c > 0) board += ' ';
        // Cells are stored row by row: in a 2 x 3 board, row 1 and column 2 give 1 * 3 + 2 = 5,
        // the last cell.
        board += cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                       static_cast<std::size_t>(c)];
      }
    }
    boards.push_back(board);
  }
  return boards;
}

// The cells of a board written as mixedBoards writes them, "." a blocked
// cell.
grilex::Board parseNotation(const std::string& text) {
  // Parsing starts with one open row, and each slash opens the next.
  std::vector<std::vector<std::string>> rows(1);
  // Without a space anywhere each character is a cell of its own; with one, cells are tokens
  // between spaces and slashes. A board of two-letter cells therefore has to contain a space to be
  // read correctly.
  const bool spaced = text.find(' ') != std::string::npos;
  std::string token;
  // The index runs one past the end, where a made-up slash closes the last token and row just as a
  // real one would.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '/';
    if (spaced && (c == ' ' || c == '/')) {
      // In " / " the space before the slash already ends the token, so the slash and the next
      // space find it empty. Without this test they would add empty cells.
      if (!token.empty()) rows.back().push_back(token);
      token.clear();
    } else if (spaced) {
      token += c;
    } else if (c != '/') {
      rows.back().emplace_back(1, c);
    }
    if (c == '/') rows.emplace_back();
  }
  // The made-up slash at the end opened one row too many, which is dropped here.
  rows.pop_back();
  std::vector<std::string> cells;
  std::uint64_t blocked = 0;
  for (const auto& row : rows) {
    for (const std::string& cell : row) {
      // The size before the push is the index of this cell, so bit n stands for cell n counted row
      // by row. In "st a / i . / n e" the dot is cell 3 and the mask is 8. The 64 bits are just
      // enough for an 8 x 8 board.
      if (cell == ".") blocked |= std::uint64_t{1} << cells.size();
      cells.push_back(cell == "." ? "" : cell);
    }
  }
  // The width is taken from the first row alone, so callers must pass rows of equal length.
  return {static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), cells, blocked};
}

// Gives each test its own directory with a small words.txt, and loads the same file into a
// dictionary in this process. Expected results from the engine and output of the program run with
// -d words.txt thus rest on the same words.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    words = wordsOf(kLetters);
    dir.Write("words.txt", words);
    // The file has to be written before it is loaded.
    dictionary.LoadDictionaryFile(dir.File("words.txt"));
    // A missing or nearly empty word list would let many comparisons pass on boards without words.
    // A fatal failure in SetUp keeps the test body from running.
    ASSERT_GT(dictionary.WordCount(), 1000);
  }

  TempDir dir;
  std::string words;
  Dictionary dictionary;
};

// Builds the expected output in this process with the engine, then compares it as text with what
// the program prints for several job counts, from a file and from standard input, and in JSON.
TEST_F(BatchTest, EveryJobCountGivesWhatEachBoardGivesAlone) {
  const std::vector<std::string> boards = mixedBoards(200);
  std::string input;
  std::string expected;
  long long totalWords = 0;
  for (const std::string& text : boards) {
    input += text + '\n';
    // A fresh engine and solution for each board: nothing carried over.
    const grilex::Engine engine(dictionary, 3);
    grilex::Solution solution;
    engine.Solve(parseNotation(text), solution);
    totalWords += solution.Count();
    // This is the text format of batch: the board, its word count and its points, separated by
    // tabs.
    expected += text + '\t' + std::to_string(solution.Count()) + '\t' +
                std::to_string(solution.TotalPoints()) + '\n';
  }
  // Guards against a comparison that only matches zeros with zeros.
  ASSERT_GT(totalWords, 2000) << "the boards should hold many words";
  dir.Write("boards.txt", input);

  // 200 boards do not divide evenly by 3 or 13, so these runs also cover uneven shares of the
  // work.
  for (const char* jobs : {"1", "2", "3", "8", "13"}) {
    const ProcessResult fromFile =
        grilex(dir, {"batch", "boards.txt", "-d", "words.txt", "-j", jobs});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, expected) << jobs << " jobs";
    // Calling rfind with position 0 can only match at the very start, so it serves as a
    // starts-with test here and below. The rest of the summary is left unchecked.
    EXPECT_EQ(
        fromFile.err.rfind("grilex: 200 boards, " + std::to_string(totalWords) + " words, ", 0), 0U)
        << fromFile.err;
  }
  EXPECT_EQ(grilex(dir, {"batch", "-d", "words.txt", "--jobs", "4"}, input).out, expected)
      << "standard input";

  const std::string jsonOfOneJob =
      grilex(dir, {"batch", "boards.txt", "-d", "words.txt", "-j", "1", "--format", "json"}).out;
  EXPECT_EQ(
      grilex(dir, {"batch", "boards.txt", "-d", "words.txt", "-j", "5", "--format", "json"}).out,
      jsonOfOneJob);
  const std::vector<std::string> jsonLines = splitLines(jsonOfOneJob);
  // The loop below indexes by line, so a wrong number of lines has to end the test here.
  ASSERT_EQ(jsonLines.size(), boards.size());
  const std::vector<std::string> textLines = splitLines(expected);
  for (std::size_t i = 0; i < jsonLines.size(); ++i) {
    const nlohmann::json object = nlohmann::json::parse(jsonLines[i]);
    EXPECT_EQ(object["line"], i + 1);
    // The text after the first tab is count and points, so "ab/cd\t5\t7" is compared as "5\t7".
    // The notation of a board holds no tab.
    EXPECT_EQ(std::to_string(object["count"].get<int>()) + '\t' +
                  std::to_string(object["points"].get<int>()),
              textLines[i].substr(textLines[i].find('\t') + 1));
    EXPECT_EQ(object["words"].size(), object["count"].get<std::size_t>());
  }
}

TEST_F(BatchTest, JsonLinesAreWhatSolveGivesForEachBoard) {
  // The boards cover rows split by slashes, a spaced board with a two-letter and a blocked cell, a
  // single cell, and nine letters without a slash, which form a 3 x 3 square.
  const std::vector<std::string> boards = {"rest/sale/tone/lira", "st a / i . / n e", "a",
                                           "aeilnorst"};
  std::string input;
  for (const std::string& board : boards) input += board + '\n';
  const ProcessResult batch = grilex(dir, {"batch", "-d", "words.txt", "--format", "json"}, input);
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  const std::vector<std::string> lines = splitLines(batch.out);
  ASSERT_EQ(lines.size(), boards.size());
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const ProcessResult alone =
        grilex(dir, {"solve", boards[i], "-d", "words.txt", "--format", "json"});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    nlohmann::json fromBatch = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(fromBatch["line"], i + 1);
    // The line number is the one field that batch adds to the object of solve. Once it is gone the
    // parsed objects must be equal, whatever their spacing or key order.
    fromBatch.erase("line");
    EXPECT_EQ(fromBatch, nlohmann::json::parse(alone.out)) << boards[i];
  }
}

TEST_F(BatchTest, BadLinesAreNamedByNumberAndTheRunGoesOn) {
  // Of the nine lines, 1, 6 and 8 are boards, 3, 4, 7 and 9 are bad, and 2 and 5 are blank. Blank
  // lines give no output and no error but still count in the numbering.
  const std::string input =
      "rest/sale/tone/lira\n"  // 1
      "\n"                     // 2: blank, skipped
      "ab1c\n"                 // 3: not a letter
      "abc\n"                  // 4: not a square
      "  \t \n"                // 5: blank
      "A B C D\r\n"            // 6: a 2 x 2 board, upper case, line ended by CR LF
      "ab/c\n"                 // 7: rows of different lengths
      "stone/tears\n"          // 8
      "zz9";                   // 9: bad, and no line feed at the end
  dir.Write("boards.txt", input);
  const std::string expectedOut = "rest/sale/tone/lira\t";
  for (const char* jobs : {"1", "4"}) {
    for (const bool fromFile : {true, false}) {
      const ProcessResult result =
          fromFile ? grilex(dir, {"batch", "boards.txt", "-d", "words.txt", "-j", jobs})
                   : grilex(dir, {"batch", "-d", "words.txt", "-j", jobs}, input);
      const std::string where = fromFile ? "grilex: boards.txt:" : "grilex: standard input:";
      // A single bad line is enough for status 2, even though the good lines are solved and
      // printed.
      EXPECT_EQ(result.exitCode, 2);
      const std::vector<std::string> out = splitLines(result.out);
      ASSERT_EQ(out.size(), 3U) << result.out;
      EXPECT_EQ(out[0].rfind("rest/sale/tone/lira\t", 0), 0U);
      EXPECT_EQ(out[1].rfind("ab/cd\t", 0), 0U);
      EXPECT_EQ(out[2].rfind("stone/tears\t", 0), 0U);

      const std::vector<std::string> err = splitLines(result.err);
      // Four errors, the summary and the closing count make six lines.
      ASSERT_EQ(err.size(), 6U) << result.err;
      EXPECT_EQ(err[0], where + "3: board cell 3 (row 2, column 1): '1' is not a letter");
      EXPECT_EQ(err[1], where +
                            "4: the board has 3 cells, which is not a square: give --size "
                            "ROWSxCOLUMNS or separate the rows with /");
      EXPECT_EQ(err[2], where + "7: board row 2 has 1 cell but row 1 has 2");
      EXPECT_EQ(err[3], where + "9: board cell 3: '9' is not a letter");
      EXPECT_EQ(err[4].rfind("grilex: 3 boards, ", 0), 0U) << err[4];
      EXPECT_EQ(err[5], "grilex: 4 lines were not a board (see above)");
    }
  }
}

TEST_F(BatchTest, InputAndOptionErrors) {
  // Status 1 stands for a file that cannot be read and 2 for a wrong option. Only the start of the
  // message is compared, which leaves the system's reason after "cannot read missing.txt: " open.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errStart;
  } cases[] = {
      {{"batch", "missing.txt", "-d", "words.txt"}, 1, "grilex: cannot read missing.txt: "},
      {{"batch", "-d", "missing.txt"}, 1, "grilex: cannot read dictionary missing.txt"},
      {{"batch", "-d", "words.txt", "-j", "0"}, 2, "grilex: "},
      {{"batch", "-d", "words.txt", "--format", "list"}, 2, "grilex: "},
      {{"batch", "-d", "words.txt", "-i"}, 2, "grilex: "},
      {{"batch", "-d", "words.txt", "--size", "9x9"}, 2, "grilex: --size 9x9"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = grilex(dir, c.args, "abcd\n");
    EXPECT_EQ(result.exitCode, c.status) << c.args[1] << " " << result.err;
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0U) << result.err;
    // None of these cases may print results, although the input holds a valid board.
    EXPECT_EQ(result.out, "");
  }
}

// Writes to /dev/full fail as if the disk were full. The shell does the redirection and passes on
// the program's exit status, and the exact comparison of the error text shows that no summary
// follows.
TEST_F(BatchTest, AnOutputThatCannotBeWrittenEndsTheRunWithoutASummary) {
  const ProcessResult result =
      RunProgram("/bin/sh", {"-c", std::string(kGrilex) + " batch -d words.txt > /dev/full"},
                 dir.path(), std::string("rest/sale/tone/lira\nab/cd\n"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "grilex: cannot write standard output\n");
}

// Every board of 2 x 2 cells over `letters`, one per line: hundreds of
// thousands of short lines.
std::string everyTwoByTwo(const std::string& letters) {
  std::string boards;
  // Each line takes five bytes, and n letters give n to the fourth power lines.
  for (const char a : letters)
    for (const char b : letters)
      for (const char c : letters)
        for (const char d : letters) boards += {a, b, c, d, '\n'};
  return boards;
}

TEST_F(BatchTest, StandardInputGivesWhatTheFileGivesByteForByte) {
  // The 19 letters give 130,321 boards, or 651,605 bytes. The extra last line has no line feed, so
  // the end of the input is tested as well.
  const std::string input = everyTwoByTwo("abcdeilmnorstuvwxyz") + "no line feed";
  ASSERT_GT(input.size(), 600'000U);
  dir.Write("boards.txt", input);
  const ProcessResult fromFile = grilex(dir, {"batch", "boards.txt", "-d", "words.txt", "-j", "3"});
  ASSERT_EQ(fromFile.exitCode, 2) << fromFile.err;  // the last line is not a board
  ASSERT_EQ(splitLines(fromFile.out).size(), 130'321U);
  for (const char* jobs : {"1", "3", "8"}) {
    const ProcessResult piped = grilex(dir, {"batch", "-d", "words.txt", "-j", jobs}, input);
    EXPECT_EQ(piped.exitCode, 2) << jobs << " jobs";
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing two outputs of this size,
    // as EXPECT_EQ would.
    EXPECT_TRUE(piped.out == fromFile.out) << jobs << " jobs: standard input lost or mixed results";
    // Here the shell opens the file as standard input, so the program reads a regular file without
    // being given its name.
    const ProcessResult redirected = RunProgram(
        "/bin/sh",
        {"-c", std::string(kGrilex) + " batch -d words.txt -j " + jobs + " < boards.txt"},
        dir.path(), std::nullopt);
    EXPECT_TRUE(redirected.out == fromFile.out) << jobs << " jobs, standard input from the file";
  }
}

TEST_F(BatchTest, ALineLongerThanAnyBoardIsAnErrorForThatLineAlone) {
  const std::string input = "rest/sale/tone/lira\n" + std::string(5'000'000, 'a') + "\nab/cd\n" +
                            std::string(100'000, ' ') + "\nstone/tears\n";
  dir.Write("boards.txt", input);
  for (const bool fromFile : {true, false}) {
    const ProcessResult result =
        fromFile ? grilex(dir, {"batch", "boards.txt", "-d", "words.txt", "-j", "2"})
                 : grilex(dir, {"batch", "-d", "words.txt", "-j", "2"}, input);
    EXPECT_EQ(result.exitCode, 2);
    const std::vector<std::string> out = splitLines(result.out);
    ASSERT_EQ(out.size(), 3U) << result.out;
    EXPECT_EQ(out[2].rfind("stone/tears\t", 0), 0U);
    const std::vector<std::string> err = splitLines(result.err);
    // Two errors for long lines, the summary and the closing count.
    ASSERT_EQ(err.size(), 4U) << result.err;
    const std::string where = fromFile ? "boards.txt" : "standard input";
    EXPECT_EQ(
        err[0].rfind(
            "grilex: " + where + ":2: the line is 5000000 bytes long; no board is longer than ", 0),
        0U)
        << err[0];
    EXPECT_EQ(err[1].rfind("grilex: " + where + ":4: the line is 100000 bytes long", 0), 0U);
    EXPECT_EQ(err[3], "grilex: 2 lines were not a board (see above)");
  }
}

TEST_F(BatchTest, AnOutputThatFailsEndsTheRunBeforeTheInputEnds) {
  // Standard input stays open: the run must notice the failed write by
  // itself, not when the input ends.
  grilex_test::Process run(
      "/bin/sh",
      {"-c", std::string(kGrilex) + " batch -d words.txt -j 2 >/dev/full 2>err.txt; "
                                    "echo \"status $?\""},
      dir.path());
  std::string boards;
  // More than one board is sent so that there are results to write while the input is still open.
  for (int i = 0; i < 200; ++i) boards += "rest/sale/tone/lira\n";
  run.Write(boards);
  // The shell prints the status on its own standard output, which is not redirected to /dev/full.
  // This wait has to come before Finish, or the test would no longer show that the run ended by
  // itself.
  EXPECT_TRUE(run.WaitForOutput("status 1\n", 60));
  const ProcessResult result = run.Finish();
  // The program's errors went to this file, and the exact match also rules out a summary.
  EXPECT_EQ(dir.Read("err.txt"), "grilex: cannot write standard output\n");
}

TEST_F(BatchTest, SizeAndQuApplyToEveryLine) {
  // Six letters are no square, so both lines depend on --size. With --qu the q becomes the cell
  // "qu", and that two-letter cell makes batch write the second board with spaces.
  const ProcessResult result = grilex(
      dir, {"batch", "-d", "words.txt", "--size", "2x3", "--qu", "-m", "1"}, "abcdef\nqaaaaa\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> out = splitLines(result.out);
  ASSERT_EQ(out.size(), 2U);
  EXPECT_EQ(out[0].rfind("abc/def\t", 0), 0U) << out[0];
  EXPECT_EQ(out[1].rfind("qu a a / a a a\t", 0), 0U) << out[1];
}

// Real address-space limits: left out of the sanitizer and valgrind runs.
class BatchMemoryLimitTest : public BatchTest {};

// Compares a run under a tight address-space limit with an unlimited one. Which of two outcomes
// occurs depends on the machine, so both are accepted.
TEST_F(BatchMemoryLimitTest, ThreadsThatCannotStartLeaveTheRestToThoseThatDid) {
  std::string input;
  for (const std::string& board : mixedBoards(300)) input += board + '\n';
  dir.Write("boards.txt", input);
  const ProcessResult unlimited =
      grilex(dir, {"batch", "boards.txt", "-d", "words.txt", "-j", "2"});
  ASSERT_EQ(unlimited.exitCode, 0) << unlimited.err;
  // 64 thread stacks do not fit in 200 MB of address space.
  const ProcessResult limited = RunProgram(
      "prlimit",
      {"--as=209715200", "--", kGrilex, "batch", "boards.txt", "-d", "words.txt", "-j", "64"},
      dir.path(), std::nullopt);
  // Running short of memory may end the run with an error but not with a signal.
  EXPECT_EQ(limited.signal, 0);
  // If the run succeeds, fewer threads must still give the complete output in order, and the
  // summary may not claim all 64. Otherwise the only message allowed is the one about memory.
  if (limited.exitCode == 0) {
    EXPECT_EQ(limited.out, unlimited.out);
    EXPECT_EQ(limited.err.find(" on 64 threads"), std::string::npos) << limited.err;
  } else {
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_EQ(limited.err, "grilex: out of memory\n");
  }
}

// Inherits the directory and words.txt, and gives the tests of random a suite name of their own.
class RandomTest : public BatchTest {};

TEST_F(RandomTest, ASeedGivesTheSameBoardsEveryRun) {
  const std::vector<std::string> args = {"random", "-d",      "words.txt", "--seed",
                                         "42",     "--count", "50"};
  const ProcessResult first = grilex(dir, args);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(grilex(dir, args).out, first.out);
  const std::vector<std::string> boards = splitLines(first.out);
  ASSERT_EQ(boards.size(), 50U);
  // A set drops duplicates, so a size of 50 means that no board was drawn twice.
  EXPECT_EQ(std::set<std::string>(boards.begin(), boards.end()).size(), 50U);

  std::vector<std::string> otherArgs = args;
  // Index 4 is the value after --seed, so the order of args matters here.
  otherArgs[4] = "43";
  EXPECT_NE(grilex(dir, otherArgs).out, first.out);
  // Two runs without a seed must differ from each other as well as from seed 42, which rules out a
  // fixed default seed.
  const ProcessResult unseeded = grilex(dir, {"random", "-d", "words.txt", "--count", "50"});
  EXPECT_NE(unseeded.out, first.out);
  EXPECT_NE(grilex(dir, {"random", "-d", "words.txt", "--count", "50"}).out, unseeded.out);
}

TEST_F(RandomTest, BoardsOfASeedNeverChange) {
  // Boards people have shared by their seed must stay the same in later
  // versions and on other machines.
  dir.Write("few.txt", "tea eat ate tee\n");
  // The words hold only t, e and a, so the boards do too. A change in the generator, in the order
  // of draws or in how letters are weighted shows up as a different text below.
  const ProcessResult result =
      grilex(dir, {"random", "-d", "few.txt", "--seed", "2024", "--count", "3", "--size", "2x3"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "tte/tea\naea/eee\neee/eee\n");
}

TEST_F(RandomTest, ShapesAndLettersComeFromTheOptionsAndTheDictionary) {
  dir.Write("abc.txt", "abba cab baa\n");
  for (const char* size : {"1x1", "3x5", "8x8", "4x4"}) {
    const ProcessResult result =
        grilex(dir, {"random", "-d", "abc.txt", "--size", size, "--count", "20", "--seed", "5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> boards = splitLines(result.out);
    ASSERT_EQ(boards.size(), 20U);
    std::set<char> letters;
    for (const std::string& text : boards) {
      // Reading the board back with parseNotation checks the size from the printed text itself.
      const grilex::Board board = parseNotation(text);
      EXPECT_EQ(std::to_string(board.Rows()) + "x" + std::to_string(board.Cols()), size);
      for (const std::string& cell : board.Cells()) letters.insert(cell.begin(), cell.end());
      // Every cell drawn holds a letter: random draws no holes.
      EXPECT_EQ(board.BlockedCells(), 0U) << text;
    }
    // The letter c is not required, because it is only a tenth of the letters and the 1x1 run
    // draws just 20 cells.
    EXPECT_TRUE(letters.count('a') == 1 && letters.count('b') == 1) << size;
    EXPECT_LE(letters.size(), 3U);
  }
  // a holds 5 of the 10 letters of the words, b 4 and c 1.
  const ProcessResult many =
      grilex(dir, {"random", "-d", "abc.txt", "--size", "8x8", "--count", "100", "--seed", "1"});
  std::size_t counts[3] = {};
  // Slashes and line feeds in the output are passed over, so only cells are counted.
  for (const char c : many.out) {
    if (c >= 'a' && c <= 'c') ++counts[c - 'a'];
  }
  // 100 boards of 64 cells make 6400 letters. The fixed seed keeps the shares the same from run to
  // run, and the margin of 0.03 allows for chance in the draw.
  EXPECT_NEAR(static_cast<double>(counts[0]) / 6400, 0.5, 0.03);
  EXPECT_NEAR(static_cast<double>(counts[1]) / 6400, 0.4, 0.03);
  EXPECT_NEAR(static_cast<double>(counts[2]) / 6400, 0.1, 0.03);
  EXPECT_EQ(grilex(dir, {"random", "-d", "abc.txt", "--count", "0"}).out, "");
}

TEST_F(RandomTest, MinWordsHoldsForEveryBoardAndFeedsBatch) {
  const ProcessResult boards = grilex(
      dir, {"random", "-d", "words.txt", "--seed", "8", "--count", "30", "--min-words", "60"});
  ASSERT_EQ(boards.exitCode, 0) << boards.err;
  // The output of random goes to batch unchanged, which also shows that every line it prints is a
  // valid board.
  const ProcessResult solved = grilex(dir, {"batch", "-d", "words.txt"}, boards.out);
  ASSERT_EQ(solved.exitCode, 0) << solved.err;
  const std::vector<std::string> lines = splitLines(solved.out);
  ASSERT_EQ(lines.size(), 30U);
  const std::vector<std::string> drawn = splitLines(boards.out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string board;
    int count = 0;
    // The board is read up to the tab rather than with >>, which would stop at a space inside a
    // spaced board. The count then ends at the next tab.
    std::getline(fields, board, '\t');
    fields >> count;
    EXPECT_EQ(board, drawn[i]);
    EXPECT_GE(count, 60) << lines[i];
  }
  // The minimum counts words of at least --min-length letters.
  const ProcessResult longWords = grilex(dir, {"random", "-d", "words.txt", "--seed", "8",
                                               "--count", "5", "--min-words", "10", "-m", "6"});
  ASSERT_EQ(longWords.exitCode, 0) << longWords.err;
  // The same -m 6 has to be given here, or batch would also count shorter words and the check
  // would prove less.
  const ProcessResult longSolved =
      grilex(dir, {"batch", "-d", "words.txt", "-m", "6"}, longWords.out);
  for (const std::string& line : splitLines(longSolved.out)) {
    // Conversion starts after the first tab and stops at the second, so "ab/cd\t12\t30" gives 12.
    EXPECT_GE(std::stoi(line.substr(line.find('\t') + 1)), 10) << line;
  }
}

TEST_F(RandomTest, Errors) {
  dir.Write("one.txt", "zzzzzz\n");
  // This file can be read but holds no word, which is a different error from a missing file.
  dir.Write("none.txt", "\n");
  // The seed 18446744073709551616 is 2 to the 64th, one more than 64 unsigned bits can hold. The
  // last case joins a bad seed with a missing dictionary and expects the seed error, so options
  // have to be checked before the dictionary is read.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errStart;
  } cases[] = {
      {{"random", "-d", "none.txt"}, 1, "grilex: dictionary none.txt holds no words"},
      {{"random", "-d", "one.txt", "--min-words", "2"},
       1,
       "grilex: no board can have 2 words: one.txt holds 1 word"},
      {{"random", "-d", "missing.txt"}, 1, "grilex: cannot read dictionary missing.txt"},
      {{"random", "-d", "words.txt", "--size", "9x9"}, 2, "grilex: --size 9x9"},
      {{"random", "-d", "words.txt", "--count", "-1"}, 2, "grilex: "},
      {{"random", "-d", "words.txt", "--seed", "x"}, 2, "grilex: --seed x: expected a whole"},
      {{"random", "-d", "words.txt", "--seed", "-1"}, 2, "grilex: --seed -1: expected a whole"},
      {{"random", "-d", "words.txt", "--seed", "18446744073709551616"}, 2, "grilex: --seed 1844"},
      {{"random", "-d", "missing.txt", "--seed", "1x"}, 2, "grilex: --seed 1x: expected a whole"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = grilex(dir, c.args);
    // The third argument, the dictionary name, is printed to help tell the cases apart, so each
    // case needs at least three.
    EXPECT_EQ(result.exitCode, c.status) << c.args[2] << " " << result.err;
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0U) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
