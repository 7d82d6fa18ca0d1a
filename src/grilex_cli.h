// What the subcommands of the grilex program share: exit statuses, the board
// notation, finding and loading the dictionary, and running a command with
// its options, help and errors handled alike.
//
// Tested end to end by tests/grilex_cli_test.cpp.
#ifndef GRILEX_GRILEX_CLI_H_
#define GRILEX_GRILEX_CLI_H_

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Dictionary.h"
#include "Engine.h"

namespace grilex_cli {

// Exit statuses.
constexpr int STATUS_OK = 0;
// A dictionary that cannot be read or holds an invalid word, an output that
// cannot be written, memory exhausted.
constexpr int STATUS_FAILED = 1;
// Bad options, a bad board or a bad word to check.
constexpr int STATUS_USAGE = 2;

// The longest line batch reads as a board; longer lines are reported
// without being kept.
constexpr std::size_t MAX_BOARD_TEXT = 4096;

// Ends a command: RunCommand prints "grilex: " and `message` on one line of
// standard error and exits with `status`.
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

// The version line of --version.
std::string VersionLine();

// Options that say how to read a board.
struct BoardOptions {
  std::string size;  // "RxC", or empty
  bool qu = false;
  bool interactive = false;
};
// Adds --size and --qu, and -i unless `interactive` is false.
void AddBoardOptions(CLI::App& app, BoardOptions& options, bool interactive = true);

// The rows and columns of a --size value such as "5x6". Throws CliError with
// STATUS_USAGE when it is not ROWSxCOLUMNS of at most 64 cells.
struct BoardShape {
  int rows = 0;
  int cols = 0;
};
BoardShape ParseSize(const std::string& size);

// Options that choose and filter the dictionary.
struct DictionaryOptions {
  std::string file;  // empty: dictionary.txt here, else the shipped list
  bool lenient = false;
  int minLength = 3;
};
void AddDictionaryOptions(CLI::App& app, DictionaryOptions& options);

// A board in the notation people type: cells row by row, either one letter
// per cell ("auconlniosaemaie") or cells separated by spaces or commas
// ("qu a c o ..."), rows optionally separated by "/"; "." is an empty cell.
// Upper case is lowered; with `options.qu` a lone "q" cell is "qu". The shape
// comes from the rows, from --size, or from a square cell count. Throws
// CliError with STATUS_USAGE naming the cell or the shape that is wrong.
grilex::Board ParseBoard(const std::string& text, const BoardOptions& options);

// `board` on one line in the notation ParseBoard reads back (a board of one
// row with the same --size): rows separated by "/", each row its letters run
// together when no cell has more than one ("auco/nlni/osae/maie"), else its
// cells separated by spaces ("qu a c o / n l n i / ..."); "." for an empty cell.
std::string BoardNotation(const grilex::Board& board);

// The result of one search: "rows", "cols", "board" as an array of rows of
// cell strings, "dictionary", "words" as {"word", "points", "path"} objects,
// the path as [row, column] pairs from 0, taken in the order of `order`
// (indices into `solution`), then "count" and "points".
nlohmann::ordered_json SolutionJson(const grilex::Board& board, const std::string& dictionary,
                                    const grilex::Solution& solution,
                                    const std::vector<int>& order);

// Reads a board from `in` a row at a time with the prompts "Enter Board",
// "-----------", then "Row 0: " and so on written to `prompts`; each cell is
// one whitespace-separated token in the notation of ParseBoard. The shape is
// --size, or 4 x 4. Throws CliError when input ends early or a cell is bad.
grilex::Board ReadBoard(std::istream& in, std::ostream& prompts, const BoardOptions& options);

// The board a command works on: read interactively with -i, else parsed from
// `text`; a missing board or both at once is a usage error.
grilex::Board GetBoard(const std::string& text, bool haveText, const BoardOptions& options);

// The dictionary of a run and the file it came from.
struct LoadedDictionary {
  Dictionary words;
  std::string file;
};

// The file named with -d; else "dictionary.txt" in the working directory when
// there is one; else the shipped word list, ../share/grilex/words.txt beside
// the program (installed and in the build tree alike).
std::string FindDictionary(const DictionaryOptions& options);

// Loads the dictionary FindDictionary names. Throws CliError with
// STATUS_FAILED when it cannot be read or (unless lenient) holds a word
// with a character outside a to z; lenient loading lowers upper case, skips
// other words and says on standard error how many it skipped.
void LoadDictionary(const DictionaryOptions& options, LoadedDictionary& loaded);

// Parses the command line into `app`, then runs `body`, then flushes standard
// output. --help and --version print to standard output and return 0; a bad
// option, a CliError, a DictionaryError or an output that cannot be written
// print one line on standard error and return the matching status.
int RunCommand(CLI::App& app, int argc, char** argv, const std::function<void()>& body);

// A word or token as it may be shown in one line of an error message: bytes
// that are not printable ASCII are written as \xNN.
std::string Printable(const std::string& text);

// Cell `index` of `board` as people count: "row 2, column 3" from 1.
std::string CellName(const grilex::Board& board, int index);

}  // namespace grilex_cli

#endif  // GRILEX_GRILEX_CLI_H_
