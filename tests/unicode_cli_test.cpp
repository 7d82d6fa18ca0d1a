// grilex with word lists and boards of other scripts, end to end: the list
// options, bad UTF-8 in a list and on a board, the notation's round trip,
// and Debian's German, Spanish and French lists searched against an
// independent search of every short path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grilex/Engine.h"
#include "grilex/Letters.h"
#include "grilex/Lexicon.h"
#include "grilex/RandomBoards.h"
#include "grilex_cli.h"
#include "support/code_point_search.h"
#include "support/process.h"

namespace {

using grilex_test::ProcessResult;
using grilex_test::RunProgram;
using grilex_test::TempDir;

const char* const kGrilex = GRILEX_PROGRAM;

// The program runs inside `dir` with empty standard input, so the tests pass bare names such as
// list.txt and the expected messages quote them without a directory. A test that needs standard
// input calls RunProgram itself.
ProcessResult grilex(const TempDir& dir, const std::vector<std::string>& args) {
  return RunProgram(kGrilex, args, dir.path(), "");
}

// The space goes in front of every word but the first, so an empty list gives "" and there is no
// trailing space to allow for in the expected text.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Each list goes through compile with its options; what it keeps is read
// back from the compiled file.
TEST(UnicodeListTest, OptionsDecideWhatIsKeptSkippedOrRefused) {
  const TempDir dir;
  // Ä as one code point, and as A with a combining diaeresis.
  const std::string german =
      "Stra\xc3\x9f"
      "e \xc3\x84pfel A\xcc\x88pfel \xc3\xb6l caf\xc3\xa9\n";
  const std::string english = "sea Paris teal\ndon't\n";
  const std::string spanish = "a\xc3\xb1o ca\xc3\xb1\xc3\xb3n canon\n";
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> options;
    int status;
    std::string words;  // joined, or empty on an error
    // On success this is only the start of the error output, since a line about the compiled file
    // follows. On failure it is the whole output, or empty where only the "grilex: " prefix is
    // checked.
    std::string err;
  };
  // The literal is split because a hex escape takes in every hex digit after it: written in one
  // piece, the final e would become part of the escape.
  const std::string straße =
      "stra\xc3\x9f"
      "e";
  // Expected words stand in the order the compiled list returns them, not that of the source. Of
  // the five German words, three start with a capital, so skipping counts 3 even though two are
  // the same word in different forms. Folding case lowers these and merges the two forms, which
  // leaves 4. Folding accents turns ö into o but leaves ß alone, and --keep exempts the letters it
  // names, in either case: an upper-case Ñ keeps the ñ of año while the ó of cañón still becomes
  // o.
  const Case cases[] = {
      {"strict: an upper-case letter",
       german,
       {},
       1,
       "",
       "grilex: list.txt:1: \"Stra\xc3\x9f"
       "e\" holds the upper-case letter 'S' (--fold-case lowers "
       "such letters, --skip-capitalised skips such words)\n"},
      {"--fold-case: nouns lowered, both forms of äpfel one word",
       german,
       {"--fold-case"},
       0,
       "caf\xc3\xa9 " + straße + " \xc3\xa4pfel \xc3\xb6l",
       ""},
      {"--skip-capitalised",
       german,
       {"--skip-capitalised"},
       0,
       "caf\xc3\xa9 \xc3\xb6l",
       "grilex: skipped 3 words of list.txt with upper-case letters\n"},
      {"--skip-capitalized, as Americans write it",
       german,
       {"--skip-capitalized"},
       0,
       "caf\xc3\xa9 \xc3\xb6l",
       "grilex: skipped 3 words of list.txt with upper-case letters\n"},
      {"--fold-accents",
       german,
       {"--fold-case", "--fold-accents"},
       0,
       "apfel cafe ol " + straße,
       ""},
      {"--keep",
       german,
       {"--fold-case", "--fold-accents", "--keep", "\xc3\xa4\xc3\xb6\xc3\xbc"},
       0,
       "cafe " + straße + " \xc3\xa4pfel \xc3\xb6l",
       ""},
      {"--keep ñ",
       spanish,
       {"--fold-accents", "--keep", "\xc3\x91"},
       0,
       "a\xc3\xb1o canon ca\xc3\xb1on",
       ""},
      {"strict: an apostrophe",
       english,
       {"--skip-capitalised"},
       1,
       "",
       "grilex: list.txt:2: \"don't\" holds ''', which is not a letter (--lenient skips such "
       "words)\n"},
      {"--lenient folds",
       english,
       {"--lenient"},
       0,
       "paris sea teal",
       "grilex: skipped 1 word of list.txt with characters that are not letters\n"},
      {"--lenient --skip-capitalised",
       english,
       {"--lenient", "--skip-capitalised"},
       0,
       "sea teal",
       "grilex: skipped 2 words of list.txt: 1 with characters that are not letters, 1 with "
       "upper-case letters\n"},
      {"--fold-case with --skip-capitalised",
       english,
       {"--fold-case", "--skip-capitalised"},
       2,
       "",
       ""},
      {"--keep without --fold-accents", spanish, {"--keep", "\xc3\xb1"}, 2, "", ""},
      {"--keep of no letters",
       spanish,
       {"--fold-accents", "--keep", "1"},
       2,
       "",
       "grilex: --keep \"1\": expected letters, such as \xc3\xb1 or \xc3\xa4\xc3\xb6\xc3\xbc\n"},
  };
  for (const Case& c : cases) {
    dir.Write("list.txt", c.list);
    // The cases share one output name. Without this, the file of an earlier success would still be
    // there when a refused run is checked for leaving none. Removing a file that does not exist is
    // no error, so the first round passes too.
    std::filesystem::remove(dir.File("out.glx"));
    std::vector<std::string> args = {"compile", "list.txt", "-o", "out.glx"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult result = grilex(dir, args);
    EXPECT_EQ(result.exitCode, c.status) << c.name << ": " << result.err;
    if (c.status == 0) {
      EXPECT_EQ(joined(grilex::Lexicon::Load(dir.File("out.glx")).Words()), c.words) << c.name;
      // The line that says what was compiled follows any line of skipped words.
      EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << c.name;
    } else {
      // A refused list or a bad option must not leave a compiled file behind, whichever of the two
      // exit statuses it ends with.
      EXPECT_FALSE(dir.Exists("out.glx")) << c.name;
      if (c.err.empty()) {
        // These are the option errors whose wording is left open: some message with the program's
        // prefix has to appear, and the exit status above tells the rest.
        EXPECT_NE(result.err.find("grilex: "), std::string::npos) << c.name;
      } else {
        EXPECT_EQ(result.err, c.err) << c.name;
      }
    }
  }
}

// The sequences that are not UTF-8, each in a list and on a board.
struct BadSequence {
  const char* name;
  std::string bytes;
};
// No entry contains a zero byte, so building a string from its literal keeps every byte, and the
// bytes can also be passed to the program as an argument.
const BadSequence kBadSequences[] = {
    {"overlong", "\xc0\xaf"},
    {"cut short", "\xe2\x82"},
    {"lone continuation", "\x80"},
    {"surrogate", "\xed\xa0\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80"},
};

// Gives the form in which the messages show bad bytes: the byte 0x80 becomes the four characters
// \x80. The cast matters where char is signed, as the byte would otherwise widen to a negative int
// and print as ffffff80. Four characters and the terminator fit in the buffer of 8.
std::string escaped(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
    shown += hex;
  }
  return shown;
}

TEST(UnicodeListTest, InvalidUtf8IsNamedByFileLineAndByte) {
  const TempDir dir;
  for (const BadSequence& bad : kBadSequences) {
    dir.Write("list.txt", "sal\nmoa  ab" + bad.bytes + "c sal\n");
    const ProcessResult strict = grilex(dir, {"solve", "-d", "list.txt", "salm"});
    EXPECT_EQ(strict.exitCode, 1) << bad.name;
    EXPECT_EQ(strict.err, "grilex: list.txt:2: byte 8 of the line is not valid UTF-8, in \"ab" +
                              escaped(bad.bytes) + "c\" (--lenient skips such words)\n")
        << bad.name;
    EXPECT_EQ(strict.out, "") << bad.name;
    // With --lenient only the faulty word is dropped. The word sal is in the list twice but is
    // printed once, and moa has no o on this board.
    const ProcessResult lenient =
        grilex(dir, {"solve", "--lenient", "-d", "list.txt", "--format", "list", "sa/ml"});
    EXPECT_EQ(lenient.exitCode, 0) << bad.name;
    EXPECT_EQ(lenient.out, "sal\n") << bad.name;
    EXPECT_EQ(lenient.err, "grilex: skipped 1 word of list.txt that are not valid UTF-8\n")
        << bad.name;
  }
}

TEST(UnicodeBoardTest, InvalidUtf8IsNamedByItsCell) {
  const TempDir dir;
  dir.Write("dictionary.txt", "sal\n");
  for (const BadSequence& bad : kBadSequences) {
    // Spaces separate the cells here, so x and the bad bytes share the fourth cell of a 2 x 2
    // board, and the byte position in the message counts within that cell: x is byte 1. A bad
    // board ends with status 2, where a bad list ends with 1.
    const ProcessResult separated = grilex(dir, {"solve", "s a l x" + bad.bytes});
    EXPECT_EQ(separated.exitCode, 2) << bad.name;
    EXPECT_EQ(separated.err, "grilex: board cell 4 (row 2, column 2): \"x" + escaped(bad.bytes) +
                                 "\" is not valid UTF-8 (at byte 2)\n")
        << bad.name;
    // Without separators the bad bytes start the third cell, after s and a. Only the start of the
    // message and its reason are compared, so how much of the board it quotes is left open.
    const ProcessResult compact = grilex(dir, {"check", "sa" + bad.bytes + "l", "sal"});
    EXPECT_EQ(compact.exitCode, 2) << bad.name;
    EXPECT_EQ(compact.err.rfind("grilex: board cell 3: \"", 0), 0U) << bad.name << compact.err;
    EXPECT_NE(compact.err.find("is not valid UTF-8"), std::string::npos) << bad.name;
  }
  // What is no letter is shown as itself, its cell named.
  const ProcessResult digit = grilex(dir, {"solve", "\xc3\xa4\xc3\xb6/1\xc3\xbc"});
  EXPECT_EQ(digit.exitCode, 2);
  EXPECT_EQ(digit.err, "grilex: board cell 3 (row 2, column 1): '1' is not a letter\n");
  // Four characters without a slash make two rows of two, so the sign, three bytes long but one
  // character, is cell 3 at row 2, column 1.
  const ProcessResult sign = grilex(dir, {"solve",
                                          "ab\xe2\x82\xac"
                                          "d"});
  EXPECT_EQ(sign.err, "grilex: board cell 3 (row 2, column 1): '\xe2\x82\xac' is not a letter\n");
}

// This test calls the parser directly instead of running the program, so that it can compare cells
// and the blocked mask, which printed output would show only indirectly.
TEST(UnicodeBoardTest, CellsOfAnyScriptAndNotationRoundTrip) {
  grilex_cli::BoardOptions options;
  options.letters.foldCase = true;
  struct Case {
    std::string text;
    int rows;
    int cols;
    std::vector<std::string> cells;
  };
  const std::string ss = "\xc3\x9f";
  const Case cases[] = {
      // Six letters, one cell each, ß one of them; upper case lowered.
      {"STRA\xc3\x9f"
       "E",
       1,
       6,
       {"s", "t", "r", "a", ss, "e"}},
      // A and a combining diaeresis make the one cell ä.
      {"A\xcc\x88"
       "bcd",
       2,
       2,
       {"\xc3\xa4", "b", "c", "d"}},
      {"ll a ch e", 2, 2, {"ll", "a", "ch", "e"}},
      {"\xd0\xb6 \xd0\xb8/\xd0\xb2 .", 2, 2, {"\xd0\xb6", "\xd0\xb8", "\xd0\xb2", ""}},
      {"IJ s/. k", 2, 2, {"ij", "s", "", "k"}},
      // Jamo apart, which would make one syllable run together.
      {"\xe1\x84\x80 \xe1\x85\xa1 b c", 2, 2, {"\xe1\x84\x80", "\xe1\x85\xa1", "b", "c"}},
  };
  for (const Case& c : cases) {
    // Six letters make no square, so the one-row case states its shape; the others leave it to the
    // text. ResolveSize has to run again after each change of `size`, before the board is parsed.
    options.size = c.rows == 1 ? "1x6" : "";
    grilex_cli::ResolveSize(options);
    const grilex::Board board = grilex_cli::ParseBoard(c.text, options);
    EXPECT_EQ(board.Rows(), c.rows) << c.text;
    EXPECT_EQ(board.Cols(), c.cols) << c.text;
    EXPECT_EQ(board.Cells(), c.cells) << c.text;
    // The notation is parsed with the same options that read the original text. Cells of several
    // letters and blocked cells must survive, so both the cell texts and the blocked mask are
    // compared.
    const grilex::Board again = grilex_cli::ParseBoard(grilex_cli::BoardNotation(board), options);
    EXPECT_EQ(again.Cells(), board.Cells()) << grilex_cli::BoardNotation(board);
    EXPECT_EQ(again.BlockedCells(), board.BlockedCells()) << c.text;
  }
  // Folded as the list's words are, é is e.
  grilex_cli::DictionaryOptions list;
  list.foldAccents = true;
  options.size.clear();
  grilex_cli::ResolveSize(options);
  // Carries the folding chosen for the list over to the board, and so has to come before
  // ParseBoard. Without it the board would keep é and could not match words stored with e.
  grilex_cli::ResolveLetters(list, options);
  EXPECT_EQ(grilex_cli::ParseBoard("\xc3\xa9t\xc3\xa9/\xc3\x89t\xc3\xa9", options).Cells(),
            (std::vector<std::string>{"e", "t", "e", "e", "t", "e"}));
}

TEST(UnicodeListTest, SolveCheckAndRandomCountLetters) {
  const TempDir dir;
  dir.Write("de.txt",
            "stra\xc3\x9f"
            "e\n\xc3\xb6le\nma\xc3\x9f\n");
  // The heading says 3 letters for maß and öle although each takes four bytes, so lengths here are
  // letters and not bytes.
  ProcessResult solved = grilex(
      dir, {"solve", "-d", "de.txt", "--sort", "length", "--size", "2x3", "ma\xc3\x9f/\xc3\xb6le"});
  EXPECT_EQ(solved.exitCode, 0) << solved.err;
  EXPECT_NE(solved.out.find("3 letters\n  ma\xc3\x9f  1\n  \xc3\xb6le  1\n"), std::string::npos)
      << solved.out;
  // The four letters fill a 2 x 2 board as m a over ß ö, so the path of maß goes right and then
  // diagonally down to ß at row 1, column 0, counted from zero.
  const ProcessResult json =
      grilex(dir, {"solve", "-d", "de.txt", "--format", "json", "ma\xc3\x9f\xc3\xb6"});
  EXPECT_NE(json.out.find(R"("board":[["m","a"],["ß","ö"]])"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"({"word":"maß","points":1,"path":[[0,0],[0,1],[1,0]]})"),
            std::string::npos)
      << json.out;
  // Case is ignored for the words to check, but ss is not taken for ß: MASS fails where Maß
  // counts. The word ö is too short with one letter in two bytes. Padding goes by letters too:
  // each word fills six columns, so ö is followed by five spaces.
  const ProcessResult checked = grilex(
      dir, {"check", "-d", "de.txt", "ma\xc3\x9f\xc3\xb6", "MASS", "Ma\xc3\x9f", "\xc3\xb6"});
  EXPECT_EQ(checked.out,
            "Dictionary: de.txt (-d)\n\n"
            "MASS  0 points, not in the dictionary\n"
            "Ma\xc3\x9f   1 point\n"
            "\xc3\xb6     0 points, too short (fewer than 3 letters)\n"
            "\n1 of 3 words counted, 1 point\n");
  // Bounds count letters: 1024 of two bytes each is a word a board can hold.
  std::string longest;
  for (int i = 0; i < 1024; ++i) longest += "\xc3\xa4";
  // The first word has exactly 1024 letters and is accepted. The second has one more, 1025 letters
  // in 2050 bytes, and is the one the message names.
  const ProcessResult bound = RunProgram(kGrilex, {"check", "-d", "de.txt", "ma\xc3\x9f\xc3\xb6"},
                                         dir.path(), longest + "\n" + longest + "\xc3\xa4\n");
  EXPECT_EQ(bound.exitCode, 2);
  EXPECT_EQ(bound.err.rfind("grilex: standard input:2: word 2, ", 0), 0U) << bound.err;
  EXPECT_NE(bound.err.find("... (2050 bytes), is longer than any word a board can hold"),
            std::string::npos)
      << bound.err;
  const ProcessResult drawn =
      grilex(dir, {"random", "-d", "de.txt", "--seed", "5", "--count", "20"});
  EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
  std::istringstream boards(drawn.out);
  std::set<std::string> cells;
  for (std::string line; std::getline(boards, line);) {
    std::u32string codes;
    std::size_t bad = 0;
    ASSERT_TRUE(grilex::DecodeUtf8(line, codes, bad)) << line;
    // Each line is a 4 x 4 board: 16 cells of one letter and 3 slashes between the rows. The count
    // is taken after decoding because ß and ö would make the byte length vary from board to board.
    EXPECT_EQ(codes.size(), 16U + 3U) << line;
    for (const char32_t code : codes) {
      if (code != U'/') cells.insert(grilex::Utf8({&code, 1}));
    }
  }
  // These are the nine different letters of the three words. The fixed seed keeps the result
  // repeatable, and 20 boards of 16 cells give 320 draws in which each letter has to turn up.
  EXPECT_EQ(cells,
            (std::set<std::string>{"a", "e", "l", "m", "r", "s", "t", "\xc3\x9f", "\xc3\xb6"}));
}

// The ranges give 25 Greek, 32 Cyrillic and 26 Latin letters, 83 in all. Each is lower case, so
// strict reading accepts them, and each is a word of its own, so even one-letter words add to the
// count that is limited to 64.
TEST(UnicodeListTest, MoreThan64LettersIsNamedWithItsCount) {
  const TempDir dir;
  std::string list;
  for (char32_t code = 0x3B1; code <= 0x3C9; ++code) list += grilex::Utf8({&code, 1}) + "\n";
  for (char32_t code = 0x430; code <= 0x44F; ++code) list += grilex::Utf8({&code, 1}) + "\n";
  for (char c = 'a'; c <= 'z'; ++c) list += std::string(1, c) + "\n";
  dir.Write("many.txt", list);
  const ProcessResult result = grilex(dir, {"compile", "many.txt", "-o", "out.glx"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "grilex: cannot read dictionary many.txt: its words have 83 different letters; a word "
            "list may have at most 64\n");
}

// The words of the Debian list `name` under `options`, read on their own:
// each made letters by the same rules, those with a fault left out.
std::set<std::u32string> referenceWords(const std::string& file,
                                        const grilex_cli::DictionaryOptions& options) {
  std::ifstream in(file, std::ios::binary);
  const grilex::LetterRules rules = grilex_cli::ListRules(options);
  std::set<std::u32string> words;
  grilex::PreparedLetters prepared;
  // Splits at white space, as a list may hold several words on a line. Words that become equal
  // after folding merge in the set. Faulty words are dropped without a message, whatever the
  // options, so the result matches the loaded list only for options under which grilex accepts the
  // whole file.
  for (std::string token; in >> token;) {
    grilex::PrepareLetters(token, rules, prepared);
    if (prepared.fault == grilex::LetterFault::None) words.insert(prepared.letters);
  }
  return words;
}

// `options` uses the command-line spellings, and `groups` must not be empty, because the board
// builder takes an index modulo its size. The name serves both as the file name and, with a w in
// front, as the package name.
struct DebianList {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> groups;  // cells of several letters
};

std::string systemList(const DebianList& list) {
  return std::string(grilex_cli::SYSTEM_DICTIONARIES) + "/" + list.name;
}

// Boards of 4 x 4 and 5 x 5 drawn with the list's letter frequencies, with
// cells of several letters and blocked cells, searched by the engine over
// the list as grilex loads it and by the independent search over the
// list's words read on their own.
void expectBoardsMatch(const DebianList& list) {
  const std::string file = systemList(list);
  {
    SCOPED_TRACE(list.name);
    grilex_cli::DictionaryOptions options;
    options.file = file;
    // Only these three spellings are mapped to fields, so a list that is given another option
    // needs a line here as well.
    for (const std::string& option : list.options) {
      if (option == "--fold-case") options.foldCase = true;
      if (option == "--lenient") options.lenient = true;
      if (option == "--skip-capitalised") options.skipCapitalised = true;
    }
    grilex_cli::LoadedDictionary loaded;
    grilex_cli::LoadDictionary(options, loaded);
    const std::set<std::u32string> words = referenceWords(file, options);
    // Comparing the counts first shows a difference in reading the list before it appears as a
    // puzzling difference between the searches.
    EXPECT_EQ(static_cast<std::size_t>(loaded.words.WordCount()), words.size());
    const std::vector<std::string> letters = loaded.words.Letters();
    // The minimum of 3 letters has to agree with the 3 passed to SearchPaths below, or one search
    // would report words that the other leaves out.
    const grilex::Engine engine(loaded.words, 3);
    grilex::Solution solution;
    grilex::Random random(11);
    const std::vector<std::uint64_t> weights = loaded.words.LetterFrequencies();
    std::uint64_t total = 0;
    for (const std::uint64_t weight : weights) total += weight;
    // Picks a letter with a chance proportional to its frequency by walking through the weights.
    // With weights 5, 2 and 3 the total is 10; a point of 6 passes the first slot, leaving 1, and
    // stops at the second because 1 is less than 2. As the point is below the total, the walk ends
    // before the weights run out.
    const auto draw = [&] {
      std::uint64_t point = random.Below(total);
      std::size_t slot = 0;
      while (point >= weights[slot]) point -= weights[slot++];
      return letters[slot];
    };
    for (int round = 0; round < 4; ++round) {
      const int side = round < 2 ? 4 : 5;
      // The same board is built twice: as UTF-8 cells for the engine and as code points for the
      // reference, which keeps the two searches from sharing a form of the text.
      grilex_test::CodePointBoard reference{side, side, {}, 0};
      std::vector<std::string> cells;
      for (int cell = 0; cell < side * side; ++cell) {
        std::string text = draw();
        // Cells 3, 10, 17 and 24 get a group; with three groups these are the first, second, third
        // and first again, and a 4 x 4 board has only the first two of the cells. The letter is
        // drawn beforehand in any case, so each cell uses one draw and changing the groups does
        // not shift the other letters.
        if (cell % 7 == 3) text = list.groups[static_cast<std::size_t>(cell) % list.groups.size()];
        // Every second round blocks cell 12: the first cell of the last row on a 4 x 4 board, the
        // centre of a 5 x 5 one. A blocked cell needs both an empty text and its bit in the mask.
        // As 12 % 7 is 5, it never replaces a group.
        if (cell == 12 && round % 2 == 1) {
          text.clear();
          reference.blocked |= std::uint64_t{1} << cell;
        }
        cells.push_back(text);
        std::u32string codes;
        std::size_t bad = 0;
        grilex::DecodeUtf8(text, codes, bad);
        reference.cells.push_back(codes);
      }
      const grilex::Board board(side, side, cells, reference.blocked);
      engine.Solve(board, solution);
      // A search that ended early would have an incomplete list of words, and the comparison below
      // would then blame the engine for words it had not reached.
      ASSERT_FALSE(solution.Stopped());
      std::set<std::u32string> found;
      std::set<std::u32string> foundShort;
      for (int i = 0; i < solution.Count(); ++i) {
        std::u32string codes;
        std::size_t bad = 0;
        ASSERT_TRUE(grilex::DecodeUtf8(solution.Word(i), codes, bad));
        found.insert(codes);
        // The limit is on cells, not letters: sch and ei together are five letters on a path of
        // two cells.
        if (solution.PathLength(i) <= 5) foundShort.insert(codes);
      }
      // The reference tries only paths of up to 5 cells, which keeps it affordable. Its words are
      // looked up among all those found, since the engine may report a longer path for a word that
      // also has a short one. The other way round, only words the engine reports with a short path
      // can be expected here.
      const std::set<std::u32string> expected = grilex_test::SearchPaths(reference, words, 3, 5);
      // Guards against a comparison that passes because neither search found anything.
      EXPECT_FALSE(expected.empty()) << grilex_cli::BoardNotation(board);
      for (const std::u32string& word : expected) {
        EXPECT_EQ(found.count(word), 1U)
            << grilex::Utf8(word) << " on " << grilex_cli::BoardNotation(board);
      }
      for (const std::u32string& word : foundShort) {
        EXPECT_EQ(expected.count(word), 1U)
            << grilex::Utf8(word) << " on " << grilex_cli::BoardNotation(board);
      }
    }
  }
}

// Why a test of `list` is skipped where the list is not installed.
std::string absent(const DebianList& list) {
  return "no " + systemList(list) + " here: Debian's package w" + list.name + " provides it";
}

TEST(DebianListTest, GermanBoardsMatchTheIndependentSearch) {
  // German nouns are capitalised, so this list is folded rather than skipped. Without --lenient a
  // word with some other character makes loading fail instead of being left out.
  const DebianList list{"ngerman", {"--fold-case"}, {"sch", "ch", "ei"}};
  // GTEST_SKIP returns from the function it stands in, so it is repeated in each test body; inside
  // a helper it would end only the helper and the test would run on.
  if (!std::filesystem::is_regular_file(systemList(list))) GTEST_SKIP() << absent(list);
  expectBoardsMatch(list);
}

TEST(DebianListTest, SpanishBoardsMatchTheIndependentSearch) {
  // --lenient alone would lower capitalised words, as the case with Paris above shows; the second
  // option makes it skip them, which leaves out names.
  const DebianList list{"spanish", {"--lenient", "--skip-capitalised"}, {"ll", "ch", "rr"}};
  if (!std::filesystem::is_regular_file(systemList(list))) GTEST_SKIP() << absent(list);
  expectBoardsMatch(list);
}

TEST(DebianListTest, FrenchBoardsMatchTheIndependentSearch) {
  // Accents are not folded, so é and e are separate letters both when the board is drawn and when
  // it is searched.
  const DebianList list{"french", {"--lenient", "--skip-capitalised"}, {"qu", "ou", "ch"}};
  if (!std::filesystem::is_regular_file(systemList(list))) GTEST_SKIP() << absent(list);
  expectBoardsMatch(list);
}

}  // namespace
