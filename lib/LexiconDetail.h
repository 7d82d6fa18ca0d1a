// The lexicon's private state: the packed nodes the engine searches and
// where their memory comes from. Not installed; only the library's own files,
// its tests and its fuzz targets include it.
#ifndef GRILEX_LEXICON_DETAIL_H_
#define GRILEX_LEXICON_DETAIL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grilex/Dictionary.h"
#include "grilex/Lexicon.h"
#include "grilex/RandomBoards.h"

namespace grilex::detail {

// Bits 0 to 25 of a packed node's mask: its children, one bit a letter.
constexpr std::uint32_t kLetterBits = (std::uint32_t{1} << NUM_CHARS) - 1;
// Bit 31 of a packed node's mask: the node ends a word.
constexpr std::uint32_t kWordBit = std::uint32_t{1} << 31;
static_assert((kLetterBits & kWordBit) == 0, "the word bit lies past the letters");

// A node of the packed trie: bit i of `mask` is set when the node has a
// child for the letter of slot i, and kWordBit when it ends a word. Its
// children lie side by side in letter order from `first`.
struct PackedNode {
  std::uint32_t mask;
  std::uint32_t first;
};
static_assert(sizeof(PackedNode) == 8, "a packed node is two 32-bit numbers, as in the file");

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

// The bytes of a compiled file before its nodes.
constexpr std::size_t kLexiconHeaderSize = 816;

struct LexiconState {
  LexiconState() = default;
  LexiconState(const LexiconState&) = delete;
  LexiconState& operator=(const LexiconState&) = delete;
  // Unmaps the file, if one is mapped.
  ~LexiconState();

  // The root at node 0, each level of the trie after the one above it.
  const PackedNode* nodes = nullptr;
  std::size_t nodeCount = 0;
  int wordCount = 0;
  LetterWeights letterCounts{};

  // Where `nodes` lies: in `owned`, in `placed` (filled node by node on
  // several threads, so not cleared first), in `buffer` (a whole file read
  // into memory, header included) or in the mapping of a file.
  std::vector<PackedNode> owned;
  std::unique_ptr<PackedNode[]> placed;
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
