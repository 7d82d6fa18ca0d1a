// grilex check: whether each word a player claims counts on a board, and if
// not why, with the points of those that count and the player's total.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Help.h"
#include "Messages.h"
#include "Verdicts.h"
#include "grilex/Engine.h"
#include "grilex/Rules.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

// The widest the column of words is padded to; a longer word is written
// whole, but the others are not padded to it.
constexpr std::size_t kMaxColumn = 32;

// A word of MAX_WORD_LETTERS letters takes up to this many bytes.
constexpr std::size_t kMostClaimBytes = MAX_LETTER_BYTES * MAX_WORD_LETTERS;

std::vector<std::string> readClaims(TokenReader& in) {
  std::vector<std::string> claims;
  std::string word;
  constexpr std::size_t kMostBytes = kMostClaimBytes;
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

// Judges claimed words one by one against a board's words, with the
// verdicts of ClaimJudge, and keeps the totals of the report.
class Judge {
 public:
  Judge(const grilex::Lexicon& words, const grilex::Solution& solution, int minLength,
        const grilex::LetterRules& rules)
      : judge_(words, solution, minLength), rules_(rules) {}

  // The points of `claim`, and why it does not count when it does not.
  std::pair<int, std::string> operator()(const std::string& claim) {
    Verdict verdict = judge_.Judge(AsWord(claim, rules_));
    ++claimed_;
    if (verdict.reason.empty()) {
      ++counted_;
      total_ += verdict.points;
    }
    return {verdict.points, std::move(verdict.reason)};
  }

  // A claim read only in part, being longer than any word.
  std::pair<int, std::string> Overlong() {
    ++claimed_;
    return {0, "longer than any word a board can hold (" + std::to_string(MAX_WORD_LETTERS) +
                   " letters)"};
  }

  long long Claimed() const { return claimed_; }
  long long Counted() const { return counted_; }
  int Total() const { return total_; }

 private:
  ClaimJudge judge_;
  const grilex::LetterRules& rules_;
  long long claimed_ = 0;
  long long counted_ = 0;
  int total_ = 0;
};

// One line of the text report: the claim padded to `width`, then its
// points and why it does not count.
void writeVerdict(std::ostream& out, const std::string& claim, std::size_t width,
                  const std::pair<int, std::string>& verdict) {
  const std::string shown = grilex::Shown(claim);
  out << shown << std::string(width - std::min(width, LetterCount(shown)) + 2, ' ');
  const int points = verdict.first;
  if (verdict.second.empty()) {
    out << points << (points == 1 ? " point\n" : " points\n");
  } else {
    out << "0 points, " << verdict.second << '\n';
  }
}

}  // namespace

int RunCheck(int argc, char** argv) {
  CLI::App app(
      "Says whether each word a player claims counts on the board, and why not. At a "
      "terminal, without WORD, each word is answered as it is typed; Ctrl-D ends the "
      "words and gives the total.",
      "grilex check");
  SetUsage(app, "check BOARD [WORD...] [OPTIONS]\ncheck -i [WORD...] [OPTIONS]");
  app.footer(
      "Exit status: 0 when every word claimed counts; 1 when one does not, or the dictionary "
      "or standard input cannot be read; 2 for a bad option or board, or a word longer than "
      "any board can hold.");
  std::string boardText;
  std::vector<std::string> claims;
  BoardOptions boardOptions;
  DictionaryOptions dictionaryOptions;
  std::uint64_t maxSteps = 0;
  std::string format = "text";
  app.add_option("BOARD", boardText, "The cells row by row, as for grilex solve");
  app.add_option("WORD", claims, "The words claimed; without any, read from standard input");
  AddBoardOptions(app, boardOptions);
  AddDictionaryOptions(app, dictionaryOptions);
  AddMaxStepsOption(app, maxSteps);
  app.add_option("--format", format,
                 "text: a line per word and the total; json: one object with the board, the "
                 "dictionary and each word's points and reason")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();

  return RunCommand(app, argc, argv, [&] {
    // With -i every argument is a claimed word.
    const bool haveText = !boardText.empty() || app.count("BOARD") > 0;
    if (boardOptions.interactive && haveText) claims.insert(claims.begin(), boardText);
    ResolveSize(boardOptions);
    ResolveLetters(dictionaryOptions, boardOptions);
    TokenReader input(*std::cin.rdbuf());
    const grilex::Board board =
        GetBoard(boardText, haveText && !boardOptions.interactive, boardOptions, input);
    const bool json = format == "json";
    // A person typing words at a terminal has each answered as it is typed;
    // a report whose column is padded to the longest needs them all first.
    const bool live = claims.empty() && !json && isatty(0) == 1;
    if (claims.empty() && !live) claims = readClaims(input);
    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    grilex::Solution solution;
    grilex::Engine(loaded.words, 1).Solve(board, solution, maxSteps);
    if (solution.Stopped()) throw StoppedSearch(solution);
    Judge judge(loaded.words, solution, dictionaryOptions.minLength, boardOptions.letters);
    std::ostream& out = std::cout;

    if (json) {
      using Json = nlohmann::ordered_json;
      Json words = Json::array();
      for (const std::string& claim : claims) {
        const auto [points, reason] = judge(claim);
        Json entry = {{"word", claim}, {"points", points}, {"counts", reason.empty()}};
        if (!reason.empty()) entry["reason"] = reason;
        words.push_back(entry);
      }
      const Json report = {
          {"rows", board.Rows()},       {"cols", board.Cols()},   {"board", BoardJson(board)},
          {"dictionary", loaded.file},  {"words", words},         {"counted", judge.Counted()},
          {"claimed", judge.Claimed()}, {"points", judge.Total()}};
      out << report.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    } else {
      out << DictionaryLine(dictionaryOptions, loaded.file) << "\n\n";
      if (live) {
        out.flush();
        std::string word;
        while (input.Next(word, kMostClaimBytes)) {
          if (word.size() > kMostClaimBytes || LetterCount(word) > MAX_WORD_LETTERS) {
            if (word.size() > kMostClaimBytes) input.SkipRest();
            out << grilex::QuotedShown(word, word.size(), false) << "  0 points, "
                << judge.Overlong().second << '\n';
          } else {
            writeVerdict(out, word, 0, judge(word));
          }
          if (!out.flush()) throw CliError{STATUS_FAILED, "cannot write standard output"};
        }
        if (input.Error() != 0) {
          throw CliError{STATUS_FAILED, std::string("cannot read standard input: ") +
                                            std::strerror(input.Error())};
        }
      } else {
        std::size_t width = 0;
        for (const std::string& claim : claims) {
          width = std::max(width, LetterCount(grilex::Shown(claim)));
        }
        width = std::min(width, kMaxColumn);
        for (const std::string& claim : claims) writeVerdict(out, claim, width, judge(claim));
      }
      const long long claimed = judge.Claimed();
      out << '\n'
          << judge.Counted() << " of " << claimed << (claimed == 1 ? " word" : " words")
          << " counted, " << judge.Total() << (judge.Total() == 1 ? " point\n" : " points\n");
    }
    // As grep's: a script can tell whether every word counted.
    if (judge.Counted() < judge.Claimed()) throw CliError{STATUS_FAILED, ""};
  });
}

}  // namespace grilex_cli
