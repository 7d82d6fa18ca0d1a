// grilex solve: every word of the dictionary on one board, with its points,
// as a readable report, a word list, JSON, or the numbered reports of
// Basic_Grilex_Solver.
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Engine.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

// One found word, copied out of the Solution so that sorting leaves the Solution alone. `number`
// survives the sort and leads back to index `number` - 1 there, where the path is.
struct Found {
  std::string word;
  int points;
  int number;  // from 1, in the order found
};

std::vector<Found> foundWords(const grilex::Solution& solution) {
  std::vector<Found> words;
  words.reserve(static_cast<std::size_t>(solution.Count()));
  for (int i = 0; i < solution.Count(); ++i) {
    words.push_back({std::string(solution.Word(i)), solution.Points(i), i + 1});
  }
  return words;
}

// "found" matches no branch and leaves the search order as it is. std::sort does not keep ties in
// place, so equal lengths or points fall back to the alphabet: by length, sal, lo, cat become cat,
// sal, lo.
void sortWords(std::vector<Found>& words, const std::string& order) {
  const auto alpha = [](const Found& a, const Found& b) { return a.word < b.word; };
  if (order == "alpha") {
    std::sort(words.begin(), words.end(), alpha);
  } else if (order == "length") {
    std::sort(words.begin(), words.end(), [&](const Found& a, const Found& b) {
      return a.word.size() != b.word.size() ? a.word.size() > b.word.size() : alpha(a, b);
    });
  } else if (order == "points") {
    std::sort(words.begin(), words.end(), [&](const Found& a, const Found& b) {
      return a.points != b.points ? a.points > b.points : alpha(a, b);
    });
  }
}

// An empty cell would vanish from the row and shift the ones after it; "." is what ParseBoard
// reads as empty.
std::string shownCell(const std::string& cell) { return cell.empty() ? "." : cell; }

// The board in the notation it can be typed back in: one row per line.
void writeBoard(std::ostream& out, const grilex::Board& board) {
  // Starts at 1 because an empty cell has size 0 but is shown as one character. This also keeps
  // `width` at or above the size of any shown cell, so the unsigned subtraction below cannot wrap.
  std::size_t width = 1;
  for (const std::string& cell : board.Cells()) width = std::max(width, cell.size());
  for (int row = 0; row < board.Rows(); ++row) {
    std::string line;
    for (int col = 0; col < board.Cols(); ++col) {
      const std::string cell = shownCell(board.Cell(row, col));
      line += cell;
      // Pads to the widest cell plus one space: beside a "qu" cell, "a" gets 2 spaces and "qu"
      // gets 1. The last column gets none, so lines do not end in spaces.
      if (col + 1 < board.Cols()) line += std::string(width - cell.size() + 1, ' ');
    }
    out << line << '\n';
  }
}

// The two nouns take their plural separately, as in "1 word, 2 points".
std::string totals(std::size_t count, int points) {
  return std::to_string(count) + (count == 1 ? " word, " : " words, ") + std::to_string(points) +
         (points == 1 ? " point" : " points");
}

// `words` must already be sorted by `order`: the length headings come from comparing neighbours,
// so unsorted words would repeat headings.
void writeText(std::ostream& out, const grilex::Board& board, const std::vector<Found>& words,
               const std::string& order, int totalPoints) {
  writeBoard(out, board);
  std::size_t width = 0;
  for (const Found& found : words) width = std::max(width, found.word.size());
  const bool byLength = order == "length";
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Found& found = words[i];
    // The first word opens a block in any order, which puts a blank line after the board; testing
    // `i == 0` first also keeps `i - 1` in range.
    if (i == 0 || (byLength && found.word.size() != words[i - 1].word.size())) {
      out << '\n';
      if (byLength)
        out << found.word.size() << (found.word.size() == 1 ? " letter\n" : " letters\n");
    }
    // Points line up two columns after the longest word: with a width of 5, a word of 3 letters
    // gets 5 - 3 + 2 = 4 spaces.
    out << "  " << found.word << std::string(width - found.word.size() + 2, ' ') << found.points
        << '\n';
  }
  out << '\n' << totals(words.size(), totalPoints) << '\n';
}

void writeJson(std::ostream& out, const grilex::Board& board, const std::string& dictionary,
               const grilex::Solution& solution, const std::vector<Found>& words) {
  std::vector<int> order;
  order.reserve(words.size());
  for (const Found& found : words) order.push_back(found.number - 1);
  // An indent of -1 keeps the object on one line, and `false` leaves UTF-8 unescaped. The
  // `replace` handler substitutes U+FFFD for invalid UTF-8, where the default handler would throw,
  // for example on an odd byte in the dictionary's file name.
  out << SolutionJson(board, dictionary, solution, order)
             .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
      << '\n';
}

// The reports of the 4 x 4 solver: "N<tab>word", or with `detail` the word,
// its number and the board with the path framed and numbered.
void writeNumbered(std::ostream& out, const grilex::Board& board, const grilex::Solution& solution,
                   bool detail) {
  // For each cell, the step of the current word that enters it, from 1, or 0 when it is off the
  // path. The vector is shared by all words, so it must be cleared before each one.
  std::vector<int> visited(static_cast<std::size_t>(board.CellCount()), 0);
  for (int i = 0; i < solution.Count(); ++i) {
    if (!detail) {
      out << i + 1 << '\t' << solution.Word(i) << '\n';
      continue;
    }
    out << "Word: " << solution.Word(i) << '\n' << "Number of Words: " << i + 1 << '\n';
    std::fill(visited.begin(), visited.end(), 0);
    for (int step = 0; step < solution.PathLength(i); ++step) {
      visited[static_cast<std::size_t>(solution.PathCell(i, step))] = step + 1;
    }
    for (int row = 0; row < board.Rows(); ++row) {
      for (int col = 0; col < board.Cols(); ++col) {
        const std::string& cell = board.Cell(row, col);
        const int index = row * board.Cols() + col;
        // Both forms put four characters around the cell, so framed and plain cells of equal size
        // keep the columns aligned.
        if (visited[static_cast<std::size_t>(index)] > 0) {
          out << " '" << cell << "' ";
        } else {
          out << "  " << cell << "  ";
        }
      }
      out << '\t';
      for (int col = 0; col < board.Cols(); ++col) {
        // The second grid, after the tab, shows the steps: on a 4 x 4 board, a path through cells
        // 5, 1, 0 makes the first row 3 2 0 0.
        const int index = row * board.Cols() + col;
        out << "  " << visited[static_cast<std::size_t>(index)] << "  ";
      }
      out << '\n';
    }
    out << '\n';
  }
}

// Testing `text` rather than a position avoids a leading space. Because an empty argument also
// joins to "", RunSolve passes whether a board was given separately.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
  return text;
}

}  // namespace

int RunSolve(int argc, char** argv) {
  CLI::App app("Finds every word of the dictionary hidden in a board.", "grilex solve");
  std::vector<std::string> boardParts;
  BoardOptions boardOptions;
  DictionaryOptions dictionaryOptions;
  std::string format = "text";
  // Left empty, and without a default in the help, so that the body can tell a --sort that was
  // given from none.
  std::string order;
  std::uint64_t maxSteps = 0;
  app.add_option("BOARD", boardParts,
                 "The cells row by row (auconlniosaemaie, \"qu a c o ...\", auco/nlni/...); "
                 "several arguments are joined with spaces");
  AddBoardOptions(app, boardOptions);
  AddDictionaryOptions(app, dictionaryOptions);
  AddMaxStepsOption(app, maxSteps);
  app.add_option("--format", format,
                 "text: the board and the words by length; list: one word per line; json; "
                 "plain and detail: the numbered reports of Basic_Grilex_Solver")
      ->check(CLI::IsMember({"text", "list", "json", "plain", "detail"}))
      ->capture_default_str();
  app.add_option("--sort", order,
                 "Word order: alpha, length (longest first), points or found (search order); "
                 "default length for text, alpha for list, found for json")
      ->check(CLI::IsMember({"alpha", "length", "points", "found"}));

  return RunCommand(app, argc, argv, [&] {
    const bool numbered = format == "plain" || format == "detail";
    // "--sort found" is let through, since it asks for what these formats do anyway.
    if (numbered && !order.empty() && order != "found") {
      throw CliError{STATUS_USAGE, "--format " + format +
                                       " lists the words in the order found; --sort does not "
                                       "apply to it"};
    }
    if (order.empty()) {
      order = format == "text" ? "length" : format == "list" ? "alpha" : "found";
    }
    // The board comes before the dictionary, so a mistyped board is reported without waiting for
    // the load.
    TokenReader typed(*std::cin.rdbuf());
    const grilex::Board board =
        GetBoard(joined(boardParts), !boardParts.empty(), boardOptions, typed);
    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    const grilex::Engine engine(loaded.words, dictionaryOptions.minLength);
    grilex::Solution solution;
    engine.Solve(board, solution, maxSteps);
    // Checked before anything is written, so standard output stays empty when the search is cut
    // short.
    if (solution.Stopped()) throw StoppedSearch(solution);

    std::ostream& out = std::cout;
    // The numbered reports read paths and order straight from the Solution and need no sorted
    // copy.
    if (numbered) {
      writeNumbered(out, board, solution, format == "detail");
      return;
    }
    std::vector<Found> words = foundWords(solution);
    sortWords(words, order);
    if (format == "list") {
      for (const Found& found : words) out << found.word << '\n';
    } else if (format == "json") {
      writeJson(out, board, loaded.file, solution, words);
    } else {
      writeText(out, board, words, order, solution.TotalPoints());
    }
  });
}

}  // namespace grilex_cli
