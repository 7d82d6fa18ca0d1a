// grilex check: whether each word a player claims counts on a board, and if
// not why, with the points of those that count and the player's total.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Messages.h"
#include "grilex/Engine.h"
#include "grilex/Rules.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

// The claim as the dictionary's words are written: NFC, lower case, folded as
// the board's letters are; as it is when it is not letters.
std::string asWord(const std::string& claim, const grilex::LetterRules& rules) {
  grilex::PreparedLetters prepared;
  grilex::PrepareLetters(claim, rules, prepared);
  return prepared.fault == grilex::LetterFault::None ? grilex::Utf8(prepared.letters) : claim;
}

// The widest the column of words is padded to; a longer word is written
// whole, but the others are not padded to it.
constexpr std::size_t kMaxColumn = 32;

std::vector<std::string> readClaims(TokenReader& in) {
  std::vector<std::string> claims;
  std::string word;
  // A word of MAX_WORD_LETTERS letters takes up to this many bytes.
  constexpr std::size_t kMostBytes = MAX_LETTER_BYTES * MAX_WORD_LETTERS;
  while (in.Next(word, kMostBytes)) {
    const auto where = [&] { return grilex::FileLine("standard input", in.Line()) + ": "; };
    if (word.size() > kMostBytes || LetterCount(word) > MAX_WORD_LETTERS) {
      const bool cut = word.size() > kMostBytes;
      throw CliError{STATUS_USAGE,
                     where() + "word " + std::to_string(claims.size() + 1) + ", " +
                         grilex::QuotedShown(word, cut ? kMostBytes : word.size(), !cut) +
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
    ResolveLetters(dictionaryOptions, boardOptions);
    TokenReader input(*std::cin.rdbuf());
    const grilex::Board board =
        GetBoard(boardText, haveText && !boardOptions.interactive, boardOptions, input);
    if (claims.empty()) claims = readClaims(input);
    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    grilex::Solution solution;
    grilex::Engine(loaded.words, 1).Solve(board, solution, maxSteps);
    if (solution.Stopped()) throw StoppedSearch(solution);
    std::set<std::string, std::less<>> onBoard;
    for (int i = 0; i < solution.Count(); ++i) onBoard.emplace(solution.Word(i));

    std::size_t width = 0;
    for (const std::string& claim : claims) {
      width = std::max(width, LetterCount(grilex::Shown(claim)));
    }
    width = std::min(width, kMaxColumn);
    std::set<std::string> counted;
    int total = 0;
    int good = 0;
    for (const std::string& claim : claims) {
      const std::string word = asWord(claim, boardOptions.letters);
      const std::string shown = grilex::Shown(claim);
      std::cout << shown << std::string(width - std::min(width, LetterCount(shown)) + 2, ' ');
      std::string reason;
      if (counted.count(word) > 0) {
        reason = "already counted";
      } else if (static_cast<int>(LetterCount(word)) < dictionaryOptions.minLength) {
        reason =
            "too short (fewer than " + std::to_string(dictionaryOptions.minLength) + " letters)";
      } else if (!loaded.words.Contains(word)) {
        reason = "not in the dictionary";
      } else if (onBoard.count(word) == 0) {
        reason = "not on the board";
      }
      if (reason.empty()) {
        const int points = grilex::WordPoints(static_cast<int>(LetterCount(word)));
        counted.insert(word);
        total += points;
        ++good;
        std::cout << points << (points == 1 ? " point\n" : " points\n");
      } else {
        std::cout << "0 points, " << reason << '\n';
      }
    }
    std::cout << '\n'
              << good << " of " << claims.size() << (claims.size() == 1 ? " word" : " words")
              << " counted, " << total << (total == 1 ? " point\n" : " points\n");
  });
}

}  // namespace grilex_cli
