// Runs the built grilex in fresh folders as a person would: every output
// format, board notations and sizes 2 x 2 to 8 x 8, multi-letter and empty
// cells, the dictionary it picks, check, and every error with its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grilex/Dictionary.h"
#include "support/basic_solver_texts.h"
#include "support/process.h"
#include "support/reference_search.h"

namespace {

using grilex_test::ProcessResult;
using grilex_test::ReferenceSearch;
using grilex_test::ReferenceWord;
using grilex_test::RunProgram;
using grilex_test::TempDir;
using Json = nlohmann::json;

// The three macros must be defined when this file is compiled: the program under test, the solver
// it is compared with, and the word list as text.
const char* const kGrilex = GRILEX_PROGRAM;
const char* const kBasicSolver = GRILEX_BASIC_SOLVER;
const char* const kWordsFile = GRILEX_WORDS_FILE;
using grilex_test::kTenWords;
// The same 4 x 4 board twice: as an argument, and as the text report prints it. The second form
// also serves as typed input for -i.
const char* const kBuiltIn = "auconlniosaemaie";
const char* const kBuiltInRows = "a u c o\nn l n i\no s a e\nm a i e\n";
// The header of the text reports of solve and check that dictionary.txt gives.
const std::string kHere =
    "Dictionary: dictionary.txt (dictionary.txt in this folder; -d to choose another)\n\n";

// Opened in binary so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts line ends, so a last line without one is not counted. A result of 1 for a JSON report
// means that it is on one line and that the line is ended.
int lineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// grilex in `dir` with `args`; stdin is `input`, or empty.
ProcessResult grilex(const TempDir& dir, const std::vector<std::string>& args,
                     const std::optional<std::string>& input = std::string()) {
  // The folder of the test is the working folder, which is where dictionary.txt is looked for and
  // what relative names after -d refer to.
  return RunProgram(kGrilex, args, dir.path(), input);
}

// A successful run: status 0, nothing on standard error.
std::string solved(const TempDir& dir, const std::vector<std::string>& args,
                   const std::optional<std::string>& input = std::string()) {
  // EXPECT is used because the ASSERT macros return without a value and do not compile in a
  // function that returns a string. After a failure the caller still gets the output and compares
  // it.
  const ProcessResult result = grilex(dir, args, input);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return result.out;
}

TEST(GrilexCliTest, TextReportGroupsByLengthWithPoints) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  EXPECT_EQ(solved(dir, {kBuiltIn}), kHere + kBuiltInRows +
                                         "\n5 letters\n  salon  2\n"
                                         "\n3 letters\n  moa    1\n  sal    1\n"
                                         "\n3 words, 4 points\n");
  // In the order found there are no groups by length. The order follows the cell a word starts
  // from, row by row: a at (0, 0), lo at (1, 1), sal and salon at (2, 1), ai at (2, 2), moa at (3,
  // 0). Words of one or two letters are listed with 0 points, so the total stays 4.
  EXPECT_EQ(solved(dir, {"solve", kBuiltIn, "-m", "1", "--sort", "found"}),
            kHere + kBuiltInRows +
                "\n  a      0\n  lo     0\n  sal    1\n  salon  2\n  ai     0\n  moa    1\n"
                "\n6 words, 4 points\n");
  EXPECT_EQ(solved(dir, {kBuiltIn, "-m", "5"}),
            kHere + kBuiltInRows + "\n5 letters\n  salon  2\n\n1 word, 2 points\n");
  // Finding nothing is a success too: solved asks for status 0 and a report with no groups.
  EXPECT_EQ(solved(dir, {kBuiltIn, "-m", "6"}), kHere + kBuiltInRows + "\n0 words, 0 points\n");
}

TEST(GrilexCliTest, SortOrders) {
  const TempDir dir;
  // Nine words, of which coalman is not on the board and so is in none of the lists expected
  // below.
  dir.Write("dictionary.txt", "mosaic consol sal salon moa aula aulas coalman inocula");
  struct Case {
    const char* sort;
    const char* list;
  };
  // In the order found, mosaic comes before moa. Both start with the m at (3, 0) and the o at (2,
  // 0), but mosaic goes on to the s at (2, 1), which lies a row above the a at (3, 1) that moa
  // needs.
  const Case cases[] = {
      {"alpha", "aula aulas consol inocula moa mosaic sal salon "},
      {"length", "inocula consol mosaic aulas salon aula moa sal "},
      {"points", "inocula consol mosaic aulas salon aula moa sal "},
      {"found", "aula aulas consol inocula sal salon mosaic moa "},
  };
  for (const Case& c : cases) {
    const std::string out = solved(dir, {kBuiltIn, "--format", "list", "--sort", c.sort});
    std::string words = out;
    // Every line ends with a line end, the last one too, so each expected list ends with a space.
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_EQ(words, c.list) << c.sort;
  }
  // Points tie for 3 and 4 letters; within a tie the order is alphabetical.
  dir.Write("dictionary.txt", "sal aula moa");
  EXPECT_EQ(solved(dir, {kBuiltIn, "--format", "list", "--sort", "points"}), "aula\nmoa\nsal\n");
}

// With a minimum of 1, plain and detail are the reports of Basic_Grilex_Solver
// byte for byte, and list is its found-words file.
TEST(GrilexCliTest, NumberedReportsMatchTheBasicSolver) {
  for (const bool fullList : {false, true}) {
    SCOPED_TRACE(fullList ? "shipped list" : "ten words");
    const TempDir dir;
    dir.Write("dictionary.txt", fullList ? readFile(kWordsFile) : std::string(kTenWords));
    for (const char* answer : {"n\n", "y\n"}) {
      // Runs in the same folder, so both programs read the same dictionary.txt. The answer on
      // standard input selects the report: n for the one plain must match, y for detail.
      const ProcessResult basic = RunProgram(kBasicSolver, {}, dir.path(), std::string(answer));
      ASSERT_EQ(basic.exitCode, 0) << basic.err;
      const std::string report = *dir.Read("solve_output_basic.txt");
      // Stops here if the solver wrote nothing, as two empty reports would compare equal.
      ASSERT_FALSE(report.empty());
      const char* format = answer[0] == 'y' ? "detail" : "plain";
      EXPECT_EQ(solved(dir, {kBuiltIn, "-m", "1", "--format", format}), report) << format;
    }
    // Comes after the loop because it needs the file that the runs of the other solver leave in
    // the folder.
    EXPECT_EQ(solved(dir, {kBuiltIn, "-m", "1", "--format", "list"}),
              *dir.Read("solve_dictionary.txt"));
  }
}

TEST(GrilexCliTest, PlainAndDetailCountFromOneAfterTheMinimum) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  // The board also holds a, lo and ai, but they are under the default minimum of 3 and take no
  // number: sal is 1, not 3.
  EXPECT_EQ(solved(dir, {kBuiltIn, "--format", "plain"}), "1\tsal\n2\tsalon\n3\tmoa\n");
  // A 2 x 3 board with a two-letter cell and a blocked cell: the frame
  // widens with the cell and the blocked cell shows as ".".
  dir.Write("dictionary.txt", "quit\n");
  // The path is numbered by cell, not by letter: quit has four letters but takes three cells, as
  // qu fills one. Cells off the path show 0, the blocked one included.
  EXPECT_EQ(solved(dir, {"qu,i,t/.,e,a", "--format", "detail"}),
            "Word: quit\nNumber of Words: 1\n"
            " 'qu'  'i'  't' \t  1    2    3  \n"
            "  .    e    a  \t  0    0    0  \n\n");
}

TEST(GrilexCliTest, JsonReportHoldsBoardWordsAndPaths) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  const Json result =
      Json::parse(solved(dir, {"--format", "json", "qu a c o/n l n i/o s a e/m a . e"}));
  EXPECT_EQ(result["rows"], 4);
  EXPECT_EQ(result["cols"], 4);
  EXPECT_EQ(result["board"][0], Json::array({"qu", "a", "c", "o"}));
  // A blocked cell is null.
  EXPECT_EQ(result["board"][3], Json::array({"m", "a", nullptr, "e"}));
  EXPECT_EQ(result["dictionary"], "dictionary.txt");
  // "sea" would need the blocked cell (3, 2) between s and e.
  const Json expected = Json::parse(R"([
      {"word": "sal", "points": 1, "path": [[2, 1], [2, 2], [1, 1]]},
      {"word": "salon", "points": 2, "path": [[2, 1], [2, 2], [1, 1], [2, 0], [1, 0]]},
      {"word": "moa", "points": 1, "path": [[3, 0], [2, 0], [3, 1]]}])");
  // Paths are pairs of row and column counted from 0, one for each cell. The comparison covers the
  // order of the words too, which is the order found, not the alphabet.
  EXPECT_EQ(result["words"], expected);
  EXPECT_EQ(result["count"], 3);
  EXPECT_EQ(result["points"], 4);
  // The keys come in a fixed order.
  const std::string text = solved(dir, {"--format", "json", kBuiltIn});
  // Checked in the raw text because the parser's objects sort their keys and would hide the order.
  // The last search includes the value and the closing brace, since each word has a "points" key
  // of its own; only the total is 4 at the end of an object.
  EXPECT_LT(text.find("\"rows\""), text.find("\"cols\""));
  EXPECT_LT(text.find("\"cols\""), text.find("\"board\""));
  EXPECT_LT(text.find("\"dictionary\""), text.find("\"words\""));
  EXPECT_LT(text.find("\"words\""), text.find("\"count\""));
  EXPECT_LT(text.find("\"count\""), text.find("\"points\":4}"));
  EXPECT_EQ(lineCount(text), 1);
}

TEST(GrilexCliTest, BoardNotations) {
  const TempDir dir;
  // The words found do not matter here. The small dictionary just lets the run succeed, so that
  // the board can be read back from the JSON.
  dir.Write("dictionary.txt", "sal");
  struct Case {
    std::vector<std::string> args;
    int rows;
    int cols;
    std::string cells;  // row by row, cells joined by ","
  };
  // Without --size or a slash the number of cells must be a square: 16 give 4 x 4, 4 give 2 x 2
  // and 1 gives 1 x 1. Six cells fit 2 x 3 and 3 x 2 alike, so those cases state the shape. With
  // --qu, a cell that is already qu stays as it is.
  const Case cases[] = {
      // One letter per cell, upper case lowered, rows optional.
      {{"AUCONlniosaemaie"}, 4, 4, "a,u,c,o,n,l,n,i,o,s,a,e,m,a,i,e"},
      {{"auco/nlni/osae/maie"}, 4, 4, "a,u,c,o,n,l,n,i,o,s,a,e,m,a,i,e"},
      // Spaces, commas or both; several arguments are joined.
      {{"qu a c o n l n i o s a e m a i e"}, 4, 4, "qu,a,c,o,n,l,n,i,o,s,a,e,m,a,i,e"},
      {{"QU,A, C ,o"}, 2, 2, "qu,a,c,o"},
      {{"a", "b", "C", "d"}, 2, 2, "a,b,c,d"},
      {{"th", "e", "c", "at"}, 2, 2, "th,e,c,at"},
      {{"a b / c d"}, 2, 2, "a,b,c,d"},
      // Blocked cells.
      {{"a.b."}, 2, 2, "a,.,b,."},
      {{". . . ."}, 2, 2, ".,.,.,."},
      {{"st,.", ".", "e"}, 2, 2, "st,.,.,e"},
      // --qu makes a lone q mean qu, in either notation.
      {{"--qu", "qabc"}, 2, 2, "qu,a,b,c"},
      {{"--qu", "q,qu,Q,a"}, 2, 2, "qu,qu,qu,a"},
      {{"qabc"}, 2, 2, "q,a,b,c"},
      // Other shapes.
      {{"--size", "2x3", "abcdef"}, 2, 3, "a,b,c,d,e,f"},
      {{"--size", "3X2", "abcdef"}, 3, 2, "a,b,c,d,e,f"},
      {{"abc/def"}, 2, 3, "a,b,c,d,e,f"},
      {{"--size", "2x3", "abc/def"}, 2, 3, "a,b,c,d,e,f"},
      {{"--size", "1x5", "abcde"}, 1, 5, "a,b,c,d,e"},
      {{"z"}, 1, 1, "z"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The options go after the board, so this also covers options that follow the cells.
    args.insert(args.end(), {"--format", "json"});
    const std::string out = solved(dir, args);
    const Json result = Json::parse(out);
    std::string cells;
    bool first = true;
    for (const Json& row : result["board"]) {
      for (const Json& cell : row) {
        // Joins the cells across row ends, which is why rows and columns are checked separately. A
        // null cell is written as a dot, since get<std::string>() would throw on it.
        cells += (first ? "" : ",") + (cell.is_null() ? "." : cell.get<std::string>());
        first = false;
      }
    }
    EXPECT_EQ(result["rows"], c.rows) << c.args[0];
    EXPECT_EQ(result["cols"], c.cols) << c.args[0];
    EXPECT_EQ(cells, c.cells) << c.args[0];
  }
}

// Random boards of every size from 2 x 2 to 8 x 8, some with multi-letter
// and blocked cells, solved through the program with the shipped word list and
// checked against the slow reference search.
TEST(GrilexCliTest, EverySizeMatchesTheReference) {
  // The reference searches the text list, while the program picks its own shipped list, as this
  // folder has no dictionary.txt. The two must hold the same words.
  const Dictionary words(kWordsFile);
  const TempDir dir;
  // A fixed seed gives the same boards in each run. The output of mt19937 is set by the standard,
  // and taking remainders avoids the distributions, whose results may differ between libraries.
  std::mt19937 random(5);
  const char* const kMulti[] = {"qu", "th", "er", "in"};
  for (int size = 2; size <= 8; ++size) {
    // Round 0 draws from all 26 letters, rounds 1 and 2 from the first 12 of the string, which
    // gives boards with more words. Round 2 also has multi-letter and blocked cells. With seven
    // sizes that makes 21 boards.
    for (int round = 0; round < 3; ++round) {
      std::vector<std::string> cells;
      std::vector<bool> blocked;
      std::string text;
      for (int i = 0; i < size * size; ++i) {
        std::string cell(1, "etaoinsrhldcumfpgwybvkxjqz"[random() % (round == 0 ? 26 : 12)]);
        // The size of the round is tested first, so rounds 0 and 1 draw nothing here. All boards
        // share one sequence: one draw more or less changes each board after it.
        if (round == 2 && random() % 8 == 0) cell = kMulti[random() % 4];
        blocked.push_back(round == 2 && random() % 12 == 0);
        // The reference gets a blocked cell as an empty string with its flag set, while the
        // program reads a dot for it.
        if (blocked.back()) cell.clear();
        cells.push_back(cell);
        // No separator before the first cell, a slash where a row begins, a space elsewhere: four
        // cells of a 2 x 2 board become "e t / a o".
        text += (i == 0 ? "" : (i % size == 0 ? " / " : " ")) + (blocked.back() ? "." : cell);
      }
      SCOPED_TRACE(text);
      const Json result = Json::parse(solved(dir, {text, "--format", "json"}));
      const std::vector<ReferenceWord> expected =
          ReferenceSearch(words, size, size, cells, blocked).Run();
      // Starts as an empty array, because a default Json is null and would not equal the empty
      // list of a board without words.
      Json list = Json::array();
      int points = 0;
      for (const ReferenceWord& word : expected) {
        // The reference reports short words as well, so the program's default minimum of 3 is
        // applied here.
        if (word.word.size() < 3) continue;
        Json path = Json::array();
        for (const auto& cell : word.path) path.push_back({cell.first, cell.second});
        const int length = static_cast<int>(word.word.size());
        // The points by length are written out again, so that a mistake in the program's table
        // cannot hide in the expected values: 3 and 4 letters give 1, 5 give 2, 6 give 3, 7 give
        // 5, and 8 or more give 11. Letters are counted, not cells.
        const int value = length <= 4   ? 1
                          : length == 5 ? 2
                          : length == 6 ? 3
                          : length == 7 ? 5
                                        : 11;
        points += value;
        list.push_back({{"word", word.word}, {"points", value}, {"path", path}});
      }
      EXPECT_EQ(result["words"], list);
      EXPECT_EQ(result["count"], list.size());
      EXPECT_EQ(result["points"], points);
    }
  }
}

TEST(GrilexCliTest, DictionaryChoice) {
  const TempDir dir;
  // No dictionary.txt: the shipped list, found beside the program compiled,
  // with the words of the text it was compiled from.
  Json result = Json::parse(solved(dir, {kBuiltIn, "--format", "json"}));
  const std::string shipped = result["dictionary"];
  EXPECT_NE(shipped.find("share/grilex/words.glx"), std::string::npos) << shipped;
  EXPECT_GT(result["count"], 100);
  // The two runs name different files. With the name replaced, all the rest must be equal: board,
  // words, paths and totals.
  result["dictionary"] = kWordsFile;
  EXPECT_EQ(result, Json::parse(solved(dir, {kBuiltIn, "-d", kWordsFile, "--format", "json"})));
  // dictionary.txt in the working folder wins over it.
  dir.Write("dictionary.txt", "sal\n");
  // The steps depend on their order: the first runs need a folder without dictionary.txt, and from
  // here on it is there and must win.
  result = Json::parse(solved(dir, {kBuiltIn, "--format", "json"}));
  EXPECT_EQ(result["dictionary"], "dictionary.txt");
  EXPECT_EQ(result["count"], 1);
  // -d wins over both.
  dir.Write("mine.txt", "moa\nsalon\n");
  EXPECT_EQ(solved(dir, {kBuiltIn, "-d", "mine.txt", "--format", "list"}), "moa\nsalon\n");
  // The long name of the option, with a full path in place of a relative one.
  EXPECT_EQ(solved(dir, {kBuiltIn, "--dictionary", dir.File("mine.txt"), "--format", "list"}),
            "moa\nsalon\n");
}

TEST(GrilexCliTest, LenientDictionary) {
  const TempDir dir;
  // SALON is lowered and still found. The accented letter is a letter, so only don't, with its
  // apostrophe, is counted as skipped, while moa on the same line is kept.
  dir.Write("words.txt", "sal\nSALON\ncaf\xc3\xa9\nmoa don't\n");
  const ProcessResult result =
      grilex(dir, {kBuiltIn, "-d", "words.txt", "--lenient", "--format", "list"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "moa\nsal\nsalon\n");
  EXPECT_EQ(result.err,
            "grilex: skipped 1 word of words.txt with characters that are not letters\n");
  dir.Write("words.txt", "sal\nMOA\n");
  const ProcessResult one = grilex(dir, {kBuiltIn, "-d", "words.txt", "--lenient"});
  EXPECT_EQ(one.exitCode, 0);
  // A word that was only lowered is not a skipped one, so there is nothing to report.
  EXPECT_EQ(one.err, "");
}

TEST(GrilexCliTest, Interactive) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  // The prompts of the 4 x 4 board entry, on standard error so that standard
  // output carries only the report.
  ProcessResult result = grilex(dir, {"-i", "--format", "plain"}, kBuiltInRows);
  EXPECT_EQ(result.exitCode, 0);
  // The prompts stand on one line because the typed line ends come from a pipe and are not echoed.
  // The program ends that line itself after the last row.
  EXPECT_EQ(result.err, "Enter Board\n-----------\nRow 0: Row 1: Row 2: Row 3: \n");
  EXPECT_EQ(result.out, "1\tsal\n2\tsalon\n3\tmoa\n");
  // Any shape, with the notation's cells: upper case, multi-letter, blocked.
  dir.Write("dictionary.txt", "quit\n");
  result = grilex(dir, {"solve", "--interactive", "--size", "2x3", "--format", "list"},
                  "QU I t\n. e a\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "Enter Board\n-----------\nRow 0: Row 1: \n");
  EXPECT_EQ(result.out, "quit\n");
}

// Each line typed with -i is one row, in either notation of a board, and
// must hold exactly the row's cells; off a terminal a wrong row ends the run
// with the line and the row named, and no cell moves to another row.
TEST(GrilexCliTest, InteractiveRows) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  // Each case starts with this heading; its err holds what follows, from the first row prompt on.
  const std::string prompts = "Enter Board\n-----------\n";
  struct Case {
    const char* name;
    std::string input;
    int status;
    const char* err;  // after the prompts
  };
  const Case cases[] = {
      {"separated", "a u c o\nn l n i\no s a e\nm a i e\n", 0, "Row 0: Row 1: Row 2: Row 3: \n"},
      {"compact, commas, blank lines and a carriage return",
       "auco\n\nn,l,n,i\n   \nosae\r\nm a,i e", 0, "Row 0: Row 1: Row 2: Row 3: \n"},
      {"long row", "a u c o\nn l n i\no s a e x\nm a i e\n", 2,
       "Row 0: Row 1: Row 2: \ngrilex: standard input:3: Row 2 has 5 cells (\"o s a e x\"), but a "
       "row of this board has 4\n"},
      {"short row", "auco\nnln\nosae\nmaie\n", 2,
       "Row 0: Row 1: \ngrilex: standard input:2: Row 1 has 3 cells (\"nln\"), but a row of this "
       "board has 4\n"},
      {"compact long row", "auconlniosaemaie\n", 2,
       "Row 0: \ngrilex: standard input:1: Row 0 has 16 cells (\"auconlniosaemaie\"), but a row of "
       "this board has 4\n"},
      {"bad cell", "auco\n\nnl1i\nosae\nmaie\n", 2,
       "Row 0: Row 1: \ngrilex: standard input:3: Row 1, cell 3: '1' is not a letter\n"},
      {"bad separated cell", "auco\nn l n i.\n", 2,
       "Row 0: Row 1: \ngrilex: standard input:2: Row 1, cell 4: \"i.\": a blocked cell is a "
       "\".\" on its own\n"},
      {"input ends early", "auco\nnlni\n", 2,
       "Row 0: Row 1: Row 2: \ngrilex: standard input ended after 2 of 4 rows\n"},
      {"row too long to keep", "auco\n" + std::string(6000, 'a') + "\n", 2,
       "Row 0: Row 1: \ngrilex: standard input:2: Row 1 is longer than any row can be (5120 "
       "bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = grilex(dir, {"-i", "--format", "plain"}, c.input);
    EXPECT_EQ(result.exitCode, c.status);
    EXPECT_EQ(result.err, prompts + c.err);
    // A board refused at any row gives no report, not even for the rows already read.
    EXPECT_EQ(result.out, c.status == 0 ? "1\tsal\n2\tsalon\n3\tmoa\n" : "");
  }
  // A row of a shape from --size, with multi-letter cells in the separated
  // notation.
  dir.Write("dictionary.txt", "quit\n");
  // The first row passes with four letters because qu is one cell. The second has four cells where
  // three belong, so the third line is never asked for.
  const ProcessResult result =
      grilex(dir, {"-i", "--size", "2x3", "--format", "list"}, "qu i t\nqu,i,t,e\n.ea\n");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            prompts +
                "Row 0: Row 1: \ngrilex: standard input:2: Row 1 has 4 cells (\"qu,i,t,e\"), "
                "but a row of this board has 3\n");
}

// "." is a blocked cell, which no path enters: boards of nothing else have
// nothing to walk and end at once, even on a word list of one letter
// repeated and a budget of one step; among letters it splits the words that
// would cross it, in every way a board is given and every command.
TEST(GrilexCliTest, BlockedCells) {
  const TempDir dir;
  // On open cells this list would be costly: each step of a path matches the start of the
  // 64-letter word. Together with the budget of one step it shows that blocked cells cost no work.
  dir.Write("e.txt", std::string(64, 'e') + "\ne\nee\n");
  for (const int side : {5, 8}) {
    std::string board;
    std::string shown;
    for (int row = 0; row < side; ++row) {
      std::string line;
      for (int col = 0; col < side; ++col) line += col == 0 ? "." : " .";
      // The board is built twice: compact with slashes for the argument, and with spaces as the
      // report prints it.
      board += (row == 0 ? "" : "/") + std::string(static_cast<std::size_t>(side), '.');
      shown += line + "\n";
    }
    SCOPED_TRACE(board);
    for (const char* list : {kWordsFile, "e.txt"}) {
      EXPECT_EQ(solved(dir, {board, "-d", list, "-m", "1", "--max-steps", "1"}),
                "Dictionary: " + std::string(list) + " (-d)\n\n" + shown + "\n0 words, 0 points\n");
    }
    const Json result = Json::parse(solved(dir, {board, "-d", "e.txt", "--format", "json"}));
    EXPECT_EQ(result["board"][0][0], nullptr);
    EXPECT_EQ(result["count"], 0);
    // Two boards, the second without a line end, so batch must also take a last line that is not
    // ended.
    std::string twice = board + "\n";
    twice += board;
    // The status is 0 with a budget of one step, so neither board ran out of it.
    const ProcessResult batch = grilex(dir, {"batch", "-d", "e.txt", "--max-steps", "1"}, twice);
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    // One line for each board, with the board as given and two zeros. Appending the string to
    // itself makes the second line.
    std::string expected = board + "\t0\t0\n";
    expected += expected;
    EXPECT_EQ(batch.out, expected);
  }

  dir.Write("dictionary.txt", "tea\nteat\neat\nate\n");
  // Without the hole t e a t holds three words; the hole leaves only "tea",
  // which does not cross it.
  EXPECT_EQ(solved(dir, {"--size", "1x4", "--format", "list", "teat"}), "eat\ntea\nteat\n");
  // The cells are t e a . t in one row: eat and teat need the last t next to the a, and the
  // blocked cell lies between them.
  EXPECT_EQ(solved(dir, {"--size", "1x5", "--format", "list", "tea.t"}), "tea\n");
  EXPECT_EQ(solved(dir, {"--size", "1x5", "tea.t"}),
            kHere + "t e a . t\n\n3 letters\n  tea  1\n\n1 word, 1 point\n");
  EXPECT_EQ(solved(dir, {"--size", "1x5", "--format", "plain", "tea.t"}), "1\ttea\n");
  // Typed in with -i, row by row, holes among the letters.
  const struct {
    const char* rows;
    const char* words;
  } typed[] = {
      {"t e a\n. t .\n", "ate\neat\ntea\nteat\n"},
      {"t e a\nt . .\n", "tea\n"},
      {"t e .\n. t a\n", "ate\neat\ntea\nteat\n"},
  };
  // In the first and third boards the t of the second row touches both e and a, so all four words
  // can be walked. In the second board that t is at (1, 0) and the a at (0, 2), too far apart for
  // ate, eat and teat.
  for (const auto& t : typed) {
    const ProcessResult result = grilex(dir, {"-i", "--size", "2x3", "--format", "list"}, t.rows);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, t.words) << t.rows;
  }
  // check says "not on the board" of a word that would need the hole.
  const ProcessResult checked =
      grilex(dir, {"check", "--size", "1x5", "tea.t", "tea", "teat", "eat"});
  // Two of the three claims do not count, which makes the status 1 although the run itself went
  // well.
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(
      checked.out,
      kHere +
          "tea   1 point\nteat  0 points, not on the board\neat   0 points, not on the board\n\n"
          "1 of 3 words counted, 1 point\n");
}

TEST(GrilexCliTest, CheckSaysWhichWordsCount) {
  const TempDir dir;
  // cat is added so that one claim is in the dictionary but not on the board, apart from xyzzy,
  // which is in no list.
  dir.Write("dictionary.txt", std::string(kTenWords) + "cat\n");
  // Claims are printed as typed and padded to the longest, five letters here. The first sal counts
  // and the second does not, so the order of the claims matters. The total is 1 + 2 + 1 = 4.
  const std::string expected = kHere +
                               "sal    1 point\n"
                               "SALON  2 points\n"
                               "cat    0 points, not on the board\n"
                               "lo     0 points, too short (fewer than 3 letters)\n"
                               "sal    0 points, already counted\n"
                               "xyzzy  0 points, not in the dictionary\n"
                               "moa!   0 points, not in the dictionary\n"
                               "moa    1 point\n"
                               "\n3 of 8 words counted, 4 points\n";
  const std::vector<std::string> claims = {"sal", "SALON", "cat",  "lo",
                                           "sal", "xyzzy", "moa!", "moa"};
  std::vector<std::string> args = {"check", kBuiltIn};
  args.insert(args.end(), claims.begin(), claims.end());
  // Status 1, as grep's: not every word counted.
  ProcessResult result = grilex(dir, args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  // The same words on standard input.
  result = grilex(dir, {"check", kBuiltIn}, "sal SALON cat\nlo sal xyzzy moa! moa\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, expected);
  // A lower minimum lets lo count; -i reads the board first, then the words.
  EXPECT_EQ(solved(dir, {"check", "-m", "2", kBuiltIn, "lo"}),
            kHere + "lo  0 points\n\n1 of 1 word counted, 0 points\n");
  // One input carries both: the first four lines are the rows, and what follows is read as words.
  result = grilex(dir, {"check", "-i"}, std::string(kBuiltInRows) + "salon moa\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            kHere + "salon  2 points\nmoa    1 point\n\n2 of 2 words counted, 3 points\n");
  result = grilex(dir, {"check", "-i", "salon"}, kBuiltInRows);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, kHere + "salon  2 points\n\n1 of 1 word counted, 2 points\n");
  // No claims at all is a success, as no word failed to count.
  EXPECT_EQ(solved(dir, {"check", kBuiltIn}, ""), kHere + "\n0 of 0 words counted, 0 points\n");
}

// check's status tells a script whether every word claimed counts: 0 when
// each does, 1 when one does not, 2 for a usage error; JSON gives each
// word's points and reason.
TEST(GrilexCliTest, CheckStatusAndJson) {
  const TempDir dir;
  dir.Write("dictionary.txt", std::string(kTenWords) + "cat\n");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // The case without words gets an empty standard input and ends with 0. The last three are usage
  // errors, which must give 2 and not the 1 of a word that does not count.
  const Case cases[] = {
      {{"salon", "moa"}, 0},
      {{"salon", "cat"}, 1},
      {{"salon", "salon"}, 1},
      {{"lo"}, 1},
      {{"xyzzy"}, 1},
      {{}, 0},
      {{"--format", "xml"}, 2},
      {{"-m", "0", "sal"}, 2},
      {{"--size", "3x3", "sal"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"check", kBuiltIn};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (const char* format : {"text", "json"}) {
      std::vector<std::string> formatted = args;
      // Usage errors run as they stand, because one of them already has a --format of its own. The
      // others get it appended, so even the case without words has an argument at index 2 for the
      // message below.
      if (c.status != 2) formatted.insert(formatted.end(), {"--format", format});
      const ProcessResult result = grilex(dir, formatted);
      EXPECT_EQ(result.exitCode, c.status) << formatted[2] << " " << format << result.err;
      EXPECT_EQ(result.err.empty(), c.status != 2) << result.err;
    }
  }
  const ProcessResult result =
      grilex(dir, {"check", "--format", "json", "qu a c o/n l n i/o s a e/m a . e", "sal", "Moa",
                   "sal", "cat", "lo"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(lineCount(result.out), 1);
  const Json report = Json::parse(result.out);
  EXPECT_EQ(report["rows"], 4);
  EXPECT_EQ(report["cols"], 4);
  EXPECT_EQ(report["board"][3], Json::array({"m", "a", nullptr, "e"}));
  EXPECT_EQ(report["dictionary"], "dictionary.txt");
  // A word keeps the capitals it was typed with, and "reason" is there only when the word does not
  // count.
  EXPECT_EQ(report["words"], Json::parse(R"json([
      {"word": "sal", "points": 1, "counts": true},
      {"word": "Moa", "points": 1, "counts": true},
      {"word": "sal", "points": 0, "counts": false, "reason": "already counted"},
      {"word": "cat", "points": 0, "counts": false, "reason": "not on the board"},
      {"word": "lo", "points": 0, "counts": false,
       "reason": "too short (fewer than 3 letters)"
}])json"));
  // sal and Moa count, with 1 point each, out of five claims.
  EXPECT_EQ(report["counted"], 2);
  EXPECT_EQ(report["claimed"], 5);
  EXPECT_EQ(report["points"], 2);
}

TEST(GrilexCliTest, HelpAndVersion) {
  const TempDir dir;
  // Help goes to standard output with status 0, in contrast to the usage shown below for a run
  // without arguments. The last case gives a board as well, and help still wins.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"-h"},
                                             {"help"},
                                             {"solve", "--help"},
                                             {"check", "-h"},
                                             {"--help", "abcd"}}) {
    const ProcessResult result = grilex(dir, args);
    EXPECT_EQ(result.exitCode, 0) << args[0];
    EXPECT_NE(result.out.find("grilex"), std::string::npos) << args[0];
    EXPECT_EQ(result.err, "");
  }
  EXPECT_NE(grilex(dir, {"solve", "--help"}).out.find("--min-length"), std::string::npos);
  EXPECT_NE(grilex(dir, {"check", "--help"}).out.find("WORD"), std::string::npos);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"solve", "--version"}, {"check", "--version"}}) {
    const ProcessResult result = grilex(dir, args);
    EXPECT_EQ(result.exitCode, 0);
    // GRILEX_VERSION must be a string when this file is compiled. The commands print the same
    // version line as the program itself.
    EXPECT_EQ(result.out, std::string("grilex ") + GRILEX_VERSION + "\n");
  }
  // No arguments at all: the usage, on standard error, as a mistake.
  const ProcessResult bare = grilex(dir, {});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_NE(bare.err.find("Usage"), std::string::npos);
}

TEST(GrilexCliTest, ErrorsGiveOneLineAndTheirStatus) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  dir.Write("bad.txt", "sal\nsalon\n\nmoa Moa\n");
  dir.Write("binary.txt", "sal\n\x01\xff\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // the whole line, less the line end
  };
  // Cells, rows and columns count from 1: in ab1d the third cell is row 2, column 1. Row and
  // column are left out when the number of cells gives no shape, as with the three cells of a_b.
  // Mistakes in the arguments end with 2, and a dictionary that cannot be used ends with 1.
  const Case cases[] = {
      // The board.
      {{"abc"},
       2,
       "grilex: the board has 3 cells, which is not a square: give --size ROWSxCOLUMNS or "
       "separate the rows with /"},
      {{"ab1d"}, 2, "grilex: board cell 3 (row 2, column 1): '1' is not a letter"},
      {{"a b c d e f g h\xc3"},
       2,
       R"(grilex: board cell 8: "h\xc3" is not valid UTF-8 (at byte 2))"},
      {{"ab/c-"}, 2, "grilex: board cell 4 (row 2, column 2): '-' is not a letter"},
      {{"a_b"}, 2, "grilex: board cell 2: '_' is not a letter"},
      {{"a,b,c,d."},
       2,
       R"(grilex: board cell 4 (row 2, column 2): "d.": a blocked cell is a "." on its own)"},
      {{"ab/c"}, 2, "grilex: board row 2 has 1 cell but row 1 has 2"},
      {{"ab/cd/"}, 2, "grilex: board row 3 has no cells"},
      {{""}, 2, "grilex: the board is empty"},
      {{" , "}, 2, "grilex: the board is empty"},
      {{std::string(81, 'a')}, 2, "grilex: the board has 81 cells; at most 64 are allowed"},
      {{"--size", "3x3", "abcd"}, 2, "grilex: --size 3x3 needs 9 cells but the board has 4"},
      {{"--size", "2x2", "ab/cd/ef"},
       2,
       "grilex: the board has 3 rows of 2 cells but --size says 2x2"},
      {{"--size", "9x9", "a"}, 2, "grilex: --size 9x9: a board has at most 64 cells"},
      {{"--size", "0x4", "a"}, 2, "grilex: --size 0x4: rows and columns start at 1"},
      {{"--size", "4", "abcd"}, 2, "grilex: --size 4: expected ROWSxCOLUMNS, such as 4x4 or 5x6"},
      {{"--size", "4x-4", "abcd"},
       2,
       "grilex: --size 4x-4: expected ROWSxCOLUMNS, such as 4x4 or 5x6"},
      {{"solve"}, 2, "grilex: no board: give BOARD, or -i to type it in"},
      {{"-i", "abcd"}, 2, "grilex: give the board either as BOARD or with -i, not both"},
      {{"check"}, 2, "grilex: no board: give BOARD, or -i to type it in"},
      // Options.
      {{"--min-length", "0", "abcd"},
       2,
       "grilex: --min-length: \"0\" is not a whole number from 1 to 1000 (see grilex solve "
       "--help)"},
      {{"-m", "x", "abcd"},
       2,
       "grilex: --min-length: \"x\" is not a whole number from 1 to 1000 (see grilex solve "
       "--help)"},
      {{"-m", "1e3", "abcd"},
       2,
       "grilex: --min-length: \"1e3\" is not a whole number from 1 to 1000 (see grilex solve "
       "--help)"},
      {{"check", "-m", "99999999999999999999999", "abcd"},
       2,
       "grilex: --min-length: \"99999999999999999999999\" is not a whole number from 1 to 1000 "
       "(see grilex check --help)"},
      {{"random", "--count", "abc"},
       2,
       "grilex: --count: \"abc\" is not a whole number from 0 to 9223372036854775807 (see "
       "grilex random --help)"},
      {{"random", "--count", "-1"},
       2,
       "grilex: --count: \"-1\" is not a whole number from 0 to 9223372036854775807 (see "
       "grilex random --help)"},
      {{"random", "--min-words", "2.5"},
       2,
       "grilex: --min-words: \"2.5\" is not a whole number from 0 to 9223372036854775807 (see "
       "grilex random --help)"},
      {{"batch", "-j", "0"},
       2,
       "grilex: --jobs: \"0\" is not a whole number from 1 to 1024 (see grilex batch --help)"},
      // A first argument that is no board and is close to a command's name
      // was meant as the command.
      {{"slove", "abcd"}, 2, "grilex: 'slove' is not a grilex command; did you mean 'solve'?"},
      {{"slove"}, 2, "grilex: 'slove' is not a grilex command; did you mean 'solve'?"},
      {{"chekc", kBuiltIn, "salon"},
       2,
       "grilex: 'chekc' is not a grilex command; did you mean 'check'?"},
      {{"bacth", "boards.txt"},
       2,
       "grilex: 'bacth' is not a grilex command; did you mean 'batch'?"},
      {{"randon", "--count", "3"},
       2,
       "grilex: 'randon' is not a grilex command; did you mean 'random'?"},
      {{"compiel", "words.txt", "-o", "words.glx"},
       2,
       "grilex: 'compiel' is not a grilex command; did you mean 'compile'?"},
      {{"help", "slove"}, 2, "grilex: 'slove' is not a grilex command; did you mean 'solve'?"},
      {{"help", "xyzzy"}, 2, "grilex: 'xyzzy' is not a grilex command"},
      // Far from any command, or no letters, it is a board that is wrong.
      {{"xyzzy"},
       2,
       "grilex: the board has 5 cells, which is not a square: give --size ROWSxCOLUMNS or "
       "separate the rows with /"},
      {{"solve", "slove"},
       2,
       "grilex: the board has 5 cells, which is not a square: give --size ROWSxCOLUMNS or "
       "separate the rows with /"},
      {{"--format", "xml", "abcd"},
       2,
       "grilex: --format: xml not in {text,list,json,plain,detail} (see grilex solve --help)"},
      {{"--sort", "size", "abcd"},
       2,
       "grilex: --sort: size not in {alpha,length,points,found} (see grilex solve --help)"},
      {{"--bogus", "abcd"},
       2,
       "grilex: The following argument was not expected: --bogus (see grilex solve --help)"},
      {{"check", "--sort", "alpha", "abcd"},
       2,
       "grilex: The following argument was not expected: --sort (see grilex check --help)"},
      {{"abcd", "--format", "plain", "--sort", "alpha"},
       2,
       "grilex: --format plain lists the words in the order found; --sort does not apply to it"},
      // The dictionary.
      {{"-d", "missing.txt", "abcd"},
       1,
       "grilex: cannot read dictionary missing.txt: No such file or directory"},
      {{"-d", ".", "abcd"}, 1, "grilex: cannot read dictionary .: it is a folder"},
      {{"-d", "bad.txt", "abcd"},
       1,
       "grilex: bad.txt:4: \"Moa\" holds the upper-case letter 'M' (--fold-case lowers such "
       "letters, --skip-capitalised skips such words)"},
      {{"check", "-d", "binary.txt", "abcd", "sal"},
       1,
       "grilex: binary.txt:2: byte 2 of the line is not valid UTF-8, in \"\\x01\\xff\" "
       "(--lenient skips such words)"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = grilex(dir, c.args);
    EXPECT_EQ(result.exitCode, c.status) << c.message;
    // The comparison covers all of standard error, so a second line or a usage text after the
    // message would fail it.
    EXPECT_EQ(result.err, c.message + "\n");
    EXPECT_EQ(result.out, "") << c.message;
  }
}

TEST(GrilexCliTest, ErrorsFromTheDefaultDictionary) {
  const TempDir dir;
  dir.Write("dictionary.txt", "sal\nSal\n");
  ProcessResult result = grilex(dir, {kBuiltIn});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "grilex: dictionary.txt:2: \"Sal\" holds the upper-case letter 'S' (--fold-case "
            "lowers such letters, --skip-capitalised skips such words)\n");
  // A dictionary.txt that is there but cannot be read is not passed over.
  std::filesystem::remove(dir.File("dictionary.txt"));
  // A folder of that name exists but cannot be read as a file, and the run must fail instead of
  // turning to the shipped list.
  std::filesystem::create_directory(dir.File("dictionary.txt"));
  result = grilex(dir, {kBuiltIn});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "grilex: cannot read dictionary dictionary.txt: it is a folder\n");
}

// A copy of the program far from any word list: no dictionary.txt and no
// shipped list beside it is an error, not an empty dictionary.
TEST(GrilexCliTest, NoDictionaryAnywhere) {
  // With a list installed there, the copied program may find it and solve the board, so the error
  // could not be tested.
  if (std::filesystem::exists(GRILEX_SHIPPED_WORDS)) {
    GTEST_SKIP() << "a word list is installed at " << GRILEX_SHIPPED_WORDS;
  }
  const TempDir dir;
  // The program goes in bin and runs in run. The message names share/grilex under the folder above
  // bin, so the place it looks depends on where the program is, not on where it is started.
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("run"));
  std::filesystem::copy_file(kGrilex, dir.File("bin/grilex"));
  // Calls RunProgram directly, because the grilex helper is tied to kGrilex and to the top folder
  // of the test.
  const ProcessResult result =
      RunProgram(dir.File("bin/grilex"), {kBuiltIn}, dir.File("run"), std::string());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // The path in the message has its symbolic links resolved, hence canonical: a temporary folder
  // may be reached through one.
  const std::string expected =
      "grilex: no dictionary: there is no dictionary.txt here and no "
      "shipped word list at " +
      std::filesystem::canonical(dir.path()).string() +
      "/share/grilex/words.txt; name one with -d FILE\n";
  EXPECT_EQ(result.err, expected);
}

TEST(GrilexCliTest, OutputThatCannotBeWritten) {
  const TempDir dir;
  dir.Write("dictionary.txt", kTenWords);
  // Each format is tried, since each has its own report to write. On Linux every write to
  // /dev/full fails as on a full disk. Output this short may stay in a buffer until the end, so
  // the program has to notice the failure at the last flush as well.
  for (const char* format : {"text", "list", "json", "plain", "detail"}) {
    // The shell is there only to redirect the output. The argument after the script becomes $0,
    // the program, and the rest become "$@"; quoting keeps each argument whole. With exec the
    // program takes the place of the shell, so the status is its own.
    const ProcessResult result = RunProgram(
        "/bin/sh", {"-c", R"(exec "$0" "$@" >/dev/full)", kGrilex, kBuiltIn, "--format", format},
        dir.path(), std::string());
    EXPECT_EQ(result.exitCode, 1) << format;
    EXPECT_EQ(result.err, "grilex: cannot write standard output\n") << format;
  }
  const ProcessResult check = RunProgram(
      "/bin/sh", {"-c", R"(exec "$0" "$@" >/dev/full)", kGrilex, "check", kBuiltIn, "sal"},
      dir.path(), std::string());
  // sal counts, so check would end with 0 here; the 1 comes from the failed write.
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.err, "grilex: cannot write standard output\n");
}

}  // namespace
