// The lexicon's private state: the packed nodes the engine searches and
// where their memory comes from. Not installed; only the library's own files,
// its tests and its fuzz targets include it.
#ifndef GRILEX_LEXICON_DETAIL_H_
#define GRILEX_LEXICON_DETAIL_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grilex/Dictionary.h"
#include "grilex/Lexicon.h"
#include "grilex/RandomBoards.h"

namespace grilex::detail {

// The most letters an alphabet may have: a wide node's mask holds 64.
constexpr std::size_t kMaxLetters = 64;
// The most letters of an alphabet whose trie packs into narrow nodes.
constexpr std::size_t kNarrowLetters = 31;

// Bits 0 to 30 of a narrow node's mask: its children, one bit a letter.
constexpr std::uint32_t kLetterBits = (std::uint32_t{1} << kNarrowLetters) - 1;
// Bit 31 of a narrow node's mask: the node ends a word.
constexpr std::uint32_t kWordBit = std::uint32_t{1} << 31;
static_assert((kLetterBits & kWordBit) == 0, "the word bit lies past the letters");

// A node of the packed trie of an alphabet of up to 31 letters: bit i of
// `mask` is set when the node has a child for the letter of slot i, and
// kWordBit when it ends a word. Its children lie side by side in letter
// order from `first`.
struct PackedNode {
  std::uint32_t mask;
  std::uint32_t first;
};
static_assert(sizeof(PackedNode) == 8, "a packed node is two 32-bit numbers, as in the file");

// A node of the packed trie of an alphabet of 32 to 64 letters: the mask
// has a bit for each letter and no room left, so that whether the node ends
// a word is a field of its own, 0 or 1.
struct WideNode {
  std::uint64_t mask;
  std::uint32_t first;
  std::uint32_t word;
};
static_assert(sizeof(WideNode) == 16, "a wide node is two 64-bit words, as in the file");

inline std::uint32_t ChildBits(const PackedNode& node) { return node.mask & kLetterBits; }
inline std::uint64_t ChildBits(const WideNode& node) { return node.mask; }
inline bool EndsWord(const PackedNode& node) { return (node.mask & kWordBit) != 0; }
inline bool EndsWord(const WideNode& node) { return node.word != 0; }
inline void AddChild(PackedNode& node, int slot) { node.mask |= std::uint32_t{1} << slot; }
inline void AddChild(WideNode& node, int slot) { node.mask |= std::uint64_t{1} << slot; }
inline void MarkWord(PackedNode& node) { node.mask |= kWordBit; }
inline void MarkWord(WideNode& node) { node.word = 1; }

// The letters of a lexicon, slot by slot in code-point order, so that the
// letters a to z of a list of them alone keep slots 0 to 25.
struct Alphabet {
  // No letters.
  Alphabet();
  // Throws std::invalid_argument unless `codes` are at most kMaxLetters
  // letters in rising order.
  explicit Alphabet(std::vector<char32_t> codes);

  std::size_t Size() const { return letters.size(); }
  bool Wide() const { return letters.size() > kNarrowLetters; }
  // The slot of `code`, or -1 when it is not a letter of the alphabet.
  int SlotOf(char32_t code) const {
    if (code < 0x80) return ascii[code];
    const auto at = std::lower_bound(letters.begin(), letters.end(), code);
    return at != letters.end() && *at == code ? static_cast<int>(at - letters.begin()) : -1;
  }

  std::vector<char32_t> letters;
  // The slot of each ASCII code point, or -1.
  std::int8_t ascii[128];
  // The UTF-8 of each slot's letter and its length in bytes.
  char text[kMaxLetters][4];
  std::uint8_t bytes[kMaxLetters];
  // True when every letter is one byte of UTF-8.
  bool oneByte = true;
};

// The alphabet 'a' to 'z', that of a Dictionary and of version 1 files.
const Alphabet& LatinAlphabet();

// The index of the lowest set bit of `bits`, which is not 0: the slot of a
// node's first child in `mask & kLetterBits`, and so on.
inline int LowestBit(std::uint32_t bits) {
#if defined(__GNUC__)
  return __builtin_ctz(bits);
#else
  int index = 0;
  while ((bits & 1U) == 0) {
    bits >>= 1;
    ++index;
  }
  return index;
#endif
}
inline int LowestBit(std::uint64_t bits) {
#if defined(__GNUC__)
  return __builtin_ctzll(bits);
#else
  int index = 0;
  while ((bits & 1U) == 0) {
    bits >>= 1;
    ++index;
  }
  return index;
#endif
}

// The bits set in `bits`.
inline std::uint32_t CountBits(std::uint32_t bits) {
#if defined(__GNUC__)
  return static_cast<std::uint32_t>(__builtin_popcount(bits));
#else
  std::uint32_t count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
#endif
}
inline std::uint32_t CountBits(std::uint64_t bits) {
#if defined(__GNUC__)
  return static_cast<std::uint32_t>(__builtin_popcountll(bits));
#else
  std::uint32_t count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
#endif
}

// The bytes of a compiled file before its nodes.
constexpr std::size_t kLexiconHeaderSize = 816;

struct LexiconState {
  LexiconState() = default;
  LexiconState(const LexiconState&) = delete;
  LexiconState& operator=(const LexiconState&) = delete;
  // Unmaps the file, if one is mapped.
  ~LexiconState();

  Alphabet alphabet;
  // The root at node 0, each level of the trie after the one above it: in
  // `nodes` for a narrow alphabet, in `wideNodes` for a wide one.
  const PackedNode* nodes = nullptr;
  const WideNode* wideNodes = nullptr;
  std::size_t nodeCount = 0;
  int wordCount = 0;
  // How often each slot's letter occurs in the words, each word once.
  std::array<std::uint64_t, kMaxLetters> slotCounts{};
  // The same for the letters 'a' to 'z', 0 for those not in the alphabet.
  LetterWeights letterCounts{};

  // Where the nodes lie: in `owned`, in `placed` (filled node by node on
  // several threads, so not cleared first), in `buffer` (a whole file read
  // into memory, header included) or in the mapping of a file.
  std::vector<PackedNode> owned;
  std::unique_ptr<PackedNode[]> placed;
  std::unique_ptr<WideNode[]> placedWide;
  std::vector<std::uint64_t> buffer;
  void* mapping = nullptr;
  std::size_t mappingSize = 0;
};

// The packed nodes of `dictionary`'s trie, level by level.
std::vector<PackedNode> PackTrie(const Dictionary& dictionary);

// The lexicon of the compiled file whose `size` bytes are at `data`, copied;
// throws LexiconError naming `fileName` when it fails a check. For the fuzz
// targets, which have no file to map.
Lexicon LexiconFromBytes(const void* data, std::size_t size, const std::string& fileName);

}  // namespace grilex::detail

#endif  // GRILEX_LEXICON_DETAIL_H_
