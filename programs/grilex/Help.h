// The help of grilex and its commands, laid out to the width of the terminal,
// and the command a mistyped name was meant as.
//
// Tested end to end by tests/grilex_terminal_test.cpp.
#ifndef GRILEX_HELP_H_
#define GRILEX_HELP_H_

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace grilex_cli {

// The columns help is laid out in: COLUMNS when it holds a number, else the
// width of the terminal on standard output, else 80; never below 40.
std::size_t HelpWidth();

// `text` broken at spaces into lines of at most `width` columns, the first
// after `first` columns of indent and the others after `indent`; a word
// longer than a line stands alone on its own. Each line ends with a line
// feed.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent,
                    std::size_t first);

// Two columns, names on the left and what they mean on the right, wrapped
// to `width`; a name too wide for its column puts its text on the next line.
std::string TwoColumns(const std::vector<std::pair<std::string, std::string>>& rows,
                       std::size_t width);

// The rows of TwoColumns for the options of `app` that are not positional,
// in the order they were added: "-d, --dictionary FILE" and its text, with
// its default when it has one.
std::vector<std::pair<std::string, std::string>> OptionRows(const CLI::App& app);

// Lays out the help of a command: its usage lines, its description, its
// arguments, its options, and its footer, each wrapped to HelpWidth().
// Without usage lines of its own it writes one from the command's
// arguments and required options.
class HelpFormatter : public CLI::FormatterBase {
 public:
  // `usage` holds one usage line per line, each after "grilex ".
  explicit HelpFormatter(std::string usage = {}) : usage_(std::move(usage)) {}
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;

 private:
  std::string usage_;
};

// Makes `app` lay out its help with `usage` (see HelpFormatter).
void SetUsage(CLI::App& app, const std::string& usage);

// The number of edits (a letter added, dropped or changed, or two neighbours
// swapped) that turn `a` into `b`.
std::size_t EditDistance(const std::string& a, const std::string& b);

// Of `names`, the one `word` is most likely a mistyping of: within two edits
// and fewer edits than `word` has letters, the nearest first; empty when
// none is.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// "'WORD' is not a grilex command", with "; did you mean 'NAME'?" when
// `nearest` is not empty.
std::string NotACommand(const std::string& word, const std::string& nearest);

}  // namespace grilex_cli

#endif  // GRILEX_HELP_H_
