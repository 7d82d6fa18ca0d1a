// grilex solve: every word of the dictionary on one board, with its points,
// as a readable report, a word list, JSON, or the numbered reports of
// Basic_Grilex_Solver.
#include <algorithm>
#include <iostream>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "Help.h"
#include "ShowPath.h"
#include "grilex/Engine.h"
#include "grilex/PathBoard.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

// Turns one command line into one board search and prints the result in the form asked for. Both
// entry points lead to runSolve, whose callback settles the options, reads the board, loads the
// dictionary, searches, and only then writes. Words travel as indices into the Solution, so
// sorting moves plain ints and the writers look up spelling, points and path by index. The
// numbered reports skip the sort and follow the solution's own order, and --show replaces the
// report altogether.
enum class Format { Text, List, Json, Plain, Detail };
enum class Order { Alpha, Length, Points, Found };

// The names of the --format and --sort values, checked by CLI11 before they
// are looked up here.
template <typename Value>
struct Named {
  const char* name;
  Value value;
};
// This table feeds both the --format check and the lookup, so a name added here is accepted at
// once. Without a branch of its own in runSolve, it would print as text.
constexpr Named<Format> kFormats[] = {{"text", Format::Text},
                                      {"list", Format::List},
                                      {"json", Format::Json},
                                      {"plain", Format::Plain},
                                      {"detail", Format::Detail}};
// runSolve also compares against the literal "found", so renaming that entry means changing it
// there too.
constexpr Named<Order> kOrders[] = {{"alpha", Order::Alpha},
                                    {"length", Order::Length},
                                    {"points", Order::Points},
                                    {"found", Order::Found}};

template <typename Value, std::size_t N>
Value named(const Named<Value> (&values)[N], const std::string& name) {
  for (const Named<Value>& value : values) {
    if (name == value.name) return value.value;
  }
  // Reached only by a name missing from the table, which the IsMember checks keep out; the first
  // entry then serves as the fallback.
  return values[0].value;
}

template <typename Value, std::size_t N>
std::vector<std::string> names(const Named<Value> (&values)[N]) {
  std::vector<std::string> all;
  for (const Named<Value>& value : values) all.emplace_back(value.name);
  return all;
}

// The numbers of the solution's words in the order asked for; ties go
// alphabetically.
std::vector<int> sortedWords(const grilex::Solution& solution, Order order) {
  std::vector<int> words(static_cast<std::size_t>(solution.Count()));
  // The indices start as 0, 1, 2 and so on, which is already the order found, so Order::Found has
  // nothing to sort.
  std::iota(words.begin(), words.end(), 0);
  const auto alpha = [&](int a, int b) { return solution.Word(a) < solution.Word(b); };
  // Sorts by falling key, then by spelling: by points, a 5-point word precedes a 2-point one, and
  // "tea" precedes "toe" when both score 1. The search records each word once, so no two compare
  // equal and the result does not depend on std::sort being unstable.
  const auto by = [&](auto key) {
    std::sort(words.begin(), words.end(),
              [&](int a, int b) { return key(a) != key(b) ? key(a) > key(b) : alpha(a, b); });
  };
  switch (order) {
    case Order::Alpha:
      std::sort(words.begin(), words.end(), alpha);
      break;
    case Order::Length:
      by([&](int i) { return solution.Letters(i); });
      break;
    case Order::Points:
      by([&](int i) { return solution.Points(i); });
      break;
    case Order::Found:
      break;
  }
  return words;
}

// A blocked cell shows as the "." it is typed as.
const std::string& shownCell(const grilex::Board& board, int cell) {
  // Static because the function returns a reference; a local string would be gone before the
  // caller could read it.
  static const std::string kBlocked = ".";
  return board.Blocked(cell) ? kBlocked : board.Cell(cell);
}

// The board in the notation it can be typed back in: one row per line.
void writeBoard(std::ostream& out, const grilex::Board& board) {
  // Starts at 1 so that the "." of a blocked cell has its column even if no cell holds a letter.
  std::size_t width = 1;
  for (const std::string& cell : board.Cells()) width = std::max(width, LetterCount(cell));
  for (int row = 0; row < board.Rows(); ++row) {
    std::string line;
    for (int col = 0; col < board.Cols(); ++col) {
      const std::string& cell = shownCell(board, row * board.Cols() + col);
      line += cell;
      // Pads to the widest cell plus one space: with a "qu" on the board the width is 2, so "a"
      // gets two spaces and "qu" one. The last column gets none, which leaves no trailing blanks.
      if (col + 1 < board.Cols()) line += std::string(width - LetterCount(cell) + 1, ' ');
    }
    out << line << '\n';
  }
}

std::string totals(std::size_t count, int points) {
  return std::to_string(count) + (count == 1 ? " word, " : " words, ") + std::to_string(points) +
         (points == 1 ? " point" : " points");
}

void writeText(std::ostream& out, const std::string& dictionary, const grilex::Board& board,
               const grilex::Solution& solution, const std::vector<int>& words, Order order) {
  out << dictionary << "\n\n";
  writeBoard(out, board);
  std::size_t width = 0;
  for (const int i : words) width = std::max(width, static_cast<std::size_t>(solution.Letters(i)));
  const bool byLength = order == Order::Length;
  for (std::size_t n = 0; n < words.size(); ++n) {
    const std::string_view word = solution.Word(words[n]);
    const auto letters = static_cast<std::size_t>(solution.Letters(words[n]));
    // Testing n == 0 first keeps words[n - 1] in range. The headings rely on the words being
    // sorted by length, so that each length forms one run.
    if (n == 0 || (byLength && solution.Letters(words[n]) != solution.Letters(words[n - 1]))) {
      out << '\n';
      if (byLength) out << letters << (letters == 1 ? " letter\n" : " letters\n");
    }
    // Points start two columns past the longest word: if that has 7 letters, a 4-letter word gets
    // 7 - 4 + 2 = 5 spaces.
    out << "  " << word << std::string(width - letters + 2, ' ') << solution.Points(words[n])
        << '\n';
  }
  out << '\n' << totals(words.size(), solution.TotalPoints()) << '\n';
}

// The reports of the 4 x 4 solver: "N<tab>word", or with `detail` the word,
// its number and the board with the path framed and numbered.
void writeNumbered(std::ostream& out, const grilex::Board& board, const grilex::Solution& solution,
                   bool detail) {
  std::vector<int> steps(static_cast<std::size_t>(board.CellCount()), 0);
  for (int i = 0; i < solution.Count(); ++i) {
    if (!detail) {
      out << i + 1 << '\t' << solution.Word(i) << '\n';
      continue;
    }
    out << "Word: " << solution.Word(i) << '\n' << "Number of Words: " << i + 1 << '\n';
    // The buffer is shared by all the words, so without this reset cells of the previous path
    // would keep their numbers.
    std::fill(steps.begin(), steps.end(), 0);
    for (int step = 0; step < solution.PathLength(i); ++step) {
      // Steps count from 1 because 0 marks a cell off the path.
      steps[static_cast<std::size_t>(solution.PathCell(i, step))] = step + 1;
    }
    grilex::WritePathBoard(
        out, board.Rows(), board.Cols(),
        [&](int cell) -> const std::string& { return shownCell(board, cell); },
        [&](int cell) { return steps[static_cast<std::size_t>(cell)]; });
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  // The space goes in only once there is text before it, so "auco" and "nlni" become "auco nlni"
  // with no leading blank.
  for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
  return text;
}

}  // namespace

namespace {

// A non-empty `nearest` requires argv[1] to exist, since it is read to build the message; an empty
// one leaves argv[1] untouched.
int runSolve(int argc, char** argv, const std::string& nearest) {
  CLI::App app("Finds every word of the dictionary hidden in a board.", "grilex solve");
  SetUsage(app, "solve BOARD... [OPTIONS]\nsolve -i [OPTIONS]");
  // A first argument close to a command's name that is no board either was
  // meant as the command.
  const std::string mistyped = nearest.empty() ? std::string() : NotACommand(argv[1], nearest);
  std::vector<std::string> boardParts;
  BoardOptions boardOptions;
  DictionaryOptions dictionaryOptions;
  std::string formatName = "text";
  // Stays empty when --sort is not given, because the default order depends on the format and is
  // chosen in the callback.
  std::string orderName;
  std::uint64_t maxSteps = 0;
  std::vector<std::string> shown;
  app.add_option("BOARD", boardParts,
                 "The cells row by row (auconlniosaemaie, \"qu a c o ...\", auco/nlni/...); "
                 "several arguments are joined with spaces");
  AddBoardOptions(app, boardOptions);
  AddDictionaryOptions(app, dictionaryOptions);
  AddMaxStepsOption(app, maxSteps);
  app.add_option("--format", formatName,
                 "text: the board and the words by length; list: one word per line; json; "
                 "plain and detail: the numbered reports of Basic_Grilex_Solver")
      ->check(CLI::IsMember(names(kFormats)))
      ->capture_default_str();
  app.add_option("--sort", orderName,
                 "Word order: alpha, length (longest first), points or found (search order); "
                 "default length for text, alpha for list, found for json")
      ->check(CLI::IsMember(names(kOrders)));
  app.add_option("--show", shown,
                 "Draw the board with the path of each WORD lit, in place of the report; "
                 "a word not on the board is an error")
      ->type_name("WORD")
      ->excludes("--format", "--sort");

  return RunCommand(
      app, argc, argv,
      [&] {
        const Format format = named(kFormats, formatName);
        const bool numbered = format == Format::Plain || format == Format::Detail;
        // "found" is let through because it names the order these reports use anyway.
        if (numbered && !orderName.empty() && orderName != "found") {
          throw CliError{STATUS_USAGE, "--format " + formatName +
                                           " lists the words in the order found; --sort does not "
                                           "apply to it"};
        }
        const Order order = !orderName.empty()       ? named(kOrders, orderName)
                            : format == Format::Text ? Order::Length
                            : format == Format::List ? Order::Alpha
                                                     : Order::Found;
        ResolveSize(boardOptions);
        ResolveLetters(dictionaryOptions, boardOptions);
        TokenReader typed(*std::cin.rdbuf());
        // Called on the spot, so that the board can be const although its construction sits inside
        // a try block.
        const grilex::Board board = [&] {
          try {
            // The flag tells a missing BOARD from one given as an empty argument, which both join
            // to an empty text.
            return GetBoard(joined(boardParts), !boardParts.empty(), boardOptions, typed);
          } catch (const CliError& error) {
            // Only a usage error gives way to the hint about the command; other failures, and
            // every failure without a hint, pass on unchanged.
            if (mistyped.empty() || error.status != STATUS_USAGE) throw;
            throw CliError{STATUS_USAGE, mistyped};
          }
        }();
        LoadedDictionary loaded;
        LoadDictionary(dictionaryOptions, loaded);
        // The engine keeps a pointer to the dictionary's root, so `loaded` is declared before it
        // and outlives it.
        const grilex::Engine engine(loaded.words, dictionaryOptions.minLength);
        grilex::Solution solution;
        engine.Solve(board, solution, maxSteps);
        // Checked before anything is written, so a stopped search leaves no partial report on the
        // output.
        if (solution.Stopped()) throw StoppedSearch(solution);

        std::ostream& out = std::cout;
        if (!shown.empty()) {
          ShowWords(out, board, solution, loaded.words, dictionaryOptions.minLength, shown,
                    ChoosePathStyle(1));
          return;
        }
        if (numbered) {
          writeNumbered(out, board, solution, format == Format::Detail);
          return;
        }
        const std::vector<int> words = sortedWords(solution, order);
        switch (format) {
          case Format::List:
            for (const int i : words) out << solution.Word(i) << '\n';
            break;
          case Format::Json: {
            std::string text;
            AppendSolutionJson(text, board, loaded.file, solution, words);
            out << text << '\n';
            break;
          }
          // Only Text arrives here, as Plain and Detail have already returned above.
          default:
            writeText(out, DictionaryLine(dictionaryOptions, loaded.file), board, solution, words,
                      order);
        }
      },
      mistyped);
}

}  // namespace

// The empty `nearest` means no hint is built, so errors about the board keep their own message.
int RunSolve(int argc, char** argv) { return runSolve(argc, argv, {}); }

int RunDefault(int argc, char** argv, const std::string& nearest) {
  return runSolve(argc, argv, nearest);
}

}  // namespace grilex_cli
