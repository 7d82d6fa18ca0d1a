/*
 * Turns outside text into something that fits a one-line message. The quoting functions cut the
 * text first and escape it afterwards, so the limit counts input bytes, not the longer escaped
 * form. Whether a size follows depends on the length passed in, so a text already shortened by its
 * caller still reports its full size.
 */
#include "Messages.h"

#include <algorithm>
#include <cstdio>

#include "grilex/Letters.h"

namespace grilex {

std::string Escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so that bytes from 0x80 up are not negative and print as two hex digits; a line
    // feed becomes \x0a.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  return shown;
}

std::string Quoted(std::string_view text) { return Quoted(text, text.size(), true); }

std::string Quoted(std::string_view text, std::size_t length, bool exact) {
  std::string quoted = "\"" + Escaped(text.substr(0, std::min(text.size(), MAX_SHOWN))) + "\"";
  if (length > MAX_SHOWN || !exact) {
    quoted += "... (";
    if (!exact) quoted += "more than ";
    quoted += std::to_string(length) + " bytes)";
  }
  return quoted;
}

std::string Shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::u32string code;
  std::size_t badByte = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    // The lead byte only sets how many bytes to try. When DecodeUtf8 refuses them, this one byte
    // is escaped and the scan resumes at the next.
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    code.clear();
    const std::string_view one = text.substr(i, length);
    if (lead >= 0x80 && one.size() == length && DecodeUtf8(one, code, badByte) &&
        IsPrintableCode(code[0])) {
      shown += one;
      i += length;
    } else {
      shown += Escaped(text.substr(i, 1));
      ++i;
    }
  }
  return shown;
}

std::string QuotedShown(std::string_view text) { return QuotedShown(text, text.size(), true); }

std::string QuotedShown(std::string_view text, std::size_t length, bool exact) {
  // With 59 ASCII bytes before a two-byte character, the cut moves from 60 back to 59.
  std::size_t cut = std::min(text.size(), MAX_SHOWN);
  // Back to the start of the character the cut falls in.
  while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
    --cut;
  }
  std::string quoted = "\"" + Shown(text.substr(0, cut)) + "\"";
  if (length > MAX_SHOWN || !exact) {
    quoted += "... (";
    if (!exact) quoted += "more than ";
    quoted += std::to_string(length) + " bytes)";
  }
  return quoted;
}

std::string FileLine(std::string_view file, long long line) {
  return Escaped(file) + ":" + std::to_string(line);
}

}  // namespace grilex
