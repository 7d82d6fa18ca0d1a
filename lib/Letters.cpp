/*
 * Turns UTF-8 text into code points and back, classifies and lowers them with utf8proc, and
 * normalises them to NFC. PrepareLetters chains these steps: it decodes, composes, folds case and
 * accents as the rules ask, composes again if folding changed something, and then checks that what
 * is left is lower-case letters. It reports the first failing stage through the fault in its
 * result. ASCII takes short cuts that never reach the Unicode tables.
 */
#include "grilex/Letters.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace grilex {

// Appends to `out` without clearing it, so on failure the code points decoded before the fault
// remain there. `badByte` is the index of the faulty sequence's first byte, even when a later byte
// is the wrong one, and is left alone on success.
bool DecodeUtf8(std::string_view text, std::u32string& out, std::size_t& badByte) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(static_cast<char32_t>(lead));
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    // The least code point of each length: below it the form is overlong.
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1FU;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0FU;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07U;
      least = 0x10000;
    } else {
      // Lands here for a stray continuation byte (0x80 to 0xBF), for 0xC0 and 0xC1, which could
      // only start overlong forms, and for 0xF5 and up, which would pass 0x10FFFF.
      badByte = i;
      return false;
    }
    // Must come before the loop below, which reads `length` - 1 bytes past the lead without
    // looking at the size.
    if (size - i < length) {
      badByte = i;
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned next = bytes[i + k];
      if ((next & 0xC0U) != 0x80U) {
        badByte = i;
        return false;
      }
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
      code = code << 6 | (next & 0x3FU);
    }
    // The lead byte alone cannot rule these out: E0 80 80 gives 0, below 0x800; F4 90 80 80 gives
    // 0x110000; ED A0 80 gives the surrogate 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      badByte = i;
      return false;
    }
    out.push_back(code);
    i += length;
  }
  return true;
}

// Expects a valid code point, as it checks neither surrogates nor the upper limit. 0xE9 takes the
// second branch and yields C3 A9.
void AppendUtf8(char32_t letter, std::string& out) {
  const auto byte = [](char32_t bits) {
    return static_cast<char>(static_cast<unsigned char>(bits));
  };
  if (letter < 0x80) {
    out += byte(letter);
  } else if (letter < 0x800) {
    out += byte(0xC0 | letter >> 6);
    out += byte(0x80 | (letter & 0x3F));
  } else if (letter < 0x10000) {
    out += byte(0xE0 | letter >> 12);
    out += byte(0x80 | (letter >> 6 & 0x3F));
    out += byte(0x80 | (letter & 0x3F));
  } else {
    out += byte(0xF0 | letter >> 18);
    out += byte(0x80 | (letter >> 12 & 0x3F));
    out += byte(0x80 | (letter >> 6 & 0x3F));
    out += byte(0x80 | (letter & 0x3F));
  }
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t code : text) AppendUtf8(code, out);
  return out;
}

namespace {

utf8proc_category_t categoryOf(char32_t code) {
  // Tested before the cast, so that a value too large for the signed type never reaches the
  // library.
  return code > 0x10FFFF ? UTF8PROC_CATEGORY_CN
                         : utf8proc_category(static_cast<utf8proc_int32_t>(code));
}

}  // namespace

bool IsLetterCode(char32_t code) {
  if (code < 0x80) return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  switch (categoryOf(code)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

char32_t LowerCase(char32_t code) {
  if (code < 0x80) return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
  if (code > 0x10FFFF) return code;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(code)));
}

// A plain space counts as printable, but the separators beyond ASCII, such as the no-break space
// U+00A0, do not.
bool IsPrintableCode(char32_t code) {
  if (code < 0x80) return code >= 0x20 && code < 0x7F;
  switch (categoryOf(code)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return false;
    default:
      return true;
  }
}

void ToNfc(std::u32string& letters) {
  // Text of ASCII alone is its own NFC.
  const auto first =
      std::find_if(letters.begin(), letters.end(), [](char32_t c) { return c >= 0x80; });
  if (first == letters.end()) return;
  const std::string utf8 = Utf8(letters);
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &composed,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (length < 0) {
    // Only running out of memory fails on well-formed text.
    std::free(composed);
    throw std::bad_alloc();
  }
  // utf8proc allocates the result with malloc, so it is released with free, even if appending to
  // `letters` throws.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> hold(composed, &std::free);
  // Needed because DecodeUtf8 appends; the old text already lives on in `utf8`.
  letters.clear();
  std::size_t ignored = 0;
  DecodeUtf8(
      std::string_view(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length)),
      letters, ignored);
}

namespace {

// Appends `code` without its diacritics to `out`.
void appendBase(char32_t code, std::u32string& out) {
  utf8proc_int32_t parts[8];
  int lastBound = 0;
  const utf8proc_ssize_t count = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(code), parts, 8,
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK), &lastBound);
  // The count is negative on error, above 8 when the parts did not fit, and 0 when the code is
  // itself a mark and was stripped away. In each case the code is kept whole rather than lost.
  if (count < 1 || count > 8) {
    out.push_back(code);
    return;
  }
  for (utf8proc_ssize_t k = 0; k < count; ++k) out.push_back(static_cast<char32_t>(parts[k]));
}

}  // namespace

void PrepareLetters(std::string_view text, const LetterRules& rules, PreparedLetters& out) {
  out.fault = LetterFault::None;
  out.badByte = 0;
  out.badCode = 0;
  out.letters.clear();
  if (text.empty()) {
    out.fault = LetterFault::Empty;
    return;
  }
  if (!DecodeUtf8(text, out.letters, out.badByte)) {
    out.fault = LetterFault::InvalidUtf8;
    return;
  }
  ToNfc(out.letters);
  if (rules.foldCase || rules.foldAccents) {
    std::u32string folded;
    folded.reserve(out.letters.size());
    for (char32_t code : out.letters) {
      if (rules.foldCase) code = LowerCase(code);
      // Looked up after lowering, so with case folding on, `keep` is matched against lower-case
      // letters: if it holds ñ, then Ñ becomes ñ and stays, while É becomes é and then e.
      if (code >= 0x80 && rules.foldAccents && rules.keep.find(code) == std::u32string::npos) {
        appendBase(code, folded);
      } else {
        folded.push_back(code);
      }
    }
    // Lowered or stripped letters may compose anew.
    if (folded != out.letters) ToNfc(folded);
    out.letters.swap(folded);
  }
  for (const char32_t code : out.letters) {
    if (!IsLetterCode(code)) {
      out.fault = LetterFault::NotLetter;
      out.badCode = code;
      return;
    }
  }
  // A second pass, so that a non-letter anywhere outranks an upper-case letter before it: without
  // case folding, "A1" reports NotLetter for the 1, not UpperCase for the A.
  for (const char32_t code : out.letters) {
    if (IsUpperCase(code)) {
      out.fault = LetterFault::UpperCase;
      out.badCode = code;
      return;
    }
  }
  if (out.letters.empty()) out.fault = LetterFault::Empty;
}

}  // namespace grilex
