/*
 * Gives the fuzz targets a scratch folder with whole-file reads and writes, and answers path
 * questions about a board by plain depth-first search over its cells. CanTrace and
 * ReachesInvalidCharacter start a recursion from each cell in turn, while IsTracingPath walks one
 * given path without searching. All three keep a `used` flag per cell, and the recursions clear
 * each flag they set before returning, so one vector serves every start.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace grilex_fuzz {

namespace {

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "grilex-fuzz-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in `pattern`, so `path` is taken only after it
    // succeeds.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Scratch() {
    std::error_code error;
    // The error_code overload reports a failed removal in `error` instead of throwing out of a
    // destructor.
    std::filesystem::remove_all(path, error);
  }
  // A copy would remove the same folder a second time, while the other object still named it.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string path;
};

bool isBlocked(const PlainBoard& board, int cell) {
  const auto index = static_cast<std::size_t>(cell);
  // `blocked` may be empty or shorter than the board; cells beyond its end count as open.
  return index < board.blocked.size() && board.blocked[index];
}

bool touches(const PlainBoard& board, int a, int b) {
  const int rowStep = a / board.cols - b / board.cols;
  // Columns are compared as well as rows because consecutive numbers can lie on different rows:
  // with 4 columns, cells 3 and 4 are one row but three columns apart.
  const int colStep = a % board.cols - b % board.cols;
  return a != b && rowStep >= -1 && rowStep <= 1 && colStep >= -1 && colStep <= 1;
}

// Extends the path ending at `cell`, whose letters so far match the first
// `matched` characters of `word`.
bool traceFrom(const PlainBoard& board, const std::string& word, int cell, std::size_t matched,
               std::vector<bool>& used) {
  if (isBlocked(board, cell)) return false;
  const std::string& text = board.cells[static_cast<std::size_t>(cell)];
  // When fewer letters remain than the cell holds, compare sees a shorter piece and reports a
  // difference. An empty cell matches and leaves `matched` as it was, so paths can pass through
  // it.
  if (word.compare(matched, text.size(), text) != 0) return false;
  matched += text.size();
  if (matched == word.size()) return true;
  used[static_cast<std::size_t>(cell)] = true;
  bool found = false;
  for (int next = 0; next < board.rows * board.cols && !found; ++next) {
    if (!used[static_cast<std::size_t>(next)] && touches(board, cell, next)) {
      found = traceFrom(board, word, next, matched, used);
    }
  }
  // Frees the cell for paths that reach it by another route.
  used[static_cast<std::size_t>(cell)] = false;
  return found;
}

// The trie always has a root, so the empty string begins every dictionary.
bool isBeginning(const std::set<std::string>& words, const std::string& text) {
  if (text.empty()) return true;
  // Words beginning with `text` sort together from `text` onwards, so checking the first word not
  // less than it is enough. With "cart" and "dog", "ca" lands on "cart" and holds; "cat" lands on
  // "dog" and fails.
  const auto next = words.lower_bound(text);
  return next != words.end() && next->compare(0, text.size(), text) == 0;
}

bool reachFrom(const PlainBoard& board, const std::set<std::string>& words, int cell,
               std::string text, std::vector<bool>& used) {
  if (isBlocked(board, cell)) return false;
  text += board.cells[static_cast<std::size_t>(cell)];
  std::size_t invalid = 0;
  while (invalid < text.size() && IsLetter(text[invalid])) ++invalid;
  // Only the letters before the character must begin a word: "c" followed by a cell "aQ" gives
  // "caQ", so "ca" is looked up.
  if (invalid < text.size()) return isBeginning(words, text.substr(0, invalid));
  // No extension of a text that begins no word can begin one, so the path ends here.
  if (!isBeginning(words, text)) return false;
  used[static_cast<std::size_t>(cell)] = true;
  bool reached = false;
  for (int next = 0; next < board.rows * board.cols && !reached; ++next) {
    if (!used[static_cast<std::size_t>(next)] && touches(board, cell, next)) {
      reached = reachFrom(board, words, next, text, used);
    }
  }
  used[static_cast<std::size_t>(cell)] = false;
  return reached;
}

}  // namespace

std::string ScratchFile(const std::string& name) {
  static const Scratch scratch;
  return scratch.path + "/" + name;
}

void WriteFile(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  // Flushing brings out errors still hidden by buffering; a failed open is caught here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

bool CanTrace(const PlainBoard& board, const std::string& word) {
  if (word.empty()) return true;
  std::vector<bool> used(board.cells.size());
  for (int start = 0; start < board.rows * board.cols; ++start) {
    if (traceFrom(board, word, start, 0, used)) return true;
  }
  return false;
}

bool IsTracingPath(const PlainBoard& board, const std::vector<int>& path, const std::string& word) {
  std::string text;
  std::vector<bool> used(board.cells.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const int cell = path[i];
    // The range test comes first because the two lookups after it index by `cell`.
    if (cell < 0 || cell >= board.rows * board.cols || used[static_cast<std::size_t>(cell)] ||
        isBlocked(board, cell)) {
      return false;
    }
    if (i > 0 && !touches(board, path[i - 1], cell)) return false;
    used[static_cast<std::size_t>(cell)] = true;
    text += board.cells[static_cast<std::size_t>(cell)];
  }
  // An empty path spells only the empty word.
  return text == word;
}

bool ReachesInvalidCharacter(const PlainBoard& board, const std::set<std::string>& words) {
  std::vector<bool> used(board.cells.size());
  for (int start = 0; start < board.rows * board.cols; ++start) {
    if (reachFrom(board, words, start, std::string(), used)) return true;
  }
  return false;
}

}  // namespace grilex_fuzz
