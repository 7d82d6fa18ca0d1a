// grilex random: boards drawn with the letter frequencies of the dictionary,
// the same boards for the same seed, one per line in the notation that
// grilex batch reads.
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "Engine.h"
#include "RandomBoards.h"
#include "grilex_cli.h"

namespace grilex_cli {

namespace {

// Draws per board before --min-words gives up: enough for any reachable
// count, and a bound on the time spent on an unreachable one.
constexpr long long kMaxDraws = 1000000;

}  // namespace

// The option variables are locals bound by reference to `app`, so they hold their final values
// only once RunCommand has parsed the line. The body captures them by reference and reads them
// there.
int RunRandom(int argc, char** argv) {
  CLI::App app(
      "Draws random boards, each letter with the frequency it has in the words of the "
      "dictionary, and writes one per line in the notation grilex batch reads. The same seed "
      "gives the same boards.",
      "grilex random");
  BoardOptions boardOptions;
  DictionaryOptions dictionaryOptions;
  std::uint64_t seed = 0;
  long long count = 1;
  long long minWords = 0;
  AddBoardOptions(app, boardOptions, false);
  AddDictionaryOptions(app, dictionaryOptions);
  // Kept to tell whether --seed was given: `seed` starts at 0 and --seed 0 is a valid choice, so
  // the value alone cannot show it.
  const CLI::Option* seedOption =
      app.add_option("--seed", seed, "Seed of the draws (default: a new one each run)")
          ->type_name("N");
  app.add_option("--count", count, "Boards to draw")
      ->type_name("K")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--min-words", minWords,
                 "Draw again until the board has at least W words of --min-length letters or more")
      ->type_name("W")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();

  return RunCommand(app, argc, argv, [&] {
    const std::string size = boardOptions.size.empty() ? "4x4" : boardOptions.size;
    // The shape is checked before the dictionary is loaded.
    const BoardShape shape = ParseSize(size);
    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    const grilex::LetterWeights weights = grilex::LetterCounts(loaded.words);
    // With all weights zero there is nothing to draw in proportion to, so that dictionary is
    // refused before LetterDraw is built.
    bool anyLetter = false;
    for (const std::uint64_t weight : weights) anyLetter = anyLetter || weight > 0;
    if (!anyLetter) {
      throw CliError{STATUS_FAILED, "dictionary " + Printable(loaded.file) +
                                        " holds no words to take letter frequencies from"};
    }
    // A cheap necessary test, not a sufficient one: a count up to WordCount may still be out of
    // reach on this shape, and then the draw limit below ends the run.
    if (minWords > loaded.words.WordCount()) {
      throw CliError{STATUS_FAILED, "no board can have " + std::to_string(minWords) +
                                        " words: " + Printable(loaded.file) + " holds " +
                                        std::to_string(loaded.words.WordCount()) +
                                        (loaded.words.WordCount() == 1 ? " word" : " words")};
    }
    const grilex::LetterDraw letters(weights);
    const grilex::Engine engine(loaded.words, dictionaryOptions.minLength);
    grilex::Solution solution;
    if (seedOption->count() == 0) {
      std::random_device device;
      seed = (std::uint64_t{device()} << 32) ^ device();
    }
    // One generator serves the whole run, and rejected draws advance it too. With the other
    // options equal, --count 3 starts with the two boards of --count 2, while --min-words can
    // change which boards are written.
    grilex::Random random(seed);

    for (long long made = 0; made < count; ++made) {
      for (long long draws = 1;; ++draws) {
        std::vector<std::string> cells = letters.DrawCells(random, shape.rows * shape.cols);
        // Replaced after the draw, so "qu" cells come up as often as q was drawn.
        if (boardOptions.qu) {
          for (std::string& cell : cells) {
            if (cell == "q") cell = "qu";
          }
        }
        const grilex::Board board(shape.rows, shape.cols, std::move(cells));
        if (minWords > 0) {
          engine.Solve(board, solution);
          if (solution.Count() < minWords) {
            // Draw number kMaxDraws is still searched before the run fails; boards already written
            // stay written.
            if (draws < kMaxDraws) continue;
            throw CliError{STATUS_FAILED, "no " + size + " board with at least " +
                                              std::to_string(minWords) + " words in " +
                                              std::to_string(kMaxDraws) + " draws"};
          }
        }
        std::cout << BoardNotation(board) << '\n';
        // Tested after each board, so a failing output ends the run instead of drawing on up to
        // `count`.
        if (!std::cout) throw CliError{STATUS_FAILED, "cannot write standard output"};
        break;
      }
    }
  });
}

}  // namespace grilex_cli
