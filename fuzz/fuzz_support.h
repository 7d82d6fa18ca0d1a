// Shared pieces of the fuzz targets: property checks that abort (libFuzzer
// and the corpus replay both report an abort as a failure), a scratch folder
// for files, and a brute-force word tracer that knows nothing of the trie.
#ifndef GRILEX_FUZZ_FUZZ_SUPPORT_H_
#define GRILEX_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

namespace grilex_fuzz {

// The path of `name` in a folder made once per process and removed at exit.
std::string ScratchFile(const std::string& name);

// Replaces the named file's contents with `size` bytes at `data`.
void WriteFile(const std::string& path, const char* data, std::size_t size);
std::string ReadFile(const std::string& path);

inline bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// A board of rows x cols cells, numbered row by row, any cell touching the
// (up to) eight around it. Cell i is blocked, on no path, when `blocked`
// holds i and blocked[i] is true.
struct PlainBoard {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> cells;
  std::vector<bool> blocked;
};

// True when `word` is the concatenation of the cells along some path of
// distinct touching cells, none blocked (an empty word needs no cell at all).
bool CanTrace(const PlainBoard& board, const std::string& word);

// The cell numbers of a path that spells `word` when its cells are
// concatenated: true when the cells are distinct and not blocked, each
// touches the one before, and the letters match.
bool IsTracingPath(const PlainBoard& board, const std::vector<int>& path, const std::string& word);

// True when some path of distinct touching cells, none blocked, spells a
// string whose first
// character outside 'a' to 'z' comes after a beginning of one of `words`:
// exactly the boards on which a search over `words` must meet the character.
bool ReachesInvalidCharacter(const PlainBoard& board, const std::set<std::string>& words);

}  // namespace grilex_fuzz

#endif  // GRILEX_FUZZ_FUZZ_SUPPORT_H_
