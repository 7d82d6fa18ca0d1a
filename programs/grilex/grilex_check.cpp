// grilex check: whether each word a player claims counts on a board, and if
// not why, with the points of those that count and the player's total.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Messages.h"
#include "Verdicts.h"
#include "grilex/Engine.h"
#include "grilex/Rules.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

std::string lowered(std::string word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

// The widest the column of words is padded to; a longer word is written
// whole, but the others are not padded to it.
constexpr std::size_t kMaxColumn = 32;

std::vector<std::string> readClaims(TokenReader& in) {
  std::vector<std::string> claims;
  std::string word;
  while (in.Next(word, MAX_WORD_LETTERS)) {
    const auto where = [&] { return grilex::FileLine("standard input", in.Line()) + ": "; };
    if (word.size() > MAX_WORD_LETTERS) {
      throw CliError{STATUS_USAGE, where() + "word " + std::to_string(claims.size() + 1) + ", " +
                                       grilex::Quoted(word, MAX_WORD_LETTERS, false) +
                                       ", is longer than any word a board can hold (" +
                                       std::to_string(MAX_WORD_LETTERS) + " letters)"};
    }
    if (claims.size() == MAX_CLAIMS) {
      throw CliError{STATUS_USAGE,
                     where() + "more than " + std::to_string(MAX_CLAIMS) + " words to check"};
    }
    claims.push_back(word);
  }
  if (in.Error() != 0) {
    throw CliError{STATUS_FAILED,
                   std::string("cannot read standard input: ") + std::strerror(in.Error())};
  }
  return claims;
}

}  // namespace

int RunCheck(int argc, char** argv) {
  CLI::App app("Says whether each word a player claims counts on the board, and why not.",
               "grilex check");
  std::string boardText;
  std::vector<std::string> claims;
  BoardOptions boardOptions;
  DictionaryOptions dictionaryOptions;
  std::uint64_t maxSteps = 0;
  app.add_option("BOARD", boardText, "The cells row by row, as for grilex solve");
  app.add_option("WORD", claims, "The words claimed; without any, read from standard input");
  AddBoardOptions(app, boardOptions);
  AddDictionaryOptions(app, dictionaryOptions);
  AddMaxStepsOption(app, maxSteps);

  return RunCommand(app, argc, argv, [&] {
    // With -i every argument is a claimed word.
    const bool haveText = !boardText.empty() || app.count("BOARD") > 0;
    if (boardOptions.interactive && haveText) claims.insert(claims.begin(), boardText);
    ResolveSize(boardOptions);
    TokenReader input(*std::cin.rdbuf());
    const grilex::Board board =
        GetBoard(boardText, haveText && !boardOptions.interactive, boardOptions, input);
    if (claims.empty()) claims = readClaims(input);
    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    grilex::Solution solution;
    grilex::Engine(loaded.words, 1).Solve(board, solution, maxSteps);
    if (solution.Stopped()) throw StoppedSearch(solution);
    ClaimJudge judge(loaded.words, solution, dictionaryOptions.minLength);

    std::size_t width = 0;
    for (const std::string& claim : claims) width = std::max(width, grilex::Escaped(claim).size());
    width = std::min(width, kMaxColumn);
    int total = 0;
    int good = 0;
    for (const std::string& claim : claims) {
      const std::string shown = grilex::Escaped(claim);
      std::cout << shown << std::string(width - std::min(width, shown.size()) + 2, ' ');
      const Verdict verdict = judge.Judge(lowered(claim));
      if (verdict.reason.empty()) {
        total += verdict.points;
        ++good;
        std::cout << verdict.points << (verdict.points == 1 ? " point\n" : " points\n");
      } else {
        std::cout << "0 points, " << verdict.reason << '\n';
      }
    }
    std::cout << '\n'
              << good << " of " << claims.size() << (claims.size() == 1 ? " word" : " words")
              << " counted, " << total << (total == 1 ? " point\n" : " points\n");
  });
}

}  // namespace grilex_cli
