/*
 * Judges claimed words against a dictionary and a solved board, with ClaimJudge remembering the
 * words that have already scored.
 */
#include "Verdicts.h"

#include <utility>

#include "grilex_cli.h"

namespace grilex_cli {

std::string AsWord(const std::string& claim, const grilex::LetterRules& rules) {
  grilex::PreparedLetters prepared;
  grilex::PrepareLetters(claim, rules, prepared);
  return prepared.fault == grilex::LetterFault::None ? grilex::Utf8(prepared.letters) : claim;
}

ClaimJudge::ClaimJudge(const grilex::Lexicon& words, const grilex::Solution& solution,
                       int minLength)
    : words_(words), minLength_(minLength) {
  for (int i = 0; i < solution.Count(); ++i) onBoard_.emplace(solution.Word(i), i);
}

Verdict ClaimJudge::Judge(const std::string& word) {
  Verdict verdict;
  // Pairs sort by word, then by number. As -1 is below every number stored, the search lands on
  // the word's first entry if it has one.
  const auto found = onBoard_.lower_bound({std::string_view(word), -1});
  // Set before the tests below, so a word refused as too short or already counted still carries
  // its number, which ShowWords needs.
  if (found != onBoard_.end() && found->first == word) verdict.found = found->second;
  if (counted_.count(word) > 0) {
    verdict.reason = "already counted";
  } else if (static_cast<int>(LetterCount(word)) < minLength_) {
    verdict.reason = "too short (fewer than " + std::to_string(minLength_) + " letters)";
  } else if (!words_.Contains(word)) {
    verdict.reason = "not in the dictionary";
  } else if (verdict.found < 0) {
    verdict.reason = "not on the board";
  } else {
    verdict.points = grilex::WordPoints(static_cast<int>(LetterCount(word)));
    // Only a scoring word is remembered, so a refused one gets the same reason when claimed again.
    counted_.insert(word);
  }
  return verdict;
}

}  // namespace grilex_cli
