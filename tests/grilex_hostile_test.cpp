// grilex given what no person means to give it: endless or unreadable
// input, tokens longer than any cell or word, boards longer than any board,
// links to nowhere. Each ends with one line and its status, in bounded time
// and memory. Also the round trip of the board notation and the last line of
// defence of RunCommand against any exception.
//
// The memory-limited cases are in MemoryLimitTest, which the sanitizer run
// leaves out (see tools/asan-test.sh).
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "grilex_cli.h"
#include "support/basic_solver_texts.h"
#include "support/process.h"

namespace {

using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;
using Json = nlohmann::json;

// GRILEX_PROGRAM must expand to a string. The runs take place in temporary folders, so the path it
// gives has to hold from there too.
const char* const kGrilex = GRILEX_PROGRAM;
using grilex_test::kTenWords;
// Sixteen letters with no separators, read as 4x4 cells of one letter each. Without spaces or
// quotes in it, the text can be pasted into a shell script unquoted.
const char* const kBuiltIn = "auconlniosaemaie";

// `script` run by sh in `dir` with grilex as $0.
ProcessResult shell(const TempDir& dir, const std::string& script,
                    const std::string& input = std::string()) {
  // sh takes the first argument after the -c script as $0, so a script writes "$0" and the path of
  // the program needs no escaping of its own.
  return RunProgram("/bin/sh", {"-c", script, kGrilex}, dir.path(), input);
}

// The cases fill this by position, so the order of the fields matters. An empty message demands
// that nothing at all is written to standard error; standard output is not compared.
struct Case {
  const char* name;
  std::string script;  // for sh, grilex as $0
  std::string input;
  int status;
  std::string message;  // the whole of standard error
};

// Uses EXPECT rather than ASSERT, so one failing case does not hide the cases after it.
void runCases(const TempDir& dir, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const ProcessResult result = shell(dir, c.script, c.input);
    // With exec the shell becomes grilex, so a crash shows here as a signal. In a pipeline the
    // shell lives on and reports a crash of the last command as an exit code above 128, which the
    // next check catches.
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.exitCode, c.status) << c.name << ": " << result.err;
    EXPECT_EQ(result.err, c.message) << c.name;
  }
}

std::string letters(std::size_t count, char letter = 'a') {
  // Parentheses are needed: with braces the two values would be taken as a list of characters, not
  // as a count and a letter.
  std::string text(count, letter);
  return text;
}

// What an error message shows of a token of NUL bytes, in its quotes.
std::string shownZeros() {
  // The limit of 60 counts bytes of the token, not characters printed: each NUL takes four
  // characters here, so 240 stand between the quotes. Callers add the note on the length
  // themselves.
  std::string shown;
  for (int i = 0; i < 60; ++i) shown += "\\x00";
  return "\"" + shown + "\"";
}

// What an error message shows of a long token of `letter`s, read in part.
std::string shownLong(char letter = 'a') {
  return "\"" + letters(60, letter) + "\"... (more than 4096 bytes)";
}

TEST(GrilexHostileTest, BoardsAndTypedInput) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  // The prompt goes to standard error, so it is part of each expected message. Its rows count from
  // 0, while the errors for a board argument count rows and columns from 1. The newline that
  // follows it in the cases closes the unanswered prompt line, so that the error starts on its own
  // line.
  const std::string prompt = "Enter Board\n-----------\nRow 0: ";
  // Status 2 goes with input that was read and refused, status 1 with a source that cannot be
  // read. In the case of 64 cells, %.0s consumes each number from seq and prints nothing, so
  // printf repeats its format 64 times: 64 times 17 bytes is 1088, well within 5120. In the raw
  // strings the opening quote of the board is closed by the "\"" added after the letters.
  const std::vector<Case> cases = {
      {"a board argument of 100 KB", "exec \"$0\" " + letters(100000), "", 2,
       "grilex: the board is 100000 bytes long; no board of 64 cells is longer than 5120\n"},
      {"64 cells of 16 letters",
       "exec \"$0\" --format list \"$(printf 'abcdefghijklmnop %.0s' $(seq 64))\" >/dev/null", "",
       0, ""},
      {"a cell of 17 letters", R"(exec "$0" "a b c )" + letters(17, 'd') + "\"", "", 2,
       "grilex: board cell 4 (row 2, column 2): \"" + letters(17, 'd') +
           "\" is longer than a cell can be (16 letters)\n"},
      {"a cell of 500 letters", R"(exec "$0" "a b c )" + letters(500, 'd') + "\"", "", 2,
       "grilex: board cell 4 (row 2, column 2): \"" + letters(60, 'd') +
           "\"... (500 bytes) is longer than a cell can be (16 letters)\n"},
      {"-i from /dev/zero", "exec \"$0\" -i </dev/zero", "", 2,
       prompt + "\ngrilex: standard input:1: Row 0 is longer than any row can be (5120 bytes)\n"},
      {"-i with a cell longer than any", "exec \"$0\" -i", "a u c o\nn l " + letters(40) + " i\n",
       2,
       prompt + "Row 1: \ngrilex: standard input:2: Row 1, cell 3: \"" + letters(40) +
           "\" is longer than a cell can be (16 letters)\n"},
      {"-i from a folder", "exec \"$0\" -i </", "", 1,
       prompt + "\ngrilex: cannot read standard input: Is a directory\n"},
      {"check -i from a folder", "exec \"$0\" check -i </", "", 1,
       prompt + "\ngrilex: cannot read standard input: Is a directory\n"},
  };
  runCases(dir, cases);
}

TEST(GrilexHostileTest, ClaimsOnStandardInput) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  std::string manyClaims;
  for (std::size_t i = 0; i <= grilex_cli::MAX_CLAIMS; ++i) manyClaims += "sal\n";
  const std::vector<Case> cases = {
      {"claims from /dev/zero", "exec \"$0\" check " + std::string(kBuiltIn) + " </dev/zero", "", 2,
       "grilex: standard input:1: word 1, " + shownZeros() +
           "... (more than 4096 bytes), is longer than any word a board can hold (1024 letters)\n"},
      {"a claim longer than any word", "exec \"$0\" check " + std::string(kBuiltIn),
       "sal\nmoa\n\nsalon " + letters(1025, 'b') + "\n", 2,
       "grilex: standard input:4: word 4, \"" + letters(60, 'b') + "\"... (1025 bytes)" +
           ", is longer than any word a board can hold (1024 letters)\n"},
      // Read and judged: it does not count, which is status 1.
      {"a claim as long as any word can be",
       "exec \"$0\" check " + std::string(kBuiltIn) + " >/dev/null",
       "sal " + letters(1024, 'b') + "\n", 1, ""},
      {"claims from a folder", "exec \"$0\" check " + std::string(kBuiltIn) + " </", "", 1,
       "grilex: cannot read standard input: Is a directory\n"},
      {"more claims than any board has words", "exec \"$0\" check " + std::string(kBuiltIn),
       manyClaims, 2, "grilex: standard input:100001: more than 100000 words to check\n"},
  };
  runCases(dir, cases);
}

// One claim of 100 KB among a thousand short ones: the column of words is
// padded to 32 characters at most, so the report stays a few bytes a word.
TEST(GrilexHostileTest, CheckColumnDoesNotGrowWithTheLongestClaim) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  std::vector<std::string> args = {"check", kBuiltIn, "sal", letters(100000, 'x')};
  for (int i = 0; i < 1000; ++i) args.emplace_back("moa");
  const ProcessResult result = RunProgram(kGrilex, args, dir.path(), std::string());
  // Status 1: the long claim does not count.
  ASSERT_EQ(result.exitCode, 1) << result.err;
  // The lines are checked one by one, in the order of the arguments. The sal row has 3 letters and
  // 31 spaces: 34 is the 32 of the column plus a gap of two.
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);
  const std::string header =
      "Dictionary: dictionary.txt (dictionary.txt in this folder; -d to choose another)";
  EXPECT_EQ(line, header);
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  std::getline(lines, line);
  EXPECT_EQ(line, "sal" + std::string(31, ' ') + "1 point");
  std::getline(lines, line);
  EXPECT_EQ(line, letters(100000, 'x') + "  0 points, not in the dictionary");
  std::getline(lines, line);
  EXPECT_EQ(line, "moa" + std::string(31, ' ') + "1 point");
  // A row such as that of sal takes 3 + 31 + 7 characters and a newline, 42 bytes, so 64 for each
  // of the 1002 claims leaves room for the header and the total. Padding every row to the longest
  // claim would take about 100 MB instead.
  EXPECT_LT(result.out.size(), std::size_t{100000 + 1002 * 64});
  // A claim of exactly the cap pads to itself; one over it pads nothing.
  const std::string wide = letters(32, 'y');
  EXPECT_EQ(RunProgram(kGrilex, {"check", kBuiltIn, wide, "sal"}, dir.path(), std::string()).out,
            header + "\n\n" + wide + "  0 points, not in the dictionary\nsal" +
                std::string(31, ' ') + "1 point\n\n1 of 2 words counted, 1 point\n");
  // If the 33 letters widened the column, sal would be followed by 32 spaces. The 31 expected here
  // show that the cap holds, and the long word still gets its gap of two.
  EXPECT_EQ(
      RunProgram(kGrilex, {"check", kBuiltIn, wide + "y", "sal"}, dir.path(), std::string()).out,
      header + "\n\n" + wide + "y  0 points, not in the dictionary\nsal" + std::string(31, ' ') +
          "1 point\n\n1 of 2 words counted, 1 point\n");
}

TEST(GrilexHostileTest, DictionariesThatCannotBeRead) {
  const TempDir dir;
  dir.Write("long.txt", "sal\n" + letters(2000) + "\nmoa\n");
  dir.Write("mixed.txt", "sal caf\xc3\xa9 o'clock " + letters(1025, 'b') + "\nMOA\n");
  dir.Write("longest.txt", "sal " + letters(1024, 'b') + "\n");
  // The 1024 follows from the board limits: 64 cells of at most 16 letters each. longest.txt holds
  // a word of exactly that length, which must pass without a message.
  const std::string longer = "longer than any word a board can hold (1024 letters)";
  // /proc/self/mem can be opened, but reading at its start fails because nothing is mapped at
  // address 0, so the error comes from the read and not from the open. --lenient forgives bad
  // words only, so it changes nothing there.
  const std::vector<Case> cases = {
      {"/proc/self/mem", "exec \"$0\" -d /proc/self/mem abcd", "", 1,
       "grilex: cannot read dictionary /proc/self/mem: Input/output error\n"},
      {"/proc/self/mem, lenient", "exec \"$0\" --lenient -d /proc/self/mem abcd", "", 1,
       "grilex: cannot read dictionary /proc/self/mem: Input/output error\n"},
      {"a folder on standard input", "exec \"$0\" -d /dev/stdin abcd </", "", 1,
       "grilex: cannot read dictionary /dev/stdin: it is a folder\n"},
      {"a word longer than any board can hold", "exec \"$0\" -d long.txt abcd", "", 1,
       "grilex: long.txt:2: \"" + letters(60) + "\"... (2000 bytes) is " + longer + "\n"},
      {"the same, lenient",
       "exec \"$0\" --lenient -d long.txt --format list " + std::string(kBuiltIn), "", 0,
       "grilex: skipped 1 word of long.txt " + longer + "\n"},
      {"both kinds of skipped word", "exec \"$0\" --lenient -d mixed.txt abcd >/dev/null", "", 0,
       "grilex: skipped 2 words of mixed.txt: 1 with characters that are not letters, 1 " + longer +
           "\n"},
      {"the longest word a board can hold", "exec \"$0\" -d longest.txt abcd >/dev/null", "", 0,
       ""},
  };
  runCases(dir, cases);
  // A Case does not look at standard output, so the lenient run is repeated here to see its words.
  // They come out sorted: moa is first, though the file has sal first.
  const ProcessResult lenient =
      RunProgram(kGrilex, {"--lenient", "-d", "long.txt", "--format", "list", kBuiltIn}, dir.path(),
                 std::string());
  EXPECT_EQ(lenient.out, "moa\nsal\n");
}

// A dictionary.txt that cannot be followed is named, never passed over for
// the shipped list.
TEST(GrilexHostileTest, DictionaryThatIsABrokenLink) {
  namespace fs = std::filesystem;
  const TempDir dir;
  // The two links point at each other, so following either one never reaches a file. The targets
  // are relative and are resolved from the folder that holds the link.
  fs::create_symlink("loop.txt", dir.File("dictionary.txt"));
  fs::create_symlink("dictionary.txt", dir.File("loop.txt"));
  ProcessResult result = RunProgram(kGrilex, {kBuiltIn}, dir.path(), std::string());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "grilex: cannot read dictionary dictionary.txt: Too many levels of symbolic links\n");
  // remove deletes the link itself without following it, so it works on a loop. The name has to be
  // free before create_symlink can use it again.
  fs::remove(dir.File("dictionary.txt"));
  fs::create_symlink("nowhere.txt", dir.File("dictionary.txt"));
  result = RunProgram(kGrilex, {kBuiltIn}, dir.path(), std::string());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  const std::string dangling =
      "cannot read dictionary dictionary.txt: it is a symbolic link to nowhere.txt, which does "
      "not exist\n";
  EXPECT_EQ(result.err, "grilex: " + dangling);
  // Naming the file with -d must give the same message as finding it by default.
  result = RunProgram(kGrilex, {"-d", "dictionary.txt", kBuiltIn}, dir.path(), std::string());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "grilex: " + dangling);
}

// Every board that grilex writes, batch reads back as the same board: the
// notation of each line, fed to batch again with the same options, gives the
// same line.
TEST(GrilexHostileTest, PrintedBoardsReadBack) {
  const TempDir dir;
  // quit and aie give boards with a qu cell or an aie cell words to find, so the counts compared
  // below are not all zero. kTenWords has to end in a separator, or quit would run into its last
  // word.
  dir.Write("dictionary.txt", std::string(kTenWords) + "quit aie\n");
  // The status of a pipeline is that of its last command, so this judges whether batch accepts the
  // board. The fixed seed keeps the board the same from run to run.
  const ProcessResult random =
      shell(dir, R"("$0" random --size 1x1 --qu --seed 314 | "$0" batch --size 1x1)");
  EXPECT_EQ(random.exitCode, 0) << random.err;
  struct Board {
    std::vector<std::string> options;
    std::string text;
    std::string notation;
  };
  // A row of one-letter cells is written without separators, so t,h,e becomes the. One longer cell
  // makes the whole board spaced, as in qu a / t e. A lone long cell keeps a trailing comma,
  // because a bare qu would read as the two cells q and u. Under --qu a q is written as qu, and
  // that must stay qu when read again.
  const Board boards[] = {
      {{"--size", "1x1"}, "qu,", "qu,"},
      {{"--size", "1x1"}, " aie ", "aie,"},
      {{"--size", "1x1", "--qu"}, "q,", "qu,"},
      {{"--size", "1x1"}, ".", "."},
      {{"--size", "1x3"}, "th e r", "th e r"},
      {{"--size", "1x3"}, "t,h,e", "the"},
      {{"--qu"}, "q a/t e", "qu a / t e"},
      {{}, "QU I T/. e a/a b c", "qu i t / . e a / a b c"},
      {{}, "a.b.", "a./b."},
      {{"--size", "3x1"}, "abc", "a/b/c"},
  };
  for (const Board& board : boards) {
    std::vector<std::string> args = {"batch", "--format", "json"};
    args.insert(args.end(), board.options.begin(), board.options.end());
    const ProcessResult first = RunProgram(kGrilex, args, dir.path(), board.text + "\n");
    ASSERT_EQ(first.exitCode, 0) << board.text << ": " << first.err;
    // Index 2 is the value after --format. Overwriting it leaves the options of the board as they
    // are, so the three runs differ only in format and input.
    args[2] = "text";
    const ProcessResult line = RunProgram(kGrilex, args, dir.path(), board.text + "\n");
    // The notation is the text before the first tab. Were there no tab, find would give npos and
    // the whole output would be taken, newline included, and the comparison would fail.
    const std::string notation = line.out.substr(0, line.out.find('\t'));
    EXPECT_EQ(notation, board.notation) << board.text;
    args[2] = "json";
    const ProcessResult again = RunProgram(kGrilex, args, dir.path(), notation + "\n");
    // Must be an ASSERT: the output of a failed run need not be JSON, and Json::parse throws on
    // text it cannot read.
    ASSERT_EQ(again.exitCode, 0) << notation << ": " << again.err;
    EXPECT_EQ(Json::parse(again.out)["board"], Json::parse(first.out)["board"]) << board.text;
    EXPECT_EQ(Json::parse(again.out)["count"], Json::parse(first.out)["count"]) << board.text;
  }
}

// Whatever exception ends a command, RunCommand writes one line and returns
// its status; none reaches std::terminate.
TEST(GrilexRunCommandTest, EveryExceptionEndsInOneLine) {
  struct Thrown {
    std::function<void()> body;
    int status;
    std::string line;
  };
  // A CliError brings its own status; the other exceptions give 1. system_error builds its text
  // from "thread" and the message for EAGAIN. A newline inside a message is shown as \x0a, which
  // keeps the report to one line. The thrown int has no what() and needs a catch-all. The empty
  // body shows that success returns 0 and writes nothing.
  const Thrown cases[] = {
      {[] {
         throw grilex_cli::CliError{2, "bad board"};
       },
       2, "grilex: bad board\n"},
      {[] { throw std::bad_alloc(); }, 1, "grilex: out of memory\n"},
      {[] { throw std::system_error(EAGAIN, std::generic_category(), "thread"); }, 1,
       "grilex: thread: Resource temporarily unavailable\n"},
      {[] { throw std::length_error("basic_string::_M_create"); }, 1,
       "grilex: basic_string::_M_create\n"},
      {[] { throw std::runtime_error("two\nlines"); }, 1, "grilex: two\\x0alines\n"},
      {[] { throw 7; }, 1, "grilex: the run failed for a reason it cannot name\n"},
      {[] {}, 0, ""},
  };
  for (const Thrown& c : cases) {
    CLI::App app("test", "grilex");
    std::string name = "grilex";
    // Built like the argv of main: writable characters and a null pointer at the end. With no
    // arguments after the name there is nothing to refuse in parsing, so the body gets its turn.
    char* argv[] = {name.data(), nullptr};
    std::ostringstream err;
    std::streambuf* const old = std::cerr.rdbuf(err.rdbuf());
    const int status = grilex_cli::RunCommand(app, 1, argv, c.body);
    // std::cerr must have its own buffer back before err is destroyed at the end of this pass, or
    // later writes would go to a dead buffer.
    std::cerr.rdbuf(old);
    EXPECT_EQ(status, c.status) << c.line;
    EXPECT_EQ(err.str(), c.line);
  }
}

TEST(GrilexParseBoardTest, HugeTextIsRefusedWholeAndCellsByTheirPlace) {
  grilex_cli::BoardOptions options;
  // Linux does not accept a single argument this long, so ParseBoard is called directly instead of
  // through the program.
  const std::string huge = letters(40'000'000);
  try {
    grilex_cli::ParseBoard(huge, options);
    // Reached only if ParseBoard returns; without it, a text wrongly accepted would pass the test
    // in silence.
    ADD_FAILURE() << "a text of 40 MB was read as a board";
  } catch (const grilex_cli::CliError& error) {
    EXPECT_EQ(error.status, grilex_cli::STATUS_USAGE);
    // The message has neither the "grilex: " in front nor a newline at the end; RunCommand adds
    // both. It speaks of bytes, not cells, so the length is judged before the text is split.
    EXPECT_EQ(error.message,
              "the board is 40000000 bytes long; no board of 64 cells is longer than 5120");
  }
  // The longest text that may be a board is read, and found wrong only by
  // its cells.
  try {
    // Without separators each letter is a cell, which makes 5120 cells. That lies between 71 x 71
    // = 5041 and 72 x 72 = 5184, so no square fits.
    grilex_cli::ParseBoard(letters(grilex_cli::MAX_BOARD_TEXT), options);
    ADD_FAILURE() << "5120 cells were read as a board";
  } catch (const grilex_cli::CliError& error) {
    EXPECT_EQ(error.message,
              "the board has 5120 cells, which is not a square: give --size "
              "ROWSxCOLUMNS or separate the rows with /");
  }
}

// Endless input under a memory limit far below what keeping it would take:
// each run ends by itself with its one line.
TEST(MemoryLimitTest, GrilexEndlessInputs) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  // ulimit -v counts in units of 1024 bytes, so this is 64 MiB of address space, less than the
  // 100,000,000 bytes fed in below. It binds the shell and all it starts, and && keeps grilex from
  // running if the limit cannot be set.
  const std::string limit = "ulimit -v 65536 && ";
  const std::string longer = "longer than any word a board can hold (1024 letters)";
  // Input without a separator is one single word, hence "1 word" for 100 MB. A NUL word is both
  // too long and not made of letters, and is reported as the latter; tr turns the bytes into
  // letters to reach the message on length. The whole pipeline shares one standard error, so head
  // and tr are silenced: when grilex stops early, their complaints about the closed pipe would
  // spoil the exact comparison.
  const std::vector<Case> cases = {
      {"/dev/zero as the dictionary", limit + "exec \"$0\" -d /dev/zero abcd", "", 1,
       "grilex: /dev/zero:1: " + shownZeros() +
           "... (more than 4096 bytes) holds '\\x00', which is not a letter (--lenient skips such "
           "words)\n"},
      {"100 MB of NUL as a lenient dictionary",
       limit + "head -c 100000000 /dev/zero | \"$0\" --lenient -d /dev/stdin abcd >/dev/null", "",
       0, "grilex: skipped 1 word of /dev/stdin with characters that are not letters\n"},
      {"a word of 100 MB as a lenient dictionary",
       limit + "head -c 100000000 /dev/zero 2>/dev/null | tr '\\0' a 2>/dev/null | \"$0\" "
               "--lenient -d /dev/stdin abcd "
               ">/dev/null",
       "", 0, "grilex: skipped 1 word of /dev/stdin " + longer + "\n"},
      {"a claim of 100 MB",
       limit +
           R"(head -c 100000000 /dev/zero 2>/dev/null | tr '\0' a 2>/dev/null | "$0" check abcd)",
       "", 2, "grilex: standard input:1: word 1, " + shownLong() + ", is " + longer + "\n"},
  };
  runCases(dir, cases);
}

}  // namespace
