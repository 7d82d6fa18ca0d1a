// Whether a word a player claims counts on a board, and why not: what
// grilex check reports and what the page of grilex serve tells a player.
#ifndef GRILEX_VERDICTS_H_
#define GRILEX_VERDICTS_H_

#include <set>
#include <string>
#include <string_view>

#include "grilex/Engine.h"
#include "grilex/Letters.h"
#include "grilex/Lexicon.h"

namespace grilex_cli {

// A claim as the dictionary's words are written: NFC, lower case, folded as
// the board's letters are by `rules`; as it is when it is not letters.
std::string AsWord(const std::string& claim, const grilex::LetterRules& rules);

struct Verdict {
  // 0 when the word does not count.
  int points = 0;
  // Empty when the word counts, else why not ("not on the board").
  std::string reason;
  // The word's number in the solution when it is on the board, else -1.
  int found = -1;
};

// Judges the claims of one player on one board, in the order they come, so
// that a word counts once.
class ClaimJudge {
 public:
  // `solution` is the search of the board for words of any length in
  // `words`; both must outlive the judge.
  ClaimJudge(const grilex::Lexicon& words, const grilex::Solution& solution, int minLength);

  // The verdict on `word`, in lower case.
  Verdict Judge(const std::string& word);

 private:
  const grilex::Lexicon& words_;
  int minLength_;
  std::set<std::string, std::less<>> counted_;
  // Each word on the board with its number in the solution.
  std::set<std::pair<std::string_view, int>> onBoard_;
};

}  // namespace grilex_cli

#endif  // GRILEX_VERDICTS_H_
