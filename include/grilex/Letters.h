// Letters of any script, as the lexicon, the boards and the word lists take
// them: UTF-8 decoded strictly, normalised to NFC, and told apart by their
// Unicode category with utf8proc's tables.
//
// Tested by tests/letters_test.cpp.
#ifndef GRILEX_LETTERS_H_
#define GRILEX_LETTERS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace grilex {

// Appends the code points of `text` to `out` and returns true; on a byte that
// starts no well-formed UTF-8 sequence (a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate, a code point past U+10FFFF)
// returns false with `badByte` its offset in `text`.
bool DecodeUtf8(std::string_view text, std::u32string& out, std::size_t& badByte);

// Appends the UTF-8 of `letter`, a code point up to U+10FFFF, to `out`.
void AppendUtf8(char32_t letter, std::string& out);

// The code points of `text` in UTF-8.
std::string Utf8(std::u32string_view text);

// True for a code point of a letter category (Lu, Ll, Lt, Lm, Lo). Marks are
// not letters, even those NFC leaves standing after a letter.
bool IsLetterCode(char32_t code);

// The lower-case form of `code`, itself when it has none.
char32_t LowerCase(char32_t code);

// True when `code` has a lower-case form other than itself.
inline bool IsUpperCase(char32_t code) { return LowerCase(code) != code; }

// True for a code point a message may show as it is: anything but controls,
// format characters, separators other than the space, surrogates, private
// use and unassigned code points.
bool IsPrintableCode(char32_t code);

// `letters` normalised to NFC, in place.
void ToNfc(std::u32string& letters);

// How a word or a cell is made a string of letters.
struct LetterRules {
  // Upper-case letters are lowered; otherwise they are a fault.
  bool foldCase = false;
  // A letter with diacritics counts as its base letter: its canonical
  // decomposition without its marks (é is e, ǖ is u; ß, ø and ł have none
  // and stay).
  bool foldAccents = false;
  // Lower-case letters that stay as they are when accents are folded.
  std::u32string keep;
};

// What keeps a text from being a string of letters.
enum class LetterFault { None, Empty, InvalidUtf8, NotLetter, UpperCase };

struct PreparedLetters {
  LetterFault fault = LetterFault::None;
  // The byte of `text` where the UTF-8 goes wrong, for InvalidUtf8.
  std::size_t badByte = 0;
  // The code point at fault, after normalisation, for NotLetter and
  // UpperCase.
  char32_t badCode = 0;
  // The letters, NFC-normalised and folded as the rules say, with no fault.
  std::u32string letters;
};

// `text` as letters under `rules`: decoded, normalised to NFC, then each
// code point lowered and its accents folded as `rules` says. `out` is reused
// from call to call.
void PrepareLetters(std::string_view text, const LetterRules& rules, PreparedLetters& out);

}  // namespace grilex

#endif  // GRILEX_LETTERS_H_
