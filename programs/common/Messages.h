// How both programs show outside text and places in their one-line messages:
// bytes escaped the same way, long texts cut the same way, and a place in a
// file as FILE:LINE.
//
// Tested by tests/messages_test.cpp.
#ifndef GRILEX_MESSAGES_H_
#define GRILEX_MESSAGES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace grilex {

// The most bytes of a text that a message shows.
constexpr std::size_t MAX_SHOWN = 60;

// `text` as it may stand in a message: printable ASCII as it is, except '"'
// and '\', which like every other byte are written as \xNN, so that a
// quoted text always ends at its closing quote.
std::string Escaped(std::string_view text);

// `text` escaped and in double quotes, cut after MAX_SHOWN bytes and then
// followed by "... (N bytes)". `length` is the whole text's length in bytes
// when `text` is already only the start of it, with `exact` false when only
// a lower bound is known ("... (more than N bytes)").
std::string Quoted(std::string_view text);
std::string Quoted(std::string_view text, std::size_t length, bool exact);

// `text` as Escaped shows it, but with the printable characters of well-formed
// UTF-8 past ASCII as they are: for words and cells of any script, so that
// "straße" stands as itself and "\xc3" as bytes.
std::string Shown(std::string_view text);

// As Quoted, with the text shown as Shown shows it and cut on the boundary
// of a character.
std::string QuotedShown(std::string_view text);
std::string QuotedShown(std::string_view text, std::size_t length, bool exact);

// "FILE:LINE", the place of an error in a file, with the file's name
// escaped.
std::string FileLine(std::string_view file, long long line);

}  // namespace grilex

#endif  // GRILEX_MESSAGES_H_
