/*
 * Builds help as plain strings, with widths measured in bytes. make_help asks for the width once
 * and joins the sections: usage and prose go straight through Wrapped, while the tables go through
 * TwoColumns, which wraps its right-hand text with the same function. SetUsage attaches this
 * layout to a CLI11 app. Apart from that, NearestName picks a suggestion by EditDistance, and
 * NotACommand words the message around such a result, empty meaning no suggestion.
 */
#include "Help.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "Messages.h"

namespace grilex_cli {

namespace {

constexpr std::size_t kDefaultWidth = 80;
constexpr std::size_t kNarrowest = 40;
// The widest the column of names grows before a wider name puts its text on
// the next line.
constexpr std::size_t kWidestName = 28;

// The names CLI11 gives a value of no name of its own.
bool genericType(const std::string& type) {
  return type.empty() || type == "TEXT" || type == "INT" || type == "UINT" || type == "FLOAT" ||
         type == "NUMBER";
}

// The name a value is shown with: the one the option was given, else its
// long name in capitals.
std::string valueName(const CLI::Option& option) {
  // CLI11 appends validators to the type after a colon, so "FILE:EXISTING" is cut to "FILE";
  // without a colon, find gives npos and the whole type stays.
  std::string type = option.get_type_name();
  type = type.substr(0, type.find(':'));
  if (!genericType(type)) return type;
  std::string name = option.get_lnames().empty() ? option.get_name() : option.get_lnames()[0];
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return name;
}

bool takesValue(const CLI::Option& option) { return option.get_expected_max() > 0; }

std::string positionalName(const CLI::Option& option) {
  return option.get_name(true) + (option.get_items_expected_max() > 1 ? "..." : "");
}

// The usage line CLI11's App `app` gives when it has none of its own.
std::string madeUsage(const CLI::App& app) {
  std::string usage = app.get_name();
  // Two passes, so that arguments come before required options whatever order they were added in.
  for (const CLI::Option* option : app.get_options()) {
    if (!option->get_positional() || option->nonpositional()) continue;
    const std::string name = positionalName(*option);
    usage += " " + (option->get_required() ? name : "[" + name + "]");
  }
  for (const CLI::Option* option : app.get_options()) {
    if (option->nonpositional() && option->get_required()) {
      const std::string name = option->get_snames().empty() ? "--" + option->get_lnames()[0]
                                                            : "-" + option->get_snames()[0];
      usage += " " + name + (takesValue(*option) ? " " + valueName(*option) : "");
    }
  }
  return usage + " [OPTIONS]";
}

}  // namespace

std::size_t HelpWidth() {
  std::size_t width = 0;
  if (const char* columns = std::getenv("COLUMNS")) {
    const std::string text = columns;
    // At most five digits, so stoul can neither overflow nor throw; "0" leaves the width at 0 and
    // falls through to the terminal.
    if (!text.empty() && text.size() < 6 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      width = static_cast<std::size_t>(std::stoul(text));
    }
  }
  winsize size{};
  if (width == 0 && isatty(1) == 1 && ioctl(1, TIOCGWINSZ, &size) == 0) width = size.ws_col;
  if (width == 0) width = kDefaultWidth;
  return std::max(width, kNarrowest);
}

std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent,
                    std::size_t first) {
  std::string out;
  // `first` is only counted, as the caller has already written those columns. With width 10,
  // indent 2 and first 0, "alpha beta gamma" keeps "alpha beta" together (5 + 1 + 4 = 10) and
  // breaks before "gamma", as 16 exceeds 10.
  std::size_t column = first;
  bool lineStart = true;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      if (!lineStart && column + 1 + word.size() > width) {
        out += '\n' + std::string(indent, ' ');
        column = indent;
        lineStart = true;
      }
      if (!lineStart) {
        out += ' ';
        ++column;
      }
      out += word;
      column += word.size();
      lineStart = false;
    }
    out += '\n';
    // Indents only when more text follows, so a final line feed leaves no trailing spaces.
    if (lines.peek() != std::char_traits<char>::eof()) {
      out += std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
  }
  if (out.empty()) out = "\n";
  return out;
}

std::string TwoColumns(const std::vector<std::pair<std::string, std::string>>& rows,
                       std::size_t width) {
  // At most a third of the width: 26 columns of 80, 13 of 40. Longer names do not count towards
  // the column, so one of them cannot push every text to the right.
  const std::size_t widest = std::min(kWidestName, width / 3);
  std::size_t names = 0;
  for (const auto& row : rows) {
    if (row.first.size() <= widest) names = std::max(names, row.first.size());
  }
  const std::size_t column = 2 + names + 2;
  std::string out;
  for (const auto& [name, text] : rows) {
    out += "  " + name;
    if (text.empty()) {
      out += '\n';
      continue;
    }
    // A name longer than `names` must not reach the padding below, where the unsigned subtraction
    // would wrap. With `names` at 10 the text starts at column 14, and a name of 6 gets 6 spaces.
    if (name.size() > names)
      out += '\n' + std::string(column, ' ');
    else
      out += std::string(column - 2 - name.size(), ' ');
    out += Wrapped(text, width, column, column);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> OptionRows(const CLI::App& app) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CLI::Option* option : app.get_options()) {
    // An empty group is how CLI11 hides an option from help.
    if (!option->nonpositional() || option->get_group().empty()) continue;
    std::string name;
    for (const std::string& letter : option->get_snames()) name += "-" + letter + ", ";
    // Four spaces stand in for "-d, ", so that the long names line up.
    if (name.empty()) name = "    ";
    std::string names;
    for (const std::string& word : option->get_lnames()) {
      names += (names.empty() ? "--" : ", --") + word;
    }
    name += names;
    if (takesValue(*option)) name += " " + valueName(*option);
    std::string text = option->get_description();
    if (takesValue(*option) && !option->get_default_str().empty()) {
      text += " (default: " + option->get_default_str() + ")";
    }
    rows.emplace_back(name, text);
  }
  return rows;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string /*name*/,
                                     CLI::AppFormatMode /*mode*/) const {
  const std::size_t width = HelpWidth();
  std::string out;
  std::istringstream usage(usage_.empty() ? madeUsage(*app) : usage_);
  std::string line;
  for (bool first = true; std::getline(usage, line); first = false) {
    const std::string lead = first ? "Usage: " : "       ";
    const std::string shown = usage_.empty() ? line : "grilex " + line;
    // Both leads are 7 wide, so usage lines start level and their continuations sit at column 11.
    out += lead + Wrapped(shown, width, lead.size() + 4, lead.size());
  }
  if (!app->get_description().empty()) out += '\n' + Wrapped(app->get_description(), width, 0, 0);
  std::vector<std::pair<std::string, std::string>> arguments;
  for (const CLI::Option* option : app->get_options()) {
    if (option->get_positional() && !option->nonpositional()) {
      arguments.emplace_back(positionalName(*option), option->get_description());
    }
  }
  if (!arguments.empty()) out += "\nArguments:\n" + TwoColumns(arguments, width);
  out += "\nOptions:\n" + TwoColumns(OptionRows(*app), width);
  if (!app->get_footer().empty()) out += '\n' + Wrapped(app->get_footer(), width, 0, 0);
  return out;
}

void SetUsage(CLI::App& app, const std::string& usage) {
  app.formatter(std::make_shared<HelpFormatter>(usage));
}

std::size_t EditDistance(const std::string& a, const std::string& b) {
  // Three rows of the table of distances between the starts of a and b.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> last(b.size() + 1);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
      // Two swapped neighbours cost one edit: "sovle" to "solve" gives 1, where two changes would
      // give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // `row` takes over the oldest row; its stale values do no harm, since each cell is written
    // before it is read.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  std::string nearest;
  // The comparison below is strict, so this limit is exclusive: up to 2 edits for words of three
  // bytes or more, 1 for two, 0 for one. On a tie the earlier name stays.
  std::size_t best = std::min<std::size_t>(3, word.size());
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(word, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::string NotACommand(const std::string& word, const std::string& nearest) {
  std::string message = "'" + grilex::Escaped(word) + "' is not a grilex command";
  if (!nearest.empty()) message += "; did you mean '" + nearest + "'?";
  return message;
}

}  // namespace grilex_cli
