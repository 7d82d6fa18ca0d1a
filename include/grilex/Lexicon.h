// A word list in the compact form the engine searches: the trie packed into
// an array of nodes of 8 bytes (16 for an alphabet of more than 31
// letters), either built in memory or mapped from a compiled file, which
// then loads in about a millisecond instead of being read and built word by
// word. Its alphabet is the set of letters its words use, up to 64 Unicode
// code points, each a slot in code-point order: a list of the letters a to z
// alone has them in slots 0 to 25.
//
// A compiled file (all numbers little-endian) is:
//   bytes 0-7      the magic "\x89GLX\r\n\x1A\n"
//   8-11           the format's version, 2
//   12-15          the size of the header in bytes, 816
//   16-19          the number of letters of the alphabet, n, at most 64
//   20-23          0
//   24-279         64 slots of 32 bits: the letters as Unicode code points
//                  in rising order, lower-case letters all, 0 past the last
//   280-287        the number of words
//   288-295        the number of trie nodes
//   296-807        64 slots of 64 bits: how often each letter occurs in the
//                  words, each word counted once; 0 past the last
//   808-815        the checksum: FNV-1a 64 over the file's 64-bit words in
//                  order, this one taken as 0
//   816-           the nodes. For n up to 31, 8 bytes each: a 32-bit mask
//                  (bit i for a child of slot i's letter, bit 31 when the
//                  node ends a word) and the 32-bit number of its first
//                  child. For n from 32 to 64, 16 bytes each: a 64-bit mask
//                  of children, the 32-bit number of the first child, and 32
//                  bits that are 1 when the node ends a word, else 0.
// The nodes are level by level from the root, node 0, each node's children
// side by side in letter order, so that node i's first child is 1 plus the
// children of the nodes before it. Loading checks all of this before the
// engine may read a node. Files of version 1, whose alphabet is always 'a'
// to 'z' in 8-byte nodes, are read too.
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
constexpr std::uint32_t LEXICON_VERSION = 2;

class Lexicon {
 public:
  // No words.
  Lexicon();
  // The words of `dictionary`, packed; the dictionary may go once this
  // returns. Throws std::bad_alloc when the packed copy does not fit, and
  // std::length_error when it has more than 2^32 - 1 nodes.
  explicit Lexicon(const Dictionary& dictionary);
  // The words of `words`, in any order, each UTF-8 of lower-case letters
  // (see grilex/Letters.h; normalised to NFC by the caller, as
  // PrepareLetters does, so that a board's letters meet them); duplicates
  // count once. Packs them straight from the sorted words, with no
  // Dictionary between: the quick way from a text list, in a few bytes a
  // word. Throws std::invalid_argument on a word that is empty, not UTF-8 or
  // holds anything but lower-case letters, and when the words have more
  // than 64 different letters; and as the constructor above does.
  static Lexicon FromWords(std::vector<std::string_view> words);

  // Maps the compiled file `fileName` (or reads it, when it is not a regular
  // file) and checks it whole. Throws LexiconError when it cannot be opened
  // or read, is not a compiled word list, is of another version,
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

  // True when `word`, in UTF-8, is one of the words; false for any word
  // with a character outside the alphabet.
  bool Contains(std::string_view word) const;

  // Every word, in UTF-8, in the lexicon's order: depth first in slot order.
  std::vector<std::string> Words() const;

  // The letters of the alphabet in slot order, each in UTF-8.
  std::vector<std::string> Letters() const;
  // How often each of them occurs in the words, each word counted once.
  std::vector<std::uint64_t> LetterFrequencies() const;

  // How often each of the letters 'a' to 'z' occurs in the words, each word
  // counted once, 0 for those outside the alphabet: the figures
  // LetterCounts(const Dictionary&) gives for the same words.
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
