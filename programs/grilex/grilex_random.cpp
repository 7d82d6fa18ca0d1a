// grilex random: boards drawn with the letter frequencies of the dictionary,
// the same boards for the same seed, one per line in the notation that
// grilex batch reads.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Messages.h"
#include "grilex/Engine.h"
#include "grilex/RandomBoards.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

// Draws per board before --min-words gives up: enough for any reachable
// count, and a bound on the time spent on an unreachable one.
constexpr long long kMaxDraws = 1000000;

}  // namespace

int RunRandom(int argc, char** argv) {
  CLI::App app(
      "Draws random boards, each letter with the frequency it has in the words of the "
      "dictionary, and writes one per line in the notation grilex batch reads. The same seed "
      "gives the same boards.",
      "grilex random");
  BoardOptions boardOptions;
  DictionaryOptions dictionaryOptions;
  std::string seedText;
  long long count = 1;
  long long minWords = 0;
  std::uint64_t maxSteps = 0;
  AddBoardOptions(app, boardOptions, false);
  AddDictionaryOptions(app, dictionaryOptions);
  const CLI::Option* seedOption =
      app.add_option("--seed", seedText,
                     "Seed of the draws (default: a new one each run, said on standard error)")
          ->type_name("N");
  app.add_option("--count", count, "Boards to draw")
      ->type_name("K")
      ->check(WholeNumber(0, LLONG_MAX))
      ->capture_default_str();
  app.add_option("--min-words", minWords,
                 "Draw again until the board has at least W words of --min-length letters or more")
      ->type_name("W")
      ->check(WholeNumber(0, LLONG_MAX))
      ->capture_default_str();
  AddMaxStepsOption(app, maxSteps);

  return RunCommand(app, argc, argv, [&] {
    const std::string size = boardOptions.size.empty() ? "4x4" : boardOptions.size;
    // The shape and the seed are checked before the dictionary is loaded.
    const BoardShape shape = ParseSize(size);
    std::uint64_t seed = 0;
    if (seedOption->count() > 0) {
      seed = ParseSeed(seedText);
    } else {
      std::random_device device;
      seed = (std::uint64_t{device()} << 32) ^ device();
    }
    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    const AlphabetDraw letters(loaded.words.Letters(), loaded.words.LetterFrequencies());
    if (letters.Empty()) {
      throw CliError{STATUS_FAILED, "dictionary " + grilex::Escaped(loaded.file) +
                                        " holds no words to take letter frequencies from"};
    }
    if (minWords > loaded.words.WordCount()) {
      throw CliError{STATUS_FAILED, "no board can have " + std::to_string(minWords) +
                                        " words: " + grilex::Escaped(loaded.file) + " holds " +
                                        std::to_string(loaded.words.WordCount()) +
                                        (loaded.words.WordCount() == 1 ? " word" : " words")};
    }
    // A seed drawn is said, so that boards one liked can be drawn again.
    if (seedOption->count() == 0) {
      std::cerr << "grilex: seed " << seed << " (--seed " << seed << " draws these boards again)\n";
    }
    // Only drawing until a board holds enough words searches at all.
    const grilex::Engine engine(loaded.words, dictionaryOptions.minLength);
    grilex::Solution solution;
    grilex::Random random(seed);

    for (long long made = 0; made < count; ++made) {
      // The searches of all the draws for one board share the budget, so
      // that a dictionary whose boards all run out of steps ends the run
      // after one budget's work, not a million.
      std::uint64_t stepsLeft = maxSteps;
      for (long long draws = 1;; ++draws) {
        std::vector<std::string> cells = letters.DrawCells(random, shape.rows * shape.cols);
        if (boardOptions.qu) {
          for (std::string& cell : cells) {
            if (cell == "q") cell = "qu";
          }
        }
        const grilex::Board board(shape.rows, shape.cols, std::move(cells));
        if (minWords > 0) {
          engine.Solve(board, solution, stepsLeft);
          stepsLeft -= solution.Steps();
          if (solution.Stopped()) {
            throw CliError{STATUS_FAILED,
                           "no " + size + " board with at least " + std::to_string(minWords) +
                               (minWords == 1 ? " word" : " words") + ": the searches of " +
                               std::to_string(draws) + (draws == 1 ? " draw " : " draws ") +
                               StoppedAfter(maxSteps)};
          }
          if (solution.Count() < minWords) {
            if (draws < kMaxDraws) continue;
            throw CliError{STATUS_FAILED, "no " + size + " board with at least " +
                                              std::to_string(minWords) + " words in " +
                                              std::to_string(kMaxDraws) + " draws"};
          }
        }
        std::cout << BoardNotation(board) << '\n';
        if (!std::cout) throw CliError{STATUS_FAILED, "cannot write standard output"};
        break;
      }
    }
  });
}

}  // namespace grilex_cli
