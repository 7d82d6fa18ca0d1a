// A word list in the compact form the engine searches: the trie packed into
// an array of 8 bytes a node, either built in memory from a Dictionary or
// mapped from a compiled file, which then loads in about a millisecond
// instead of being read and built word by word.
//
// A compiled file (all numbers little-endian) is:
//   bytes 0-7      the magic "\x89GLX\r\n\x1A\n"
//   8-11           the format's version, 1
//   12-15          the size of the header in bytes, 816
//   16-19          the number of letters of the alphabet, 26 in version 1
//   20-23          0
//   24-279         64 slots of 32 bits: the letters as Unicode code points
//                  in slot order ('a' to 'z' in version 1), 0 past the last
//   280-287        the number of words
//   288-295        the number of trie nodes
//   296-807        64 slots of 64 bits: how often each letter occurs in the
//                  words, each word counted once
//   808-815        the checksum: FNV-1a 64 over the file's 64-bit words in
//                  order, this one taken as 0
//   816-           the nodes, 8 bytes each: a 32-bit mask (bit i for a child
//                  of slot i's letter, bit 31 when the node ends a word) and
//                  the 32-bit number of its first child
// The nodes are level by level from the root, node 0, each node's children
// side by side in letter order, so that node i's first child is 1 plus the
// children of the nodes before it. Loading checks all of this before the
// engine may read a node.
//
// Tested by tests/lexicon_test.cpp and fuzz/lexicon_fuzzer.cpp.
#ifndef GRILEX_LEXICON_H_
#define GRILEX_LEXICON_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "grilex/Dictionary.h"
#include "grilex/RandomBoards.h"

namespace grilex {

class Lexicon;

namespace detail {
struct LexiconState;
Lexicon LexiconFromBytes(const void* data, std::size_t size, const std::string& fileName);
}  // namespace detail

// A compiled file that cannot be read, is not one, or fails a check. what()
// is one line, `file` + ": " + `reason`; the reason starts with "it" ("it is
// truncated: ...", "it is corrupt: its checksum does not match ...").
class LexiconError : public std::runtime_error {
 public:
  LexiconError(const std::string& fileName, const std::string& why)
      : std::runtime_error(fileName + ": " + why), file(fileName), reason(why) {}

  std::string file;
  std::string reason;
};

// The format's version this library writes and reads.
constexpr std::uint32_t LEXICON_VERSION = 1;

class Lexicon {
 public:
  // No words.
  Lexicon();
  // The words of `dictionary`, packed; the dictionary may go once this
  // returns. Throws std::bad_alloc when the packed copy does not fit, and
  // std::length_error when it has more than 2^32 - 1 nodes.
  explicit Lexicon(const Dictionary& dictionary);
  // The words of `words`, in any order, each of the letters 'a' to 'z';
  // duplicates count once. Packs them straight from the sorted words, with
  // no Dictionary between: the quick way from a text list, in a few bytes a
  // word. Throws std::invalid_argument on a word with another character or
  // none, and as the constructor above does.
  static Lexicon FromWords(std::vector<std::string_view> words);

  // Maps the compiled file `fileName` (or reads it, when it is not a regular
  // file) and checks it whole. Throws LexiconError when it cannot be opened
  // or read, is not a compiled word list, is of another version or alphabet,
  // is truncated or longer than its header says, fails its checksum, or its
  // nodes do not form a trie as described above.
  static Lexicon Load(const std::string& fileName);

  // True when the file `fileName` starts with the magic of a compiled word
  // list, or is a part of it cut short (a file so truncated is still one,
  // to be refused as such); false when it does not, is empty or cannot be
  // read. The magic's first byte, 0x89, begins no word of a text list.
  static bool IsCompiled(const std::string& fileName);

  // Writes the compiled file, replacing `fileName` whole (see
  // FileReplacement.h). Returns false when it could not be written; the old
  // file then stays as it was.
  bool Save(const std::string& fileName) const;

  int WordCount() const;
  // Nodes of the trie, the root included.
  std::size_t NodeCount() const;
  // Bytes of the compiled file.
  std::size_t FileSize() const;
  // True when the lexicon reads a mapped file rather than memory of its own.
  bool Mapped() const;

  // True when `word` is one of the words; false for any word with a
  // character outside 'a' to 'z'.
  bool Contains(std::string_view word) const;

  // Every word, in slot order, depth first: "a" before "ab" before "b".
  std::vector<std::string> Words() const;

  // How often each letter occurs in the words, each word counted once: the
  // figures LetterCounts(const Dictionary&) gives for the same words.
  const LetterWeights& LetterCounts() const;

 private:
  friend class Engine;
  friend Lexicon detail::LexiconFromBytes(const void* data, std::size_t size,
                                          const std::string& fileName);

  explicit Lexicon(std::shared_ptr<const detail::LexiconState> from);

  // Shared by copies of the lexicon and by the engines that search it.
  std::shared_ptr<const detail::LexiconState> state;
};

}  // namespace grilex

#endif  // GRILEX_LEXICON_H_
