// What the subcommands of the grilex program share: exit statuses, the board
// notation, finding and loading the dictionary, and running a command with
// its options, help and errors handled alike.
//
// Tested end to end by tests/grilex_cli_test.cpp.
#ifndef GRILEX_GRILEX_CLI_H_
#define GRILEX_GRILEX_CLI_H_

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex/Letters.h"
#include "grilex/Lexicon.h"
#include "grilex/RandomBoards.h"

namespace grilex_cli {

// Exit statuses.
constexpr int STATUS_OK = 0;
// A dictionary that cannot be read or holds an invalid word, an output that
// cannot be written, memory exhausted.
constexpr int STATUS_FAILED = 1;
// Bad options, a bad board or a bad word to check.
constexpr int STATUS_USAGE = 2;
// Ended by Ctrl-C, as a shell reports a program that SIGINT ended.
constexpr int STATUS_INTERRUPTED = 130;

// What a person can give is bounded, so that no input, however long, is
// kept whole before it is found wrong.
//
// The longest cell, in letters. A cell holds a letter or a few played as one
// ("qu", "th", "ing"); 16 is far past any such group, and keeps the longest
// word a board can hold at 1 Ki letters.
constexpr std::size_t MAX_CELL_LETTERS = 16;
// The longest word any board can hold: every cell, each of the longest kind.
constexpr std::size_t MAX_WORD_LETTERS =
    static_cast<std::size_t>(grilex::MAX_CELLS) * MAX_CELL_LETTERS;
// The most bytes of UTF-8 a letter takes.
constexpr std::size_t MAX_LETTER_BYTES = 4;
// The longest text of a board (an argument or a line of batch): every cell of
// the longest kind, each letter of the longest UTF-8, with a byte of space,
// comma or slash beside each.
constexpr std::size_t MAX_BOARD_TEXT = (MAX_LETTER_BYTES + 1) * MAX_WORD_LETTERS;
// The most words check reads from standard input. A board holds a few
// thousand words at most; the claims are all kept until the report is
// written, because its column width depends on them.
constexpr std::size_t MAX_CLAIMS = 100000;

// Ends a command: RunCommand prints "grilex: " and `message` on one line of
// standard error and exits with `status`; with no message it prints nothing,
// the status being an answer rather than an error.
struct CliError {
  int status;
  std::string message;
};

// The subcommands; each takes the arguments after the program name, with the
// subcommand's own name (or the program's) first.
int RunSolve(int argc, char** argv);
int RunCheck(int argc, char** argv);
int RunBatch(int argc, char** argv);
int RunRandom(int argc, char** argv);
int RunCompile(int argc, char** argv);
int RunBest(int argc, char** argv);
// solve, for arguments that name no command first. `nearest` is the command
// the first argument is close to, if any: when the arguments are then no
// board, the error says that the first is no command and suggests `nearest`.
int RunDefault(int argc, char** argv, const std::string& nearest);

// The letters of `text`, well-formed UTF-8: its code points.
std::size_t LetterCount(std::string_view text);

// "1 word", "2 words": `count` and `word`, with an "s" unless count is 1.
std::string Plural(long long count, const char* word);

// The version line of --version.
std::string VersionLine();

struct BoardShape {
  int rows = 0;
  int cols = 0;
};

// The rows and columns of a --size value such as "5x6". Throws CliError with
// STATUS_USAGE when it is not ROWSxCOLUMNS of at most 64 cells.
BoardShape ParseSize(const std::string& size);

// A --seed value: 0 to 2^64 - 1 in decimal digits only, so that "-1" or a
// number past the top is an error rather than some other seed. Throws
// CliError with STATUS_USAGE otherwise.
std::uint64_t ParseSeed(const std::string& text);

// A check of an option's value: a whole number from `lowest` to `highest` in
// decimal digits only, so that "-1", "1e3" or a number past the top is
// refused as "'VALUE' is not a whole number from LOWEST to HIGHEST" rather
// than read as some other number.
CLI::Validator WholeNumber(std::uint64_t lowest, std::uint64_t highest);

// Options that say how to read a board.
struct BoardOptions {
  std::string size;  // "RxC" as given, or empty
  // `size` parsed, by ResolveSize; 0 x 0 when there is none.
  BoardShape shape;
  bool qu = false;
  bool interactive = false;
  // How the cells' letters are folded: as the word list's, by
  // ResolveLetters; upper case is always lowered.
  grilex::LetterRules letters{true, false, {}};
};
// Adds --size and --qu, and -i unless `interactive` is false.
void AddBoardOptions(CLI::App& app, BoardOptions& options, bool interactive = true);
// Parses `options.size` into `options.shape`, once for a run, before any
// board is read with the options. Throws as ParseSize does.
void ResolveSize(BoardOptions& options);

// Options that choose and filter the dictionary.
struct DictionaryOptions {
  // A compiled word list or a text one; a NAME that is no file here but is
  // one in /usr/share/dict takes that. Empty: dictionary.txt here, else the
  // shipped list.
  std::string file;
  // Words with characters that are not letters, or not UTF-8, are skipped;
  // upper case is lowered unless `skipCapitalised`.
  bool lenient = false;
  // Upper-case letters are lowered.
  bool foldCase = false;
  // Words with an upper-case letter are skipped.
  bool skipCapitalised = false;
  // Letters with diacritics count as their base letters, in the list and on
  // the board, but for those of `keep`.
  bool foldAccents = false;
  std::string keep;
  int minLength = 3;
};
// Adds -d, the list options and -m.
void AddDictionaryOptions(CLI::App& app, DictionaryOptions& options);
// Adds the options of reading a word list: --lenient, --fold-case,
// --skip-capitalised, --fold-accents and --keep.
void AddListOptions(CLI::App& app, DictionaryOptions& options);
// How the words of a list are made letters under `options`. Throws CliError
// with STATUS_USAGE when --keep names something other than letters.
grilex::LetterRules ListRules(const DictionaryOptions& options);
// Folds the letters of the boards of a run as those of its word list, once,
// before a board is read. Throws as ListRules does.
void ResolveLetters(const DictionaryOptions& list, BoardOptions& board);

// Draws the letters of a lexicon's alphabet with chances proportional to how
// often its words use them, as grilex::LetterDraw draws 'a' to 'z': the same
// seed gives the same boards of a list of a to z either way.
class AlphabetDraw {
 public:
  // The letters in UTF-8 and their weights, slot by slot. Throws
  // std::invalid_argument when the weights add up to more than 64 bits hold.
  AlphabetDraw(std::vector<std::string> letterTexts, const std::vector<std::uint64_t>& weights);
  // The lexicon's letters with the frequencies of its words.
  explicit AlphabetDraw(const grilex::Lexicon& words)
      : AlphabetDraw(words.Letters(), words.LetterFrequencies()) {}

  // True when there is no letter to draw.
  bool Empty() const { return cumulative.empty() || cumulative.back() == 0; }
  // `count` cells of one letter each.
  std::vector<std::string> DrawCells(grilex::Random& random, int count) const;

 private:
  std::vector<std::string> letters;
  std::vector<std::uint64_t> cumulative;
};

// A board in the notation people type: cells row by row, either one letter
// per cell ("auconlniosaemaie", "straße": letters of any script, each a code
// point once the text is in NFC) or cells separated by spaces or commas
// ("qu a c o ...", "ll a ch e"), rows optionally separated by "/"; "." is a
// blocked cell, which no path enters. No text gives an empty cell that paths
// pass through. Upper case is lowered and accents folded as
// `options.letters` says; with `options.qu` a lone "q" cell is "qu". The shape
// comes from the rows, from --size, or from a square cell count. Throws
// CliError with STATUS_USAGE naming the cell or the shape that is wrong, and
// refuses a text of more than MAX_BOARD_TEXT bytes before reading it.
grilex::Board ParseBoard(const std::string& text, const BoardOptions& options);

// `board` on one line in the notation ParseBoard reads back (a board of one
// row with the same --size): rows separated by "/", each row its letters run
// together when no cell has more than one ("auco/nlni/osae/maie"), else its
// cells separated by spaces ("qu a c o / n l n i / ..."); "." for a blocked
// cell. An empty cell that paths pass through has no notation of its own and
// is written as "." too; no board grilex reads or draws holds one.
// A board of one cell of several letters ends with a "," ("qu,"), which keeps
// its letters together. A lone "q" cell reads back as "q" only without --qu.
std::string BoardNotation(const grilex::Board& board);

// The cells of `board` as JSON: an array of rows of cell strings, null for
// a blocked cell.
nlohmann::ordered_json BoardJson(const grilex::Board& board);

// Appends the result of one search to `out` as one JSON object without
// spaces: "line" first when `line` is above 0, then "rows", "cols", "board"
// as an array of rows of cell strings, null for a blocked cell,
// "dictionary", "words" as {"word", "points", "path"} objects, the path as
// [row, column] pairs from 0, taken in the order of `order` (indices into
// `solution`), then "count" and "points". Written straight as text, the
// bytes nlohmann's compact dump of such an object gives (invalid UTF-8
// replaced), at a fraction of the cost for a batch of many boards.
void AppendSolutionJson(std::string& out, const grilex::Board& board, const std::string& dictionary,
                        const grilex::Solution& solution, const std::vector<int>& order,
                        long long line = 0);

// `value` in decimal, appended to `out`.
void AppendNumber(std::string& out, long long value);

// Reads whitespace-separated tokens (space, tab, line feed, carriage return,
// vertical tab, form feed) from a stream buffer in blocks of what it holds
// already, so that typed input is answered as soon as a line is complete,
// and keeps no token past a bound. Takes input ahead of the token returned.
class TokenReader {
 public:
  explicit TokenReader(std::streambuf& in) : in_(in), buffer_(std::size_t{1} << 16) {}

  // Sets `token` to the next token and returns true; false at the end of the
  // input or on a read error (see Error). A token of more than `limit` bytes
  // comes back as its first limit + 1, with the rest left unread.
  bool Next(std::string& token, std::size_t limit);
  // As above, `token` pointing into the reader until the next call.
  bool Next(std::string_view& token, std::size_t limit);
  // Reads and drops what Next left unread of a long token.
  void SkipRest();
  // Sets `line` to the rest of the current line, less its line feed and a
  // carriage return before it, and returns true; false at the end of the
  // input or on a read error. Of a line longer than `limit` bytes only the
  // first limit + 1 are read, the rest left unread.
  bool NextLine(std::string& line, std::size_t limit);
  // Reads and drops the rest of the line, its line feed included.
  void SkipLine();
  // The line, from 1, on which the token last returned began.
  long long Line() const { return tokenLine_; }
  // The errno value of the read that failed, or 0.
  int Error() const { return error_; }
  // The byte of its line, from 0, at which the token last returned began.
  long long Column() const { return tokenColumn_; }
  // True when the token last returned is all of the letters a to z.
  bool Letters() const { return letters_; }

 private:
  // Runs `read` on the stream buffer; a read error ends the input.
  template <typename Read>
  void guarded(Read read);
  // Takes the next block of input into `buffer_`; false at the end or on an
  // error.
  bool fill();

  std::streambuf& in_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::string pending_;
  long long line_ = 1;
  long long tokenLine_ = 0;
  // Bytes taken before the block in `buffer_`, where the current line
  // began, and where the token last returned began in its line.
  long long consumed_ = 0;
  long long lineStart_ = 0;
  long long tokenColumn_ = 0;
  int error_ = 0;
  bool letters_ = false;
};

// Reads a board from `in` a line per row with the prompts "Enter Board",
// "-----------", then "Row 0: " and so on written to `prompts`. A row is
// its cells in the notation of ParseBoard, one letter per cell or cells
// separated by spaces or commas (but all of a line is the one cell of a row
// of one column), and must hold exactly the board's columns; blank lines
// are passed over. The shape is --size, or 4 x 4. With
// `askAgain` (a person at a terminal) a wrong row is asked for again after a
// line that says why; else it throws CliError with STATUS_USAGE naming the
// line and the row, as when input ends early. Throws with STATUS_FAILED when
// the input cannot be read.
grilex::Board ReadBoard(TokenReader& in, std::ostream& prompts, const BoardOptions& options,
                        bool askAgain = false);

// The board a command works on: read interactively from `typed` with -i
// (prompts on standard error; a wrong row asked again when standard input is
// a terminal), else parsed from `text`; a missing board or
// both at once is a usage error.
grilex::Board GetBoard(const std::string& text, bool haveText, const BoardOptions& options,
                       TokenReader& typed);

// Where -d NAME looks for a NAME that is not a file in the working folder:
// the word lists of Debian's packages (wamerican, wngerman, ...).
constexpr const char* SYSTEM_DICTIONARIES = "/usr/share/dict";

// The dictionary of a run, packed, and the file it came from.
struct LoadedDictionary {
  grilex::Lexicon words;
  std::string file;
};

// The file named with -d, or SYSTEM_DICTIONARIES/NAME when NAME, a name
// without a "/", is no file here and is one there; else "dictionary.txt" in
// the working directory when there is one (a dictionary.txt that cannot be
// told about, such as a link in a loop, is an error, not passed over); else
// the shipped word list beside the program (installed and in the build tree
// alike): compiled, ../share/grilex/words.glx, else the text,
// ../share/grilex/words.txt.
std::string FindDictionary(const DictionaryOptions& options);

// The line of a text report that names the word list `file` found with
// `options`, and why that one: "Dictionary: dictionary.txt (dictionary.txt
// in this folder; -d to choose another)", or "(-d)", or "(the shipped list;
// -d to choose another)".
std::string DictionaryLine(const DictionaryOptions& options, const std::string& file);

// Loads the dictionary FindDictionary names: a compiled word list (told by
// its first bytes) is mapped and checked whole; a text list, UTF-8 words
// separated by whitespace, is normalised to NFC, folded as the options say
// and packed, duplicates once. Throws CliError with STATUS_FAILED when it
// cannot be opened or read to the end, a compiled list fails a check (see
// grilex/Lexicon.h), its words have more than 64 letters, or a text list
// holds a word that is not UTF-8, has a character that is not a letter, an
// upper-case letter or more than MAX_WORD_LETTERS letters, unless the options
// skip or fold such words; then it says on standard error how many it
// skipped.
void LoadDictionary(const DictionaryOptions& options, LoadedDictionary& loaded);

// Parses the command line into `app`, then runs `body`, then flushes standard
// output. --help (laid out by HelpFormatter, see Help.h) and --version print
// to standard output and return 0; a bad option, a CliError, a
// DictionaryError or an output that cannot be written print one line on
// standard error and return the matching status; any other exception prints
// one line and returns STATUS_FAILED. A bad option prints `parseError`
// instead of its own line when that is not empty.
int RunCommand(CLI::App& app, int argc, char** argv, const std::function<void()>& body,
               const std::string& parseError = {});

}  // namespace grilex_cli

#endif  // GRILEX_GRILEX_CLI_H_
