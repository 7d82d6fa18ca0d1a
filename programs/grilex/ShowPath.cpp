/*
 * Draws solved words as numbered paths over the board. ShowWords puts each word asked for in lower
 * case and gets its number in the solution from a ClaimJudge; WritePath then turns that number
 * into a grid, in the style the caller passes. Words not found are reported without holding up the
 * rest, and make the call end in an exception.
 */
#include "ShowPath.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "Messages.h"
#include "Verdicts.h"
#include "grilex_cli.h"

namespace grilex_cli {

namespace {

// ANSI: the first cell of the path black on green, the others black on
// yellow, the cells off the path dim.
constexpr const char* kStart = "\033[1;30;42m";
constexpr const char* kStep = "\033[1;30;43m";
constexpr const char* kOff = "\033[2m";
constexpr const char* kReset = "\033[0m";

// Columns a text takes: its characters, not its bytes, so that cells of
// letters outside ASCII line up.
std::size_t columns(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx; leaving them out counts
    // "é", two bytes, as one column.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Changes ASCII letters only. The bytes of other letters are outside a to z and pass through
// whole, so "é" stays in lower case even on the path.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

PathStyle ChoosePathStyle(int fd) {
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  // An unset TERM still allows colour here, unlike in TakesEscapes.
  if (isatty(fd) == 0 || (noColour != nullptr && *noColour != '\0') ||
      (term != nullptr && std::strcmp(term, "dumb") == 0)) {
    return PathStyle::Plain;
  }
  return PathStyle::Colour;
}

void WritePath(std::ostream& out, const grilex::Board& board, const grilex::Solution& solution,
               int index, PathStyle style) {
  const int points = solution.Points(index);
  out << solution.Word(index) << ", " << Plural(points, "point") << '\n';
  // The step of each cell counted from 1, which leaves 0 to mean that the cell is off the path.
  std::vector<int> steps(static_cast<std::size_t>(board.CellCount()), 0);
  for (int step = 0; step < solution.PathLength(index); ++step) {
    steps[static_cast<std::size_t>(solution.PathCell(index, step))] = step + 1;
  }
  std::vector<std::string> shown(steps.size());
  std::size_t width = 1;
  for (int cell = 0; cell < board.CellCount(); ++cell) {
    std::string& text = shown[static_cast<std::size_t>(cell)];
    const int step = steps[static_cast<std::size_t>(cell)];
    if (step > 0) {
      // A cell may hold more than one letter: "qu" as step 3 becomes "QU3", and `width` grows to 3
      // for the whole grid.
      text = upper(board.Cell(cell)) + std::to_string(step);
    } else {
      text = board.Blocked(cell) || board.Cell(cell).empty() ? "." : board.Cell(cell);
    }
    width = std::max(width, columns(text));
  }
  for (int row = 0; row < board.Rows(); ++row) {
    std::string line;
    for (int col = 0; col < board.Cols(); ++col) {
      const int cell = row * board.Cols() + col;
      const std::string& text = shown[static_cast<std::size_t>(cell)];
      const int step = steps[static_cast<std::size_t>(cell)];
      const std::string pad(width - columns(text), ' ');
      line += "  ";
      if (style == PathStyle::Colour) {
        line += step == 1 ? kStart : step > 0 ? kStep : kOff;
        // The padding comes before the reset, so a lit cell is lit over its full width. A coloured
        // line thus ends in the reset code, and the trimming below takes nothing from it.
        line += text + pad + kReset;
      } else {
        line += text + pad;
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

void ShowWords(std::ostream& out, const grilex::Board& board, const grilex::Solution& solution,
               const grilex::Lexicon& lexicon, int minLength, const std::vector<std::string>& words,
               PathStyle style) {
  ClaimJudge judge(lexicon, solution, minLength);
  std::string missing;
  bool first = true;
  for (const std::string& asked : words) {
    const std::string word = lower(asked);
    const Verdict verdict = judge.Judge(word);
    // Goes by `found`, not by the reason: a word named twice is "already counted" the second time
    // but is still on the board, so its path is drawn again.
    if (verdict.found >= 0) {
      if (!first) out << '\n';
      first = false;
      WritePath(out, board, solution, verdict.found, style);
      continue;
    }
    // One message is held back until the next missing word turns up. With three missing, two are
    // written here and the third leaves in the CliError.
    if (!missing.empty()) std::cerr << "grilex: " << missing << std::endl;
    missing = grilex::Quoted(asked) + ": " + verdict.reason;
  }
  out.flush();
  if (!missing.empty()) throw CliError{STATUS_FAILED, missing};
}

}  // namespace grilex_cli
