#include "Messages.h"

#include <algorithm>
#include <cstdio>

namespace grilex {

std::string Escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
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

std::string FileLine(std::string_view file, long long line) {
  return Escaped(file) + ":" + std::to_string(line);
}

}  // namespace grilex
