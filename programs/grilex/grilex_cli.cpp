/*
 * Turns what a user types into boards and word lists for the grilex programs, and writes boards
 * and solutions back as text or JSON. The option functions fill BoardOptions and
 * DictionaryOptions; ResolveSize and ResolveLetters then run before a board is read, since
 * ParseBoard and ReadBoard use the shape and letter rules they leave there. Both readers pass
 * cells through cellFromToken and ReadCells to makeBoard. LoadDictionary picks a file with
 * FindDictionary, then loads a compiled lexicon or streams text through TokenReader into
 * TextWords. Failures travel as CliError up to RunCommand, which prints them and picks the exit
 * status.
 */
#include "grilex_cli.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <utility>

#include "Help.h"
#include "InputBuffer.h"
#include "Messages.h"
#include "grilex/Rules.h"

namespace grilex_cli {

namespace fs = std::filesystem;

namespace {

using grilex::IsLetter;
using grilex::IsSpace;

bool allLetters(std::string_view word) { return std::all_of(word.begin(), word.end(), IsLetter); }

// What separates the cells of a board typed with separators.
bool isSeparator(char c) { return IsSpace(c) || c == ','; }

using Shape = BoardShape;

// Splits at the first x or X and reads both sides as decimal, so "5x6" gives 5 rows and 6 columns.
// Signs, spaces and a second x are refused. As a zero side is refused too, zero rows in a shape
// can mean that no size was given, which is how ParseBoard and ReadBoard take it.
Shape parseSize(const std::string& size) {
  const auto bad = [&] {
    return CliError{STATUS_USAGE, "--size " + grilex::Escaped(size) +
                                      ": expected ROWSxCOLUMNS, such as 4x4 or 5x6"};
  };
  const auto x = size.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 == size.size()) throw bad();
  const auto number = [&](const std::string& digits) {
    // Three digits hold a side to 999, so neither the sum below nor rows times columns, at most
    // 998001, can overflow an int.
    if (digits.size() > 3)
      throw CliError{STATUS_USAGE,
                     "--size " + grilex::Escaped(size) + ": a board has at most 64 cells"};
    int value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') throw bad();
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const Shape shape{number(size.substr(0, x)), number(size.substr(x + 1))};
  // By now the text is known to be digits around one x, so it goes into the messages without
  // Escaped.
  if (shape.rows < 1 || shape.cols < 1) {
    throw CliError{STATUS_USAGE, "--size " + size + ": rows and columns start at 1"};
  }
  if (shape.rows * shape.cols > grilex::MAX_CELLS) {
    throw CliError{STATUS_USAGE, "--size " + size + ": a board has at most 64 cells"};
  }
  return shape;
}

// The indices count from 0 and are shown from 1: index 5, row 1, column 1 reads "board cell 6 (row
// 2, column 2)". A negative row means that the place in the grid is unknown, and the bracketed
// part is left out.
std::string cellPlace(int index, int row, int col) {
  std::string place = "board cell " + std::to_string(index + 1);
  if (row >= 0) {
    place += " (row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) + ")";
  }
  return place;
}

// `code` as a message shows it between single quotes.
std::string shownCode(char32_t code) {
  std::string utf8;
  grilex::AppendUtf8(code, utf8);
  return "'" + grilex::Shown(utf8) + "'";
}

// The cell a typed token stands for, or nothing for a blocked cell; `place`
// names it in an error. The token may be cut short past MAX_CELL_LETTERS.
std::optional<std::string> cellFromToken(const std::string& token, const BoardOptions& options,
                                         const std::string& place) {
  // Tested first, so that a dot inside a longer token, as in "a.", can be refused below with a
  // message about blocked cells.
  if (token == ".") return std::nullopt;
  if (token.find('.') != std::string::npos) {
    throw CliError{STATUS_USAGE, place + ": " + grilex::QuotedShown(token) +
                                     R"(: a blocked cell is a "." on its own)"};
  }
  // Letters a to z in either case, the common cell, need only lowering.
  const auto latin = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Longer tokens fall through to the general path, whose length check names the excess.
  if (!token.empty() && token.size() <= MAX_CELL_LETTERS &&
      std::all_of(token.begin(), token.end(), latin)) {
    std::string cell = token;
    // The two cases of an ASCII letter differ in bit 0x20: 'Q' is 0x51 and becomes 0x71, 'q'. This
    // is right for letters alone, which the test above has made sure of.
    for (char& c : cell) c = static_cast<char>(c | 0x20);
    // Compared after lowering, so that Q and q both become "qu"; a cell already typed as "qu"
    // stays as it is.
    if (options.qu && cell == "q") return "qu";
    return cell;
  }
  grilex::PreparedLetters cell;
  grilex::PrepareLetters(token, options.letters, cell);
  switch (cell.fault) {
    case grilex::LetterFault::InvalidUtf8:
      throw CliError{STATUS_USAGE, place + ": " + grilex::QuotedShown(token) +
                                       " is not valid UTF-8 (at byte " +
                                       std::to_string(cell.badByte + 1) + ")"};
    case grilex::LetterFault::NotLetter:
    case grilex::LetterFault::UpperCase:
      throw CliError{STATUS_USAGE, place + ": " + shownCode(cell.badCode) + " is not a letter"};
    case grilex::LetterFault::Empty:
    case grilex::LetterFault::None:
      break;
  }
  // Counted in code points after preparation, not in typed bytes, so a letter of several bytes
  // counts once.
  if (cell.letters.size() > MAX_CELL_LETTERS) {
    throw CliError{STATUS_USAGE, place + ": " + grilex::QuotedShown(token) +
                                     " is longer than a cell can be (" +
                                     std::to_string(MAX_CELL_LETTERS) + " letters)"};
  }
  if (options.qu && cell.letters == U"q") return "qu";
  return grilex::Utf8(cell.letters);
}

// The cells of one row typed with -i, in the notation of a board: separated
// by spaces or commas when it holds any, else one letter per cell; but the
// one cell of a row of one column is all that is typed, as "qu" is.
std::vector<std::string> rowTokens(const std::string& line, std::size_t cols) {
  // Without the test for one column, "qu" would split into q and u and the row be refused for
  // having two cells.
  const bool separated = cols == 1 || std::any_of(line.begin(), line.end(), isSeparator);
  std::vector<std::string> tokens;
  if (!separated) {
    // One cell a code point once the row is in NFC, as ParseBoard splits a
    // board; a row that is not UTF-8 stays whole, for its cell to say so.
    std::u32string codes;
    std::size_t badByte = 0;
    if (!grilex::DecodeUtf8(line, codes, badByte)) return {line};
    grilex::ToNfc(codes);
    for (const char32_t code : codes) tokens.push_back(grilex::Utf8({&code, 1}));
    return tokens;
  }
  std::string token;
  for (const char c : line) {
    // Runs of separators make no empty cells: "a, b" gives two tokens.
    if (!isSeparator(c)) {
      token += c;
    } else if (!token.empty()) {
      tokens.push_back(std::move(token));
      // A moved-from string has no guaranteed content, so it is cleared before the next cell is
      // gathered.
      token.clear();
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

std::string readError(const std::string& what, int error) {
  return "cannot read " + what + ": " + std::strerror(error);
}

// Why the dictionary `file` did not open, from the errno value of the open.
std::string whyNotOpened(const std::string& file, int error) {
  std::error_code ignored;
  // symlink_status looks at the link itself, not its target. A link that is there although the
  // open reported ENOENT is therefore one whose target is missing, which the plain error text
  // would not tell.
  if (error == ENOENT && fs::is_symlink(fs::symlink_status(file, ignored))) {
    return "it is a symbolic link to " + grilex::Escaped(fs::read_symlink(file, ignored).string()) +
           ", which does not exist";
  }
  return std::strerror(error);
}

std::string longerThanAnyWord() {
  return "longer than any word a board can hold (" + std::to_string(MAX_WORD_LETTERS) + " letters)";
}

// The cells of a board as they are read: their letters, and which are
// blocked.
struct ReadCells {
  // A blocked cell keeps an empty string here, so that one index means the same cell in `texts`
  // and as a bit of `blocked`.
  std::vector<std::string> texts;
  std::uint64_t blocked = 0;

  std::size_t size() const { return texts.size(); }
  // The shift binds tighter than the &, so this reads bit `cell`; `cell` must be below 64.
  bool Blocked(std::size_t cell) const { return (blocked >> cell & 1U) != 0; }
  // A blocked cell past the most a board holds is left to the check of the
  // cell count.
  void push_back(std::optional<std::string> cell) {
    // Shifting a 64-bit value by 64 or more is undefined, so a cell past MAX_CELLS is kept as text
    // without a bit.
    if (!cell && texts.size() < static_cast<std::size_t>(grilex::MAX_CELLS)) {
      // The bit is set before the text is added, while texts.size() is still the index of this
      // cell.
      blocked |= std::uint64_t{1} << texts.size();
    }
    texts.push_back(cell ? std::move(*cell) : std::string());
  }
};

// The Board constructor refuses bad cells with std::invalid_argument. Translated here, that
// becomes a usage error; otherwise RunCommand would report it as a failed run.
grilex::Board makeBoard(int rows, int cols, ReadCells cells) {
  try {
    return {rows, cols, std::move(cells.texts), cells.blocked};
  } catch (const std::invalid_argument& error) {
    throw CliError{STATUS_USAGE, std::string("board: ") + error.what()};
  }
}

// Linux keeps a link to the running program at this path. Where it cannot be read the result is
// empty, and FindDictionary then passes over the places relative to the program.
std::string programPath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

}  // namespace

// In UTF-8 the later bytes of a character have the form 10xxxxxx, so counting the other bytes
// counts code points: "né" is 6E C3 A9 and gives 2. An accent written as a separate mark counts as
// one more. The text is not checked for validity.
std::size_t LetterCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

// Adds a plain s for any count but 1, so 0 gives "0 cells"; a word with an irregular plural does
// not fit.
std::string Plural(long long count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string VersionLine() { return std::string("grilex ") + GRILEX_VERSION; }

// Keeps a failed read in error_ instead of letting the exception out, so that callers see an
// ordinary end of data and ask for the error afterwards.
template <typename Read>
void TokenReader::guarded(Read read) {
  try {
    read();
  } catch (const std::ios_base::failure& failure) {
    const std::error_code code = failure.code();
    // Codes of these two categories are errno values that strerror can explain. Another category
    // numbers its errors in its own way, and a zero would read as no error, so both become EIO.
    const bool system =
        code.category() == std::generic_category() || code.category() == std::system_category();
    error_ = system && code.value() != 0 ? code.value() : EIO;
  }
}

// Replaces the whole block, so views into buffer_ are void after it. consumed_ becomes the input
// offset of buffer_[0]: after a block of 100 bytes, index 5 of the next one is offset 105. False
// means the end of the input or a failure; error_ tells which, and once set it stops further
// reads.
bool TokenReader::fill() {
  consumed_ += static_cast<long long>(end_);
  // Reset before the read, so that a read that throws leaves an empty block.
  pos_ = end_ = 0;
  if (error_ != 0) return false;
  guarded([&] { end_ = grilex::ReadReady(in_, buffer_.data(), buffer_.size()); });
  return end_ > 0;
}

// Finds the next run of bytes that are not spaces. A token longer than `limit` comes back cut at
// limit + 1 bytes, which is how the caller recognises it: with a limit of 10, a 25-byte token
// gives 11 bytes. The rest stays unread, so SkipRest must follow or the next call hands it out as
// a token. The view holds until the next read.
bool TokenReader::Next(std::string_view& token, std::size_t limit) {
  token = {};
  const char* p = buffer_.data() + pos_;
  const char* end = buffer_.data() + end_;
  for (;;) {
    while (p < end && IsSpace(*p)) {
      if (*p == '\n') {
        ++line_;
        // The input offset of the byte after the newline, from which columns are measured.
        lineStart_ = consumed_ + (p - buffer_.data()) + 1;
      }
      ++p;
    }
    if (p < end) break;
    if (!fill()) return false;
    p = buffer_.data();
    end = p + end_;
  }
  tokenLine_ = line_;
  // Both offsets count from the start of the input, so the column, in bytes from 0, stays right
  // for a line that began in an earlier block.
  tokenColumn_ = consumed_ + (p - buffer_.data()) - lineStart_;
  // Most tokens lie within one block and are handed out in place; one that
  // runs on into the next is gathered in `pending_`.
  const char* const start = p;
  // One byte past the limit is enough to recognise a token that is too long, and bounds the work
  // on an endless one.
  const char* const stop = start + std::min(static_cast<std::size_t>(end - start), limit + 1);
  bool letters = true;
  while (p < stop && !IsSpace(*p)) {
    letters = letters && IsLetter(*p);
    ++p;
  }
  pos_ = static_cast<std::size_t>(p - buffer_.data());
  token = std::string_view(start, static_cast<std::size_t>(p - start));
  letters_ = letters;
  // Stopping short of the block's end means that a space or the limit ended the token; one that
  // reaches the end may go on in the next block.
  if (p < end || token.size() > limit) return true;
  // Copied before fill() overwrites the block that `token` points into.
  pending_.assign(token);
  while (fill()) {
    // pending_ holds at most `limit` bytes at this point, so there is room for at least one more.
    const std::size_t rest = std::min(end_, limit + 1 - pending_.size());
    while (pos_ < rest && !IsSpace(buffer_[pos_])) ++pos_;
    pending_.append(buffer_.data(), pos_);
    if (pos_ < end_ || pending_.size() > limit) break;
  }
  token = pending_;
  // The flag set earlier covered just the part in the first block.
  letters_ = allLetters(token);
  // The end of the input ends the token; a read error loses it.
  return error_ == 0;
}

bool TokenReader::Next(std::string& token, std::size_t limit) {
  std::string_view view;
  const bool found = Next(view, limit);
  token.assign(view);
  return found;
}

// Drops what is left of a token that Next cut short. It stops on the space after the token rather
// than past it, so that Next still counts a newline there. After a whole token nothing is dropped.
void TokenReader::SkipRest() {
  for (;;) {
    while (pos_ < end_ && !IsSpace(buffer_[pos_])) ++pos_;
    if (pos_ < end_ || !fill()) return;
  }
}

// Drops input up to and including the next newline. It is meant for a line that NextLine cut
// short; after a complete line it would drop the one that follows.
void TokenReader::SkipLine() {
  for (;;) {
    const char* const start = buffer_.data() + pos_;
    const char* const end = buffer_.data() + end_;
    const char* const newline = std::find(start, end, '\n');
    pos_ = static_cast<std::size_t>(newline - buffer_.data());
    if (newline < end) {
      ++pos_;
      ++line_;
      return;
    }
    if (!fill()) return;
  }
}

// Reads one line without its newline or a carriage return before it. A line over `limit` bytes
// comes back with limit + 1 bytes and the rest unread, for SkipLine to drop. A last line without a
// newline still counts; false means that nothing was left or that the read failed.
bool TokenReader::NextLine(std::string& line, std::size_t limit) {
  line.clear();
  // line_ moves on once the newline is taken, so the number of this line is noted first.
  tokenLine_ = line_;
  // Separates an empty line, which is a result, from the end of the input, which is not.
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !fill()) return any && error_ == 0;
    any = true;
    const char* const start = buffer_.data() + pos_;
    const char* const end = buffer_.data() + end_;
    // The extra byte leaves room for the newline of a line of exactly `limit` bytes, so such a
    // line is still taken whole.
    const std::size_t room = limit + 1 - line.size();
    const char* const stop = start + std::min(static_cast<std::size_t>(end - start), room);
    const char* const newline = std::find(start, stop, '\n');
    line.append(start, newline);
    pos_ = static_cast<std::size_t>(newline - buffer_.data());
    if (newline < stop) {
      ++pos_;
      ++line_;
      break;
    }
    if (line.size() > limit) break;
  }
  if (!line.empty() && line.size() <= limit && line.back() == '\r') line.pop_back();
  return true;
}

// Builds a CLI11 check, which returns an empty string for a good value and the error text for a
// bad one. The bounds are both included.
CLI::Validator WholeNumber(std::uint64_t lowest, std::uint64_t highest) {
  return {[lowest, highest](std::string& text) {
            std::uint64_t value = 0;
            // The largest 64-bit number, 18446744073709551615, has 20 digits.
            bool whole = !text.empty() && text.size() <= 20;
            for (const char c : text) {
              const auto digit = static_cast<std::uint64_t>(c - '0');
              // Tests for overflow before multiplying. With value 1844674407370955161 a next digit
              // 5 passes, as (UINT64_MAX - 5) / 10 is that same number, while 6 gives one less and
              // fails.
              whole = whole && c >= '0' && c <= '9' && value <= (UINT64_MAX - digit) / 10;
              if (!whole) break;
              value = value * 10 + digit;
            }
            if (whole && value >= lowest && value <= highest) return std::string();
            return grilex::Quoted(text) + " is not a whole number from " + std::to_string(lowest) +
                   " to " + std::to_string(highest);
          },
          ""};
}

// --size is kept as text here; ResolveSize turns it into a shape after parsing. A program that
// passes false for `interactive` has no -i option at all.
void AddBoardOptions(CLI::App& app, BoardOptions& options, bool interactive) {
  app.add_option("--size", options.size,
                 "Board shape ROWSxCOLUMNS, for a cell count that is not a square")
      ->type_name("RxC");
  app.add_flag("--qu", options.qu, "Every lone q cell stands for qu");
  if (!interactive) return;
  app.add_flag("-i,--interactive", options.interactive,
               "Ask for the board row by row on standard input (4x4 unless --size)");
}

void AddDictionaryOptions(CLI::App& app, DictionaryOptions& options) {
  // The short text given here is replaced by the longer one passed to description() below.
  app.add_option("-d,--dictionary", options.file,
                 "Word list (default: dictionary.txt here, else the shipped list)")
      ->type_name("FILE")
      ->description(
          "Word list, text or compiled (default: dictionary.txt here, else the shipped list). A "
          "NAME that is no file here is looked for in /usr/share/dict, where Debian's packages "
          "put theirs: wamerican, wbritish, wngerman, wswiss, wspanish, wfrench, witalian, "
          "wportuguese, wbrazilian, wdutch, wnorwegian, wswedish, wdanish, wpolish, ...");
  AddListOptions(app, options);
  app.add_option("-m,--min-length", options.minLength, "Shortest word that counts, in letters")
      ->type_name("N")
      ->check(WholeNumber(1, 1000))
      ->capture_default_str();
}

void AddListOptions(CLI::App& app, DictionaryOptions& options) {
  app.add_flag("--lenient", options.lenient,
               "Skip words of the word list with characters that are not letters (apostrophes, "
               "digits, hyphens) or that are not valid UTF-8, lower upper-case letters unless "
               "--skip-capitalised, and say how many words were skipped");
  CLI::Option* fold = app.add_flag("--fold-case", options.foldCase,
                                   "Lower the upper-case letters of the word list (as German "
                                   "nouns need)");
  CLI::Option* skip = app.add_flag("--skip-capitalised,--skip-capitalized", options.skipCapitalised,
                                   "Skip the words of the word list with an upper-case letter (as "
                                   "English names need)");
  // Lowering a capitalised word and skipping it contradict each other, so CLI11 refuses the two
  // flags together.
  fold->excludes(skip);
  CLI::Option* accents =
      app.add_flag("--fold-accents", options.foldAccents,
                   "Count letters with diacritics as their base letter, é as e, in the word list "
                   "and on the board alike; letters without one, such as ß or ø, stay");
  // Without --fold-accents no letter would lose its accent, so --keep alone would have no effect
  // and is refused.
  app.add_option("--keep", options.keep,
                 "With --fold-accents, the letters that stay distinct, such as ñ or äöü")
      ->type_name("LETTERS")
      ->needs(accents);
}

grilex::LetterRules ListRules(const DictionaryOptions& options) {
  grilex::LetterRules rules;
  // --lenient lowers capitals unless they are to be skipped. As --fold-case excludes
  // --skip-capitalised, this stays false when skipping is asked for, and loadText then meets such
  // words as an UpperCase fault.
  rules.foldCase = options.foldCase || (options.lenient && !options.skipCapitalised);
  rules.foldAccents = options.foldAccents;
  grilex::PreparedLetters keep;
  if (!options.keep.empty()) {
    // Prepared under rules of their own, since the ones being built may fold the very accents that
    // --keep protects.
    grilex::PrepareLetters(options.keep, grilex::LetterRules{true, false, {}}, keep);
    if (keep.fault != grilex::LetterFault::None) {
      throw CliError{STATUS_USAGE, "--keep " + grilex::QuotedShown(options.keep) +
                                       ": expected letters, such as ñ or äöü"};
    }
    rules.keep = keep.letters;
  }
  return rules;
}

// Must run before a board is read. Board and list share the accent rules, or a letter folded in
// one would not match the other. Case is folded on the board whatever the list does, so that it
// can be typed in capitals.
void ResolveLetters(const DictionaryOptions& list, BoardOptions& board) {
  board.letters = ListRules(list);
  board.letters.foldCase = true;
}

// Keeps running sums of the weights: 3, 0, 2 become 3, 3, 5. letters[i] belongs to weights[i], so
// there must be at least as many letters as weights.
AlphabetDraw::AlphabetDraw(std::vector<std::string> letterTexts,
                           const std::vector<std::uint64_t>& weights)
    : letters(std::move(letterTexts)) {
  std::uint64_t sum = 0;
  for (const std::uint64_t weight : weights) {
    // Written as a subtraction because sum + weight could wrap round and pass the test.
    if (weight > UINT64_MAX - sum) {
      throw std::invalid_argument("the letter weights add up to more than 64 bits hold");
    }
    sum += weight;
    cumulative.push_back(sum);
  }
}

// A count of zero or less gives no cells. For any other count there must be at least one weight,
// as the last running sum serves as the total.
std::vector<std::string> AlphabetDraw::DrawCells(grilex::Random& random, int count) const {
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    const std::uint64_t point = random.Below(cumulative.back());
    // Takes the first sum above the point. With sums 3, 3, 5, points 0 to 2 give the first letter
    // and points 3 and 4 the third; the second, of weight 0, is not drawn.
    const auto slot = std::upper_bound(cumulative.begin(), cumulative.end(), point);
    cells.push_back(letters[static_cast<std::size_t>(slot - cumulative.begin())]);
  }
  return cells;
}

// Reads either notation: with a space or comma anywhere in the text, cells are the runs between
// separators; without one, each letter is a cell. A slash ends a row in both. Cells are checked
// before the shape, so a bad letter is reported ahead of a wrong cell count.
grilex::Board ParseBoard(const std::string& text, const BoardOptions& options) {
  if (text.size() > MAX_BOARD_TEXT) {
    throw CliError{STATUS_USAGE, "the board is " + std::to_string(text.size()) +
                                     " bytes long; no board of 64 cells is longer than " +
                                     std::to_string(MAX_BOARD_TEXT)};
  }
  bool separated = false;
  for (const char c : text) separated = separated || isSeparator(c);

  std::vector<std::vector<std::string>> rows(1);
  if (separated) {
    std::string token;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      // A slash added past the end closes the last cell and the last row by the same code as a
      // typed one.
      const char c = i < text.size() ? text[i] : '/';
      if (c == '/' || isSeparator(c)) {
        // Nothing is pushed for an empty token, so the spaces in "a b / c d" make no empty cells
        // round the slash.
        if (!token.empty()) rows.back().push_back(token);
        token.clear();
        if (c == '/') rows.emplace_back();
      } else {
        token += c;
      }
    }
  } else if (std::all_of(text.begin(), text.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // ASCII, its own NFC: one cell a byte.
    for (const char c : text) {
      if (c == '/') {
        rows.emplace_back();
      } else {
        rows.back().emplace_back(1, c);
      }
    }
    // Does what the added slash does in the branch above, so that the pop_back() after the
    // branches fits all three.
    rows.emplace_back();
  } else {
    // One cell a code point, once the text is in NFC: "a" and a combining
    // diaeresis are the one letter "ä".
    std::u32string codes;
    std::size_t badByte = 0;
    if (!grilex::DecodeUtf8(text, codes, badByte)) {
      // Each cell is one code point in this notation, so the code points other than slashes ahead
      // of the bad byte give the index of its cell.
      const std::size_t before = static_cast<std::size_t>(std::count_if(
          text.begin(), text.begin() + static_cast<std::ptrdiff_t>(badByte),
          [](char c) { return c != '/' && (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
      throw CliError{STATUS_USAGE, cellPlace(static_cast<int>(before), -1, -1) + ": " +
                                       grilex::QuotedShown(text.substr(badByte, 4)) +
                                       " is not valid UTF-8"};
    }
    grilex::ToNfc(codes);
    for (const char32_t code : codes) {
      if (code == '/') {
        rows.emplace_back();
      } else {
        rows.back().push_back(grilex::Utf8({&code, 1}));
      }
    }
    rows.emplace_back();
  }
  rows.pop_back();  // the end of the text closed one row too many

  // Text without a slash is a single entry in `rows` and leaves its shape to --size or to a square
  // count.
  const bool haveRows = rows.size() > 1;
  std::size_t count = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Two slashes together or one at either end come out here: "ab/" has an empty second row.
    if (haveRows && rows[r].empty()) {
      throw CliError{STATUS_USAGE, "board row " + std::to_string(r + 1) + " has no cells"};
    }
    count += rows[r].size();
  }
  if (count == 0) throw CliError{STATUS_USAGE, "the board is empty"};

  const Shape size = options.shape;
  // Where each cell lies, as far as the text or --size tells before the
  // shape is checked, so that a bad character is named by its place.
  int knownCols = size.cols;
  if (!haveRows && knownCols == 0) {
    // Rounding guards against a root that comes out just below a whole number, and multiplying
    // back settles the matter. 16 cells give 4; 20 cells round to 4 as well, but 4 * 4 is not 20,
    // so the columns stay unknown.
    const auto side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    if (static_cast<std::size_t>(side) * static_cast<std::size_t>(side) == count) knownCols = side;
  }
  ReadCells cells;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const int index = static_cast<int>(cells.size());
      std::string place;
      if (haveRows) {
        place = cellPlace(index, static_cast<int>(r), static_cast<int>(c));
      } else if (knownCols > 0) {
        place = cellPlace(index, index / knownCols, index % knownCols);
      } else {
        place = cellPlace(index, -1, -1);
      }
      cells.push_back(cellFromToken(rows[r][c], options, place));
    }
  }

  int rowCount = 0;
  int colCount = 0;
  if (haveRows) {
    rowCount = static_cast<int>(rows.size());
    colCount = static_cast<int>(rows[0].size());
    for (std::size_t r = 1; r < rows.size(); ++r) {
      if (rows[r].size() != rows[0].size()) {
        throw CliError{STATUS_USAGE, "board row " + std::to_string(r + 1) + " has " +
                                         Plural(static_cast<long long>(rows[r].size()), "cell") +
                                         " but row 1 has " + std::to_string(rows[0].size())};
      }
    }
    if (size.rows != 0 && (size.rows != rowCount || size.cols != colCount)) {
      throw CliError{STATUS_USAGE, "the board has " + Plural(rowCount, "row") + " of " +
                                       Plural(colCount, "cell") + " but --size says " +
                                       options.size};
    }
  } else if (size.rows != 0) {
    if (count != static_cast<std::size_t>(size.rows) * static_cast<std::size_t>(size.cols)) {
      throw CliError{STATUS_USAGE,
                     "--size " + options.size + " needs " +
                         Plural(static_cast<long long>(size.rows) * size.cols, "cell") +
                         " but the board has " + std::to_string(count)};
    }
    rowCount = size.rows;
    colCount = size.cols;
  } else {
    if (knownCols == 0) {
      throw CliError{STATUS_USAGE, "the board has " + std::to_string(count) +
                                       " cells, which is not a square: give --size "
                                       "ROWSxCOLUMNS or separate the rows with /"};
    }
    rowCount = colCount = knownCols;
  }
  // Refuses, for example, a square of 81 cells typed without --size; a shape from --size is
  // already held to 64 cells by parseSize.
  if (count > static_cast<std::size_t>(grilex::MAX_CELLS)) {
    throw CliError{STATUS_USAGE,
                   "the board has " + std::to_string(count) + " cells; at most 64 are allowed"};
  }
  return makeBoard(rowCount, colCount, std::move(cells));
}

// Reads the seed digit by digit and refuses one before value * 10 + digit could pass 64 bits, by
// the same test as WholeNumber. Leading zeros are accepted up to 20 digits in all.
std::uint64_t ParseSeed(const std::string& text) {
  const auto bad = [&text] {
    return CliError{STATUS_USAGE, "--seed " + grilex::Escaped(text) +
                                      ": expected a whole number from 0 to 18446744073709551615"};
  };
  if (text.empty() || text.size() > 20) throw bad();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') throw bad();
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) throw bad();
    value = value * 10 + digit;
  }
  return value;
}

BoardShape ParseSize(const std::string& size) { return parseSize(size); }

// Without --size the shape stays the default one, which leaves ParseBoard to work out a shape from
// the text and ReadBoard to use BOARD_SIZE.
void ResolveSize(BoardOptions& options) {
  options.shape = options.size.empty() ? Shape{} : parseSize(options.size);
}

// Writes the notation that ParseBoard reads. Letters run together, as in "ab/cd", when no cell
// holds more than one; otherwise the cells are spaced, as in "qu a / b c".
std::string BoardNotation(const grilex::Board& board) {
  bool single = true;
  bool ascii = true;
  for (const std::string& cell : board.Cells()) {
    // A blocked cell has no text and counts 0, so it does not force separators.
    single = single && LetterCount(cell) <= 1;
    for (const char c : cell) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  // Letters run together must not compose into others once read, as
  // Hangul's jamo do: such a board is written with its cells apart.
  if (single && !ascii) {
    std::string joined;
    for (const std::string& cell : board.Cells()) joined += cell;
    std::u32string codes;
    std::size_t ignored = 0;
    grilex::DecodeUtf8(joined, codes, ignored);
    const std::size_t letters = codes.size();
    grilex::ToNfc(codes);
    // A smaller count after NFC shows that neighbours would merge on reading. Blocked cells are
    // missing from the joined text, which can at worst add separators that were not needed.
    single = codes.size() == letters;
  }
  std::string text;
  for (int row = 0; row < board.Rows(); ++row) {
    if (row > 0) text += single ? "/" : " / ";
    for (int col = 0; col < board.Cols(); ++col) {
      if (!single && col > 0) text += ' ';
      const std::string& cell = board.Cell(row, col);
      text += cell.empty() ? "." : cell;
    }
  }
  // With no separator, the letters of the one cell would be read as cells.
  if (!single && board.CellCount() == 1) text += ',';
  return text;
}

// Gives an array of rows, with null for a blocked cell so that it differs from any text.
nlohmann::ordered_json BoardJson(const grilex::Board& board) {
  using Json = nlohmann::ordered_json;
  Json cells = Json::array();
  for (int row = 0; row < board.Rows(); ++row) {
    Json line = Json::array();
    for (int col = 0; col < board.Cols(); ++col) {
      if (board.Blocked(row, col)) {
        line.push_back(nullptr);
      } else {
        line.push_back(board.Cell(row, col));
      }
    }
    cells.push_back(line);
  }
  return cells;
}

// The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
// of room. to_chars writes no terminating zero, hence the append up to end.ptr.
void AppendNumber(std::string& out, long long value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

namespace {

// `text` as a JSON string. Printable ASCII but the quote and the backslash
// is written as it is; anything else goes through nlohmann, whose escapes
// and replacement of invalid UTF-8 it then keeps.
void appendJsonString(std::string& out, std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  // No indentation, and letters beyond ASCII are kept rather than written as numeric escapes. The
  // replace handler matters because dump throws on invalid UTF-8 by default.
  out += nlohmann::ordered_json(std::string(text))
             .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// Appends one JSON object straight to `out`, with no newline after it. `order` holds the indices
// of the words to write and sets their sequence, while count and points come from the whole
// solution whichever words are listed. A `line` of zero or less leaves out the "line" key.
void AppendSolutionJson(std::string& out, const grilex::Board& board, const std::string& dictionary,
                        const grilex::Solution& solution, const std::vector<int>& order,
                        long long line) {
  out += '{';
  if (line > 0) {
    out += "\"line\":";
    AppendNumber(out, line);
    out += ',';
  }
  out += "\"rows\":";
  AppendNumber(out, board.Rows());
  out += ",\"cols\":";
  AppendNumber(out, board.Cols());
  out += ",\"board\":[";
  for (int row = 0; row < board.Rows(); ++row) {
    if (row > 0) out += ',';
    out += '[';
    for (int col = 0; col < board.Cols(); ++col) {
      if (col > 0) out += ',';
      if (board.Blocked(row, col)) {
        out += "null";
      } else {
        appendJsonString(out, board.Cell(row, col));
      }
    }
    out += ']';
  }
  out += "],\"dictionary\":";
  appendJsonString(out, dictionary);
  out += ",\"words\":[";
  bool first = true;
  for (const int i : order) {
    if (!first) out += ',';
    first = false;
    out += "{\"word\":";
    appendJsonString(out, solution.Word(i));
    out += ",\"points\":";
    AppendNumber(out, solution.Points(i));
    out += ",\"path\":[";
    for (int step = 0; step < solution.PathLength(i); ++step) {
      if (step > 0) out += ',';
      const int cell = solution.PathCell(i, step);
      out += '[';
      // A path cell is one index counted row by row from 0: on 4 columns, cell 6 becomes [1,2].
      AppendNumber(out, cell / board.Cols());
      out += ',';
      AppendNumber(out, cell % board.Cols());
      out += ']';
    }
    out += "]}";
  }
  out += "],\"count\":";
  AppendNumber(out, solution.Count());
  out += ",\"points\":";
  AppendNumber(out, solution.TotalPoints());
  out += '}';
}

// Asks for the rows in turn, numbered from 0, and moves on when one is accepted. With `askAgain` a
// bad row is explained and asked for once more; without it the first bad row ends the reading with
// its line number.
grilex::Board ReadBoard(TokenReader& in, std::ostream& prompts, const BoardOptions& options,
                        bool askAgain) {
  const Shape shape = options.shape.rows == 0 ? Shape{BOARD_SIZE, BOARD_SIZE} : options.shape;
  const auto cols = static_cast<std::size_t>(shape.cols);
  prompts << "Enter Board\n-----------\n";
  ReadCells cells;
  std::string line;
  bool prompt = true;
  for (int row = 0; row < shape.rows;) {
    if (prompt) prompts << "Row " << row << ": " << std::flush;
    // Off a terminal a blank line has no answer to wait for.
    prompt = askAgain;
    if (!in.NextLine(line, MAX_BOARD_TEXT)) {
      prompts << '\n';
      // A read that failed and an input that was too short end with different exit statuses.
      if (in.Error() != 0) throw CliError{STATUS_FAILED, readError("standard input", in.Error())};
      throw CliError{STATUS_USAGE, "standard input ended after " + std::to_string(row) + " of " +
                                       Plural(shape.rows, "row")};
    }
    const bool tooLong = line.size() > MAX_BOARD_TEXT;
    const std::vector<std::string> tokens =
        tooLong ? std::vector<std::string>() : rowTokens(line, cols);
    // A line of separators alone counts as blank too, unless it is too long, and the same row is
    // still awaited.
    if (!tooLong && tokens.empty()) continue;
    const std::string label = "Row " + std::to_string(row);
    std::string wrong;
    // Gathered apart from `cells`, so that a row that fails at its third cell leaves nothing
    // behind when it is typed again.
    ReadCells typed;
    if (tooLong) {
      wrong =
          label + " is longer than any row can be (" + std::to_string(MAX_BOARD_TEXT) + " bytes)";
    } else if (tokens.size() != cols) {
      wrong = label + " has " + Plural(static_cast<long long>(tokens.size()), "cell") + " (" +
              grilex::Quoted(line) + "), but a row of this board has " + std::to_string(cols);
    } else {
      try {
        for (std::size_t col = 0; col < cols; ++col) {
          typed.push_back(
              cellFromToken(tokens[col], options, label + ", cell " + std::to_string(col + 1)));
        }
      } catch (const CliError& error) {
        wrong = error.message;
      }
    }
    if (wrong.empty()) {
      for (std::size_t col = 0; col < cols; ++col) {
        // `typed` numbers its blocked bits within the row; pushing each cell anew gives it the bit
        // of its place on the board.
        cells.push_back(typed.Blocked(col) ? std::nullopt
                                           : std::optional<std::string>(typed.texts[col]));
      }
      ++row;
      prompt = true;
    } else if (askAgain) {
      // NextLine left the end of the line unread, and without this it would be taken for the next
      // answer.
      if (tooLong) in.SkipLine();
      prompts << "grilex: " << wrong << "; type the row again\n";
    } else {
      prompts << '\n';
      throw CliError{STATUS_USAGE, grilex::FileLine("standard input", in.Line()) + ": " + wrong};
    }
  }
  prompts << '\n' << std::flush;
  return makeBoard(shape.rows, shape.cols, std::move(cells));
}

grilex::Board GetBoard(const std::string& text, bool haveText, const BoardOptions& options,
                       TokenReader& typed) {
  if (options.interactive) {
    if (haveText) {
      throw CliError{STATUS_USAGE, "give the board either as BOARD or with -i, not both"};
    }
    // Prompts go to standard error, which keeps them out of the results on standard output. A bad
    // row is asked for again when standard input is a terminal, where someone can answer.
    return ReadBoard(typed, std::cerr, options, isatty(0) == 1);
  }
  if (!haveText) throw CliError{STATUS_USAGE, "no board: give BOARD, or -i to type it in"};
  return ParseBoard(text, options);
}

// Chooses a file without opening it: the name given with -d, else dictionary.txt in the current
// folder, else a shipped list. A dictionary.txt that is there but cannot be used is not passed
// over in silence for the shipped list.
std::string FindDictionary(const DictionaryOptions& options) {
  std::error_code error;
  if (!options.file.empty()) {
    const std::string& name = options.file;
    // A name with a slash is taken as a path and not looked for among the system lists.
    // symlink_status does not follow links, so a dangling link counts as being here and is
    // explained when the open fails.
    if (name.find('/') == std::string::npos &&
        fs::symlink_status(name, error).type() == fs::file_type::not_found) {
      const fs::path system = fs::path(SYSTEM_DICTIONARIES) / name;
      if (fs::is_regular_file(system, error)) return system.string();
    }
    // A name found nowhere also ends up here, so that the failure to open it speaks of what the
    // user typed.
    return name;
  }
  const fs::file_status here = fs::symlink_status("dictionary.txt", error);
  if (here.type() != fs::file_type::not_found) {
    // An absent file is no failure, so the type is tested before the error. An error with any
    // other type means that the folder could not be looked at.
    if (error) {
      throw CliError{STATUS_FAILED, "cannot read dictionary dictionary.txt: " + error.message()};
    }
    return "dictionary.txt";
  }
  // The compiled list first, as it loads in a fraction of the time; the text
  // when a build or an install has none.
  std::vector<fs::path> shipped;
  const std::string self = programPath();
  if (!self.empty()) {
    // For a program at /usr/bin/grilex this comes to /usr/share/grilex, so an installation can be
    // moved as a whole.
    const fs::path share = fs::path(self).parent_path() / ".." / "share" / "grilex";
    // Paths are added in pairs, text before compiled. The loop below relies on this when it tries
    // the second of each pair first.
    shipped.push_back((share / "words.txt").lexically_normal());
    shipped.push_back((share / "words.glx").lexically_normal());
  }
  shipped.emplace_back(GRILEX_SHIPPED_WORDS);
  shipped.emplace_back(GRILEX_SHIPPED_LEXICON);
  for (std::size_t i = 0; i + 1 < shipped.size(); i += 2) {
    for (const fs::path& candidate : {shipped[i + 1], shipped[i]}) {
      if (fs::exists(candidate, error)) return candidate.string();
    }
  }
  throw CliError{STATUS_FAILED,
                 "no dictionary: there is no dictionary.txt here and no shipped "
                 "word list at " +
                     shipped.front().string() + "; name one with -d FILE"};
}

namespace {

// The words of a text list, in blocks that never move, so that the view of
// each word taken as it is read stays good.
class TextWords {
 public:
  // Copies the word into the current block, or into a new one when it does not fit; the rest of
  // the old block stays unused. A word larger than kBlock gets a block of its own size. As blocks_
  // grows it moves its pointers, not the characters they own.
  void Add(std::string_view word) {
    if (word.size() > room_) {
      room_ = std::max(kBlock, word.size());
      blocks_.emplace_back(new char[room_]);
      next_ = blocks_.back().get();
    }
    std::copy(word.begin(), word.end(), next_);
    views.emplace_back(next_, word.size());
    next_ += word.size();
    room_ -= word.size();
  }

  std::vector<std::string_view> views;

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t room_ = 0;
};

// The words of a list that a run skipped, by kind.
struct Skipped {
  long long notLetters = 0;
  long long capitalised = 0;
  long long notUtf8 = 0;
  long long overlong = 0;

  long long Total() const { return notLetters + capitalised + notUtf8 + overlong; }

  // "grilex: skipped ..." for `file`, on one line.
  std::string Line(const std::string& file) const {
    const std::pair<long long, std::string> kinds[] = {
        {notLetters, "with characters that are not letters"},
        {capitalised, "with upper-case letters"},
        {notUtf8, "that are not valid UTF-8"},
        {overlong, longerThanAnyWord()}};
    std::string line =
        "grilex: skipped " + Plural(Total(), "word") + " of " + grilex::Escaped(file);
    std::string parts;
    int kindsSeen = 0;
    for (const auto& [count, what] : kinds) {
      if (count == 0) continue;
      if (kindsSeen++ > 0) parts += ", ";
      parts += std::to_string(count) + " " + what;
    }
    // A single kind is joined to the sentence, as in "skipped 3 words of list.txt with upper-case
    // letters"; several follow a colon, each with its own count.
    if (kindsSeen == 1) {
      for (const auto& [count, what] : kinds) {
        if (count != 0) line += " " + what;
      }
      return line;
    }
    return line + ": " + parts;
  }
};

// Reads the text word list `file` into `words`, as LoadDictionary describes.
void loadText(const DictionaryOptions& options, const std::string& file, TextWords& words) {
  const std::string name = "dictionary " + grilex::Escaped(file);
  std::filebuf in;
  // Cleared so that a value left by an earlier call is not blamed when the open fails without
  // setting one.
  errno = 0;
  if (in.open(file, std::ios::in | std::ios::binary) == nullptr) {
    throw CliError{STATUS_FAILED,
                   "cannot read " + name + ": " + whyNotOpened(file, errno != 0 ? errno : EIO)};
  }
  const grilex::LetterRules rules = ListRules(options);
  // A word of MAX_WORD_LETTERS letters takes up to this many bytes.
  constexpr std::size_t kMostBytes = MAX_LETTER_BYTES * MAX_WORD_LETTERS;
  TokenReader reader(in);
  Skipped skipped;
  std::string_view token;
  grilex::PreparedLetters prepared;
  std::string word;
  while (reader.Next(token, kMostBytes)) {
    // These lambdas build their text when called, so a good word costs nothing for messages.
    const auto shown = [&] {
      // A token longer than any word was read only in part.
      return token.size() > kMostBytes ? grilex::QuotedShown(token, kMostBytes, false)
                                       : grilex::QuotedShown(token);
    };
    const auto where = [&] { return grilex::FileLine(file, reader.Line()) + ": " + shown() + " "; };
    const auto overlong = [&] {
      if (!options.lenient) throw CliError{STATUS_FAILED, where() + "is " + longerThanAnyWord()};
      ++skipped.overlong;
    };
    // The letters a to z alone, the common case, are their own NFC and fold
    // to themselves.
    if (reader.Letters() && token.size() <= MAX_WORD_LETTERS) {
      // The view points into the reader's memory, which the next read may replace, so Add copies
      // the letters.
      words.Add(token);
      continue;
    }
    // A token read only in part is looked at up to the last whole character
    // read, so that what it holds is named before its length.
    std::string_view read = token;
    if (token.size() > kMostBytes) {
      // token[kMostBytes] is the last byte read. If it continues a character, the cut moves back
      // to that character's first byte and so leaves the whole character out.
      std::size_t end = kMostBytes;
      while (end > 0 && (static_cast<unsigned char>(token[end]) & 0xC0U) == 0x80U) --end;
      read = token.substr(0, end);
    }
    grilex::PrepareLetters(read, rules, prepared);
    bool kept = false;
    switch (prepared.fault) {
      case grilex::LetterFault::InvalidUtf8:
        if (!options.lenient) {
          // Column and badByte count from 0 and the message from 1: for a word at column 4 whose
          // byte 2 is bad, it names byte 7 of the line.
          throw CliError{
              STATUS_FAILED,
              grilex::FileLine(file, reader.Line()) + ": byte " +
                  std::to_string(reader.Column() + static_cast<long long>(prepared.badByte) + 1) +
                  " of the line is not valid UTF-8, in " + shown() +
                  " (--lenient skips such words)"};
        }
        ++skipped.notUtf8;
        break;
      case grilex::LetterFault::NotLetter:
        if (!options.lenient) {
          throw CliError{STATUS_FAILED, where() + "holds " + shownCode(prepared.badCode) +
                                            ", which is not a letter (--lenient skips such "
                                            "words)"};
        }
        ++skipped.notLetters;
        break;
      case grilex::LetterFault::UpperCase:
        // --lenient without --skip-capitalised already lowers capitals through ListRules, so
        // whether skipping was asked for is all that matters here.
        if (!options.skipCapitalised) {
          throw CliError{STATUS_FAILED,
                         where() + "holds the upper-case letter " + shownCode(prepared.badCode) +
                             " (--fold-case lowers such letters, --skip-capitalised skips such "
                             "words)"};
        }
        ++skipped.capitalised;
        break;
      // Skipped and counted without --lenient as well.
      case grilex::LetterFault::Empty:
        // A word of marks alone, which folding accents strips away.
        ++skipped.notLetters;
        break;
      case grilex::LetterFault::None:
        // A token cut short is too long even if the part read is in order; a whole one is measured
        // in letters after folding, not in bytes.
        kept = read.size() == token.size() && prepared.letters.size() <= MAX_WORD_LETTERS;
        if (!kept) overlong();
        break;
    }
    if (!kept) {
      // A token cut short still has its rest in the input, which Next would hand out as another
      // word.
      reader.SkipRest();
      continue;
    }
    // The word is stored as prepared, lowered or stripped of accents as the rules say, not as the
    // file spells it.
    word.clear();
    for (const char32_t code : prepared.letters) grilex::AppendUtf8(code, word);
    words.Add(word);
  }
  // Next returns false at the end and on a failed read alike, so a list read in part is told from
  // a whole one here.
  if (reader.Error() != 0) throw CliError{STATUS_FAILED, readError(name, reader.Error())};
  if (skipped.Total() > 0) std::cerr << skipped.Line(file) << '\n';
}

}  // namespace

// With -d, a `file` that differs from the name given was found in the system folder, so both are
// shown.
std::string DictionaryLine(const DictionaryOptions& options, const std::string& file) {
  std::string why;
  if (!options.file.empty()) {
    why = file == options.file ? "-d" : "-d " + grilex::Escaped(options.file);
  } else if (file == "dictionary.txt") {
    why = "dictionary.txt in this folder; -d to choose another";
  } else {
    why = "the shipped list; -d to choose another";
  }
  return "Dictionary: " + grilex::Escaped(file) + " (" + why + ")";
}

// Fills `loaded` from a compiled lexicon or a text list. The options for letters shape a text list
// as it is read; they are not applied here to a compiled one.
void LoadDictionary(const DictionaryOptions& options, LoadedDictionary& loaded) {
  loaded.file = FindDictionary(options);
  const std::string& file = loaded.file;
  std::error_code error;
  // Tested first because opening a folder for reading can succeed and fail later, at the first
  // read, with a less helpful message.
  if (fs::is_directory(file, error)) {
    throw CliError{STATUS_FAILED,
                   "cannot read dictionary " + grilex::Escaped(file) + ": it is a folder"};
  }
  // Only a regular file is looked at first: a pipe's first bytes would be
  // lost to the look.
  if (fs::is_regular_file(file, error) && grilex::Lexicon::IsCompiled(file)) {
    try {
      loaded.words = grilex::Lexicon::Load(file);
    } catch (const grilex::LexiconError& failure) {
      throw CliError{STATUS_FAILED,
                     "cannot read dictionary " + grilex::Escaped(file) + ": " + failure.reason};
    }
    return;
  }
  // Packed straight from the words, which take a few bytes each, rather
  // than through a Dictionary's trie of 216 bytes a node.
  TextWords text;
  // Room for as many words as the file could hold, a letter and a space
  // each, when its size is known, up to a bound far past any real list:
  // pages never touched cost nothing, and the views then never move as they
  // are added.
  constexpr std::uintmax_t kMostReserved = std::uintmax_t{1} << 24;
  const std::uintmax_t size = fs::file_size(file, error);
  // The 1 covers a last word with no separator after it: the 3 bytes of "a b" give 3 / 2 + 1 = 2
  // words. With no known size the vector grows as words arrive.
  if (!error) text.views.reserve(static_cast<std::size_t>(std::min(size / 2 + 1, kMostReserved)));
  loadText(options, file, text);
  try {
    // The views move into the call, while the characters they point to stay owned by `text` until
    // after it returns.
    loaded.words = grilex::Lexicon::FromWords(std::move(text.views));
  } catch (const std::invalid_argument& refused) {
    throw CliError{STATUS_FAILED,
                   "cannot read dictionary " + grilex::Escaped(file) + ": " + refused.what()};
  }
}

// Parses the arguments, runs `body` and turns the outcome into an exit status. `parseError`, when
// not empty, takes the place of CLI11's own message for bad arguments.
int RunCommand(CLI::App& app, int argc, char** argv, const std::function<void()>& body,
               const std::string& parseError) {
  // A program that has already installed a HelpFormatter keeps its own usage text.
  if (!std::dynamic_pointer_cast<HelpFormatter>(app.get_formatter())) SetUsage(app, "");
  app.set_help_flag("-h,--help", "Show this help");
  app.set_version_flag("--version", VersionLine(), "Show the version of grilex");
  try {
    // CLI11 reports requests for help and version as exceptions derived from ParseError, so their
    // handlers must stand before the one for ParseError, or --help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Flushed before the stream is tested, as a failed write may show only then.
    std::cout << app.help() << std::flush;
    return std::cout ? STATUS_OK : STATUS_FAILED;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help() << std::flush;
    return std::cout ? STATUS_OK : STATUS_FAILED;
  } catch (const CLI::CallForVersion&) {
    std::cout << VersionLine() << std::endl;
    return std::cout ? STATUS_OK : STATUS_FAILED;
  } catch (const CLI::ParseError& error) {
    if (!parseError.empty()) {
      std::cerr << "grilex: " << parseError << '\n';
      return STATUS_USAGE;
    }
    std::cerr << "grilex: " << error.what() << " (see " << app.get_name() << " --help)\n";
    return STATUS_USAGE;
  }
  try {
    body();
    // Flushed inside the try, so that output that cannot be written makes the run fail instead of
    // being lost at exit.
    std::cout.flush();
    if (!std::cout) throw CliError{STATUS_FAILED, "cannot write standard output"};
    return STATUS_OK;
  } catch (const CliError& error) {
    // What was written before the error goes out ahead of its message. An empty message ends the
    // run with the status alone.
    std::cout.flush();
    if (!error.message.empty()) std::cerr << "grilex: " << error.message << '\n';
    return error.status;
  } catch (const DictionaryError& error) {
    std::cerr << "grilex: " << error.message << " in " << grilex::Quoted(error.word) << '\n';
    return STATUS_FAILED;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so it is caught ahead of it. The fixed text
    // needs no new string while memory is short.
    std::cerr << "grilex: out of memory\n";
    return STATUS_FAILED;
  } catch (const std::exception& error) {
    // A thread that cannot start, a string past its largest size and the
    // like: each ends the run alike, never by std::terminate.
    std::cout.flush();
    std::cerr << "grilex: " << grilex::Escaped(error.what()) << '\n';
    return STATUS_FAILED;
  } catch (...) {
    std::cout.flush();
    std::cerr << "grilex: the run failed for a reason it cannot name\n";
    return STATUS_FAILED;
  }
}

}  // namespace grilex_cli
