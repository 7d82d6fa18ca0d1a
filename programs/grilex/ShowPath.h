// grilex solve --show: the board drawn with the path of each word named,
// in colour on a terminal and with step numbers everywhere.
#ifndef GRILEX_SHOW_PATH_H_
#define GRILEX_SHOW_PATH_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "grilex/Engine.h"
#include "grilex/Lexicon.h"

namespace grilex_cli {

enum class PathStyle { Plain, Colour };

// Colour when the file descriptor is a terminal, NO_COLOR is unset or empty
// and TERM is not "dumb".
PathStyle ChoosePathStyle(int fd);

// Writes the word numbered `index` in `solution` with its points, then the
// board with the cells of its path in upper case, each followed by its step
// from 1; in colour the path is lit too, the first cell apart.
void WritePath(std::ostream& out, const grilex::Board& board, const grilex::Solution& solution,
               int index, PathStyle style);

// Writes the path of each of `words` (any case) found in `solution`, the
// search of `board` for words of `minLength` letters or more in `lexicon`.
// A word not there gets a line "grilex: WORD: REASON" on standard error, with
// the reasons of grilex check; when any is missing, the last of those lines
// comes as the CliError thrown, with STATUS_FAILED, once the others are
// written.
void ShowWords(std::ostream& out, const grilex::Board& board, const grilex::Solution& solution,
               const grilex::Lexicon& lexicon, int minLength, const std::vector<std::string>& words,
               PathStyle style);

}  // namespace grilex_cli

#endif  // GRILEX_SHOW_PATH_H_
