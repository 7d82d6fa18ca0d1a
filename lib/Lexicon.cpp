#include "grilex/Lexicon.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define GRILEX_LEXICON_MMAP 1
#endif

#include "LexiconDetail.h"
#include "grilex/FileReplacement.h"
#include "grilex/Letters.h"

namespace grilex {

namespace {

using detail::Alphabet;
using detail::ChildBits;
using detail::CountBits;
using detail::EndsWord;
using detail::kLetterBits;
using detail::kLexiconHeaderSize;
using detail::kMaxLetters;
using detail::kWordBit;
using detail::LexiconState;
using detail::PackedNode;
using detail::WideNode;
using Node = Dictionary::Node;

constexpr unsigned char kMagic[8] = {0x89, 'G', 'L', 'X', '\r', '\n', 0x1A, '\n'};
// The most letters a header names; version 1 holds 26 of them.
constexpr std::size_t kAlphabetSlots = kMaxLetters;
// The first version, of the letters 'a' to 'z' alone, which is still read.
constexpr std::uint32_t kLatinVersion = 1;
// Where the header's fields lie.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kHeaderSizeAt = 12;
constexpr std::size_t kLetterCountAt = 16;
constexpr std::size_t kReservedAt = 20;
constexpr std::size_t kAlphabetAt = 24;
constexpr std::size_t kWordCountAt = kAlphabetAt + 4 * kAlphabetSlots;
constexpr std::size_t kNodeCountAt = kWordCountAt + 8;
constexpr std::size_t kLetterCountsAt = kNodeCountAt + 8;
constexpr std::size_t kChecksumAt = kLetterCountsAt + 8 * kAlphabetSlots;
static_assert(kChecksumAt + 8 == kLexiconHeaderSize, "the header ends with its checksum");
static_assert(kLexiconHeaderSize % 8 == 0, "the nodes start on an 8-byte boundary");

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

constexpr bool kLittleEndian =
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && \
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    false;
#else
    true;
#endif

std::uint64_t readLittle(const unsigned char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

void writeLittle(unsigned char* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The 64-bit word at `at` as the file stores it, little-endian.
std::uint64_t wordAt(const unsigned char* at) {
  if (!kLittleEndian) return readLittle(at, 8);
  std::uint64_t value = 0;
  std::memcpy(&value, at, 8);
  return value;
}

std::uint64_t fnvStep(std::uint64_t hash, std::uint64_t word) { return (hash ^ word) * kFnvPrime; }

// The checksum of the header, its own field taken as 0.
std::uint64_t headerChecksum(const unsigned char* header) {
  std::uint64_t hash = kFnvOffset;
  for (std::size_t at = 0; at < kLexiconHeaderSize; at += 8) {
    hash = fnvStep(hash, at == kChecksumAt ? 0 : wordAt(header + at));
  }
  return hash;
}

// The mask of a node's packed copy.
std::uint32_t maskOf(const Node* node) {
  std::uint32_t mask = node->isWord ? kWordBit : 0;
  for (int slot = 0; slot < NUM_CHARS; ++slot) {
    if (node->children[slot] != nullptr) mask |= std::uint32_t{1} << slot;
  }
  return mask;
}

// The mask and depth of each node of a subtree in the order of a depth-first
// walk in letter order, and the number of its nodes at each depth.
struct Subtree {
  std::vector<std::uint32_t> masks;
  std::vector<std::uint32_t> depths;
  std::vector<std::size_t> levelSizes;
};

void walkSubtree(const Node* top, std::uint32_t topDepth, Subtree& out) {
  struct Frame {
    const Node* node;
    std::uint32_t childrenLeft;
  };
  std::vector<Frame> stack;
  const auto visit = [&](const Node* node) {
    const std::uint32_t mask = maskOf(node);
    const std::size_t depth = topDepth + stack.size();
    out.masks.push_back(mask);
    out.depths.push_back(static_cast<std::uint32_t>(depth));
    if (out.levelSizes.size() <= depth) out.levelSizes.resize(depth + 1, 0);
    ++out.levelSizes[depth];
    stack.push_back({node, mask & kLetterBits});
  };
  visit(top);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.childrenLeft == 0) {
      stack.pop_back();
      continue;
    }
    const int slot = detail::LowestBit(frame.childrenLeft);
    frame.childrenLeft &= frame.childrenLeft - 1;
    visit(frame.node->children[slot]);
  }
}

// Runs `task(i)` for each i below `count`, on up to eight threads when
// `many`: the work of packing a large list waits on memory, and several
// threads share it better than one. The first exception thrown is rethrown.
void runTasks(std::size_t count, bool many, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    try {
      for (std::size_t i = next++; i < count; i = next++) task(i);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned helpers = !many || cores < 2 ? 0U : std::min(cores, 8U) - 1U;
  // Room for every thread first: once one runs, nothing may throw past it.
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  try {
    for (unsigned t = 0; t < helpers && t + 1 < count; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads, or none: this one does the rest.
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// Lists of this many words or more are packed on several threads.
constexpr std::size_t kWordsForThreads = 50000;

// The nodes of `parts`, each the masks and depths of a depth-first walk in
// letter order (the first part holding the root alone, the others whole
// subtrees of it in letter order), laid out level by level, so that the
// short prefixes every search walks share cache lines, each node's children
// side by side. A part's nodes of one depth lie together, after those of
// the parts before it, so that each part is laid out on its own.
std::vector<PackedNode> layOut(const std::vector<Subtree>& parts, bool many) {
  std::size_t depths = 0;
  std::size_t nodeCount = 0;
  for (const Subtree& part : parts) {
    depths = std::max(depths, part.levelSizes.size());
    nodeCount += part.masks.size();
  }
  if (nodeCount > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the trie has too many nodes to pack");
  }
  // `starts[p][d]`: where part p's nodes at depth d begin.
  std::vector<std::vector<std::uint32_t>> starts(parts.size(),
                                                 std::vector<std::uint32_t>(depths + 1, 0));
  std::uint32_t at = 0;
  for (std::size_t depth = 0; depth <= depths; ++depth) {
    for (std::size_t p = 0; p < parts.size(); ++p) {
      starts[p][depth] = at;
      if (depth < parts[p].levelSizes.size()) {
        at += static_cast<std::uint32_t>(parts[p].levelSizes[depth]);
      }
    }
  }
  std::vector<PackedNode> nodes(nodeCount);
  runTasks(parts.size(), many, [&](std::size_t p) {
    const Subtree& part = parts[p];
    // `blockEnd[d]`: where the next block of children at depth d goes;
    // `nextChild[d]`: the place of the next node met at depth d, a child of
    // the last node met at depth d - 1, since the walk meets a node's
    // children in letter order with only their own descendants between
    // them. The root's children are the tops of the other parts.
    std::vector<std::uint32_t> blockEnd = starts[p];
    if (p == 0) blockEnd[1] = 1;
    std::vector<std::uint32_t> nextChild = blockEnd;
    for (std::size_t i = 0; i < part.masks.size(); ++i) {
      const std::uint32_t mask = part.masks[i];
      const std::size_t depth = part.depths[i];
      const std::uint32_t place = depth == 0 ? 0 : nextChild[depth]++;
      const std::uint32_t first = blockEnd[depth + 1];
      blockEnd[depth + 1] += CountBits(mask & kLetterBits);
      nextChild[depth + 1] = first;
      nodes[place] = PackedNode{mask, first};
    }
  });
  return nodes;
}

// How often each slot's letter occurs in the words of the trie at `nodes`:
// each word below a node passes through the letter that leads to it.
// Children come after their parents, so one pass from the back sums the
// words below each.
template <class Packed>
std::array<std::uint64_t, kMaxLetters> countLetters(const Packed* nodes, std::size_t count) {
  std::array<std::uint64_t, kMaxLetters> letters{};
  std::vector<std::uint64_t> below(count, 0);
  for (std::size_t i = count; i-- > 0;) {
    const Packed node = nodes[i];
    std::uint64_t words = EndsWord(node) ? 1 : 0;
    std::uint32_t child = node.first;
    for (auto left = ChildBits(node); left != 0; left &= left - 1, ++child) {
      words += below[child];
      letters[static_cast<std::size_t>(detail::LowestBit(left))] += below[child];
    }
    below[i] = words;
  }
  return letters;
}

// The counts of the letters 'a' to 'z' among `slotCounts`.
LetterWeights latinCounts(const Alphabet& alphabet,
                          const std::array<std::uint64_t, kMaxLetters>& slotCounts) {
  LetterWeights latin{};
  for (std::size_t letter = 0; letter < latin.size(); ++letter) {
    const int slot = alphabet.SlotOf(static_cast<char32_t>('a' + letter));
    if (slot >= 0) latin[letter] = slotCounts[static_cast<std::size_t>(slot)];
  }
  return latin;
}

[[noreturn]] void refuse(const std::string& fileName, const std::string& reason) {
  throw LexiconError(fileName, reason);
}

std::string corruptNode(std::size_t node, const std::string& what) {
  return "it is corrupt: node " + std::to_string(node) + " " + what;
}

// The bytes of a node of a file of `letters` letters.
std::size_t nodeBytesFor(std::uint64_t letters) {
  return letters > detail::kNarrowLetters ? 16 : 8;
}

// The checksum of the nodes and what they hold, and the first node found
// wrong, with what is wrong with it.
struct NodeCheck {
  std::uint64_t hash = 0;
  std::uint64_t nextChild = 1;
  std::uint64_t words = 0;
  std::size_t badNode = SIZE_MAX;
  const char* badWhat = nullptr;
};

constexpr const char* kStrayBits = "has bits that stand for no letter";
constexpr const char* kMisplaced = "does not have its children where the next ones lie";

// One pass over the `nodeCount` nodes at `nodeBytes`, of an alphabet of
// `letters` letters, takes the checksum from `check.hash` on and checks the
// structure: a mask of letters (and the word bit) only, and each node's
// children the next ones not yet taken, after the node itself. Then every
// node but the root is the child of exactly one node before it, and every
// child lies inside the array. The figures are kept in locals, so that the
// loop, most of the time of a run over one board, keeps them in registers.
void checkNarrow(const unsigned char* nodeBytes, std::uint64_t nodeCount, std::size_t letters,
                 NodeCheck& check) {
  const std::uint32_t allowed = ((std::uint32_t{1} << letters) - 1) | kWordBit;
  std::uint64_t hash = check.hash;
  std::uint64_t nextChild = 1;
  std::uint64_t words = 0;
  std::size_t badNode = SIZE_MAX;
  const char* badWhat = nullptr;
  for (std::size_t i = 0; i < nodeCount; ++i) {
    const std::uint64_t word = wordAt(nodeBytes + 8 * i);
    hash = fnvStep(hash, word);
    const auto mask = static_cast<std::uint32_t>(word);
    const auto first = static_cast<std::uint32_t>(word >> 32);
    const std::uint32_t children = CountBits(mask & kLetterBits);
    if (badNode == SIZE_MAX) {
      if ((mask & ~allowed) != 0) {
        badNode = i;
        badWhat = kStrayBits;
      } else if (first != nextChild || (children > 0 && first <= i)) {
        badNode = i;
        badWhat = kMisplaced;
      }
    }
    nextChild += children;
    words += mask >> 31;
  }
  check = NodeCheck{hash, nextChild, words, badNode, badWhat};
}

void checkWide(const unsigned char* nodeBytes, std::uint64_t nodeCount, std::size_t letters,
               NodeCheck& check) {
  const std::uint64_t allowed =
      letters >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << letters) - 1;
  std::uint64_t hash = check.hash;
  std::uint64_t nextChild = 1;
  std::uint64_t words = 0;
  std::size_t badNode = SIZE_MAX;
  const char* badWhat = nullptr;
  for (std::size_t i = 0; i < nodeCount; ++i) {
    const std::uint64_t mask = wordAt(nodeBytes + 16 * i);
    const std::uint64_t rest = wordAt(nodeBytes + 16 * i + 8);
    hash = fnvStep(fnvStep(hash, mask), rest);
    const std::uint64_t first = rest & 0xFFFFFFFFU;
    const std::uint64_t ends = rest >> 32;
    const std::uint32_t children = CountBits(mask);
    if (badNode == SIZE_MAX) {
      if ((mask & ~allowed) != 0) {
        badNode = i;
        badWhat = kStrayBits;
      } else if (ends > 1) {
        badNode = i;
        badWhat = "says whether it ends a word with a value other than 0 or 1";
      } else if (first != nextChild || (children > 0 && first <= i)) {
        badNode = i;
        badWhat = kMisplaced;
      }
    }
    nextChild += children;
    words += ends & 1U;
  }
  check = NodeCheck{hash, nextChild, words, badNode, badWhat};
}

// The alphabet the header at `data` names, of version `version`; refuses a
// file whose letters are not letters in rising order.
Alphabet alphabetOf(const unsigned char* data, std::uint64_t version, const std::string& fileName) {
  const std::uint64_t count = readLittle(data + kLetterCountAt, 4);
  if (version == kLatinVersion) {
    bool latin = count == NUM_CHARS;
    for (std::size_t slot = 0; slot < kAlphabetSlots; ++slot) {
      const std::uint64_t letter = readLittle(data + kAlphabetAt + 4 * slot, 4);
      latin = latin && letter == (slot < NUM_CHARS ? 'a' + slot : 0);
    }
    if (!latin) refuse(fileName, "it is corrupt: a file of version 1 holds the letters a to z");
    return detail::LatinAlphabet();
  }
  if (count > kAlphabetSlots) {
    refuse(fileName, "it is corrupt: its header gives " + std::to_string(count) +
                         " letters, more than the " + std::to_string(kAlphabetSlots) +
                         " it has room for");
  }
  std::vector<char32_t> codes;
  for (std::size_t slot = 0; slot < kAlphabetSlots; ++slot) {
    const std::uint64_t code = readLittle(data + kAlphabetAt + 4 * slot, 4);
    if (slot >= count) {
      if (code != 0) refuse(fileName, "it is corrupt: its header names letters past its alphabet");
      continue;
    }
    const auto letter = static_cast<char32_t>(code);
    if (code > 0x10FFFF || !IsLetterCode(letter) || IsUpperCase(letter)) {
      char shown[16];
      std::snprintf(shown, sizeof shown, "U+%04llX", static_cast<unsigned long long>(code));
      refuse(fileName, "it is corrupt: letter " + std::to_string(slot + 1) + " of its alphabet, " +
                           shown + ", is not a lower-case letter");
    }
    if (!codes.empty() && codes.back() >= letter) {
      refuse(fileName, "it is corrupt: the letters of its alphabet are not in rising order");
    }
    codes.push_back(letter);
  }
  return Alphabet(std::move(codes));
}

// Checks the file of `size` bytes at `data`, which lies on an 8-byte
// boundary, and fills `state` with what it holds, its nodes pointing into
// `data`; throws LexiconError naming `fileName` at the first check it fails.
void checkFile(const unsigned char* data, std::size_t size, const std::string& fileName,
               LexiconState& state) {
  const std::size_t start = std::min(size, sizeof kMagic);
  if (size == 0 || std::memcmp(data, kMagic, start) != 0) {
    refuse(fileName, "it is not a compiled grilex word list");
  }
  if (size < kLexiconHeaderSize) {
    refuse(fileName, "it is truncated: it has " + std::to_string(size) +
                         " bytes, fewer than the header's " + std::to_string(kLexiconHeaderSize));
  }
  const auto version = readLittle(data + kVersionAt, 4);
  if (version != LEXICON_VERSION && version != kLatinVersion) {
    refuse(fileName, "it is a compiled word list of version " + std::to_string(version) +
                         "; this grilex reads versions 1 and " + std::to_string(LEXICON_VERSION) +
                         ": compile it again from its text");
  }
  if (readLittle(data + kHeaderSizeAt, 4) != kLexiconHeaderSize ||
      readLittle(data + kReservedAt, 4) != 0) {
    refuse(fileName, "it is corrupt: its header is not that of version " + std::to_string(version));
  }
  state.alphabet = alphabetOf(data, version, fileName);
  const std::size_t letters = state.alphabet.Size();
  const std::uint64_t nodeCount = readLittle(data + kNodeCountAt, 8);
  const std::uint64_t wordCount = readLittle(data + kWordCountAt, 8);
  if (nodeCount == 0 || nodeCount > std::numeric_limits<std::uint32_t>::max()) {
    refuse(fileName, "it is corrupt: its header gives " + std::to_string(nodeCount) + " nodes");
  }
  const std::size_t nodeSize = nodeBytesFor(letters);
  const std::uint64_t expected = kLexiconHeaderSize + nodeSize * nodeCount;
  if (size != expected) {
    refuse(fileName, std::string(size < expected ? "it is truncated" : "it is corrupt") +
                         ": it has " + std::to_string(size) + " bytes where its header gives " +
                         std::to_string(expected));
  }

  const unsigned char* nodeBytes = data + kLexiconHeaderSize;
  NodeCheck check;
  check.hash = headerChecksum(data);
  if (state.alphabet.Wide()) {
    checkWide(nodeBytes, nodeCount, letters, check);
  } else {
    checkNarrow(nodeBytes, nodeCount, letters, check);
  }
  if (check.hash != wordAt(data + kChecksumAt)) {
    refuse(fileName, "it is corrupt: its checksum does not match its contents");
  }
  if (check.badNode != SIZE_MAX) refuse(fileName, corruptNode(check.badNode, check.badWhat));
  if (check.nextChild != nodeCount) {
    refuse(fileName, "it is corrupt: its nodes have " + std::to_string(check.nextChild - 1) +
                         " children where " + std::to_string(nodeCount - 1) +
                         " nodes follow the root");
  }
  if (check.words != wordCount || wordCount > static_cast<std::uint64_t>(INT_MAX)) {
    refuse(fileName, "it is corrupt: its header gives " + std::to_string(wordCount) +
                         " words where its nodes end " + std::to_string(check.words));
  }
  for (std::size_t slot = 0; slot < kAlphabetSlots; ++slot) {
    const std::uint64_t count = readLittle(data + kLetterCountsAt + 8 * slot, 8);
    if (slot < letters) {
      state.slotCounts[slot] = count;
    } else if (count != 0) {
      refuse(fileName, "it is corrupt: it counts letters past the alphabet");
    }
  }
  state.letterCounts = latinCounts(state.alphabet, state.slotCounts);
  state.nodeCount = static_cast<std::size_t>(nodeCount);
  state.wordCount = static_cast<int>(wordCount);
  if (kLittleEndian) {
    if (state.alphabet.Wide()) {
      state.wideNodes = reinterpret_cast<const WideNode*>(nodeBytes);
    } else {
      state.nodes = reinterpret_cast<const PackedNode*>(nodeBytes);
    }
    return;
  }
  if (state.alphabet.Wide()) {
    state.placedWide.reset(new WideNode[state.nodeCount]);  // NOLINT(modernize-make-unique)
    for (std::size_t i = 0; i < state.nodeCount; ++i) {
      const std::uint64_t rest = wordAt(nodeBytes + 16 * i + 8);
      state.placedWide[i] = WideNode{wordAt(nodeBytes + 16 * i), static_cast<std::uint32_t>(rest),
                                     static_cast<std::uint32_t>(rest >> 32)};
    }
    state.wideNodes = state.placedWide.get();
    return;
  }
  state.owned.resize(state.nodeCount);
  for (std::size_t i = 0; i < state.nodeCount; ++i) {
    const std::uint64_t word = wordAt(nodeBytes + 8 * i);
    state.owned[i] =
        PackedNode{static_cast<std::uint32_t>(word), static_cast<std::uint32_t>(word >> 32)};
  }
  state.nodes = state.owned.data();
}

std::string systemReason(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Reads all of a file that cannot be mapped into `buffer` through
// `readSome(at, most)`, which reads up to `most` bytes to `at` and returns how
// many, 0 at the end, or -1 with errno set; stops one byte past what the
// header says the file holds, so that an endless file ends the read.
// Returns the bytes read.
template <class ReadSome>
std::size_t readWhole(ReadSome readSome, std::vector<std::uint64_t>& buffer,
                      const std::string& fileName) {
  std::size_t size = 0;
  std::size_t limit = kLexiconHeaderSize;
  bool sized = false;
  for (;;) {
    if (buffer.size() * 8 < limit + 1)
      buffer.resize(std::max(limit + 8, buffer.size() * 2) / 8 + 1);
    auto* bytes = reinterpret_cast<char*>(buffer.data());
    const long got = readSome(bytes + size, limit + 1 - size);
    if (got < 0) refuse(fileName, systemReason("it cannot be read", errno != 0 ? errno : EIO));
    if (got == 0) return size;
    size += static_cast<std::size_t>(got);
    if (size > limit && sized) return size;
    if (!sized && size >= kLexiconHeaderSize) {
      sized = true;
      const auto* header = reinterpret_cast<const unsigned char*>(bytes);
      const std::uint64_t nodes = readLittle(header + kNodeCountAt, 8);
      const std::uint64_t letters = readLittle(header + kLetterCountAt, 4);
      // A count past the largest would fail the checks anyway; read no
      // further than the header then.
      if (std::memcmp(header, kMagic, sizeof kMagic) == 0 &&
          nodes <= std::numeric_limits<std::uint32_t>::max()) {
        limit = kLexiconHeaderSize + static_cast<std::size_t>(nodeBytesFor(letters) * nodes);
      }
      if (size > limit) return size;
    }
  }
}

}  // namespace

detail::Alphabet::Alphabet() : ascii{}, text{}, bytes{} {
  std::fill(std::begin(ascii), std::end(ascii), std::int8_t{-1});
}

detail::Alphabet::Alphabet(std::vector<char32_t> codes) : Alphabet() {
  if (codes.size() > kMaxLetters) throw std::invalid_argument("an alphabet has at most 64 letters");
  for (std::size_t slot = 0; slot < codes.size(); ++slot) {
    const char32_t code = codes[slot];
    if (!IsLetterCode(code) || (slot > 0 && codes[slot - 1] >= code)) {
      throw std::invalid_argument("an alphabet is of letters in rising order");
    }
    std::string utf8;
    AppendUtf8(code, utf8);
    std::copy(utf8.begin(), utf8.end(), text[slot]);
    bytes[slot] = static_cast<std::uint8_t>(utf8.size());
    if (code < 0x80) {
      ascii[code] = static_cast<std::int8_t>(slot);
    } else {
      oneByte = false;
    }
  }
  letters = std::move(codes);
}

const detail::Alphabet& detail::LatinAlphabet() {
  static const Alphabet latin = [] {
    std::vector<char32_t> codes;
    for (char32_t code = 'a'; code <= 'z'; ++code) codes.push_back(code);
    return Alphabet(std::move(codes));
  }();
  return latin;
}

detail::LexiconState::~LexiconState() {
#if defined(GRILEX_LEXICON_MMAP)
  if (mapping != nullptr) munmap(mapping, mappingSize);
#endif
}

std::vector<PackedNode> detail::PackTrie(const Dictionary& dictionary) {
  const Node* root = dictionary.Root();
  // Two passes. The first walks each subtree of the root depth first in
  // letter order, which for a sorted word list is the order the dictionary
  // made its nodes in, so it reads memory front to back; it keeps each node's
  // mask and depth. The second lays the nodes out level by level.
  const std::uint32_t rootMask = maskOf(root);
  std::vector<const Node*> tops;
  for (std::uint32_t left = rootMask & kLetterBits; left != 0; left &= left - 1) {
    tops.push_back(root->children[detail::LowestBit(left)]);
  }
  std::vector<Subtree> parts(tops.size() + 1);
  parts[0] = Subtree{{rootMask}, {0}, {1}};
  const bool many = static_cast<std::size_t>(dictionary.WordCount()) >= kWordsForThreads;
  runTasks(tops.size(), many, [&](std::size_t i) { walkSubtree(tops[i], 1, parts[i + 1]); });
  return layOut(parts, many);
}

Lexicon detail::LexiconFromBytes(const void* data, std::size_t size, const std::string& fileName) {
  auto state = std::make_shared<LexiconState>();
  state->buffer.resize(size / 8 + 1);
  if (size > 0) std::memcpy(state->buffer.data(), data, size);
  checkFile(reinterpret_cast<const unsigned char*>(state->buffer.data()), size, fileName, *state);
  return Lexicon(std::move(state));
}

Lexicon::Lexicon() : Lexicon(Dictionary()) {}

Lexicon::Lexicon(const Dictionary& dictionary) {
  auto made = std::make_shared<LexiconState>();
  made->owned = detail::PackTrie(dictionary);
  made->nodes = made->owned.data();
  made->nodeCount = made->owned.size();
  made->wordCount = dictionary.WordCount();
  made->alphabet = detail::LatinAlphabet();
  made->slotCounts = countLetters(made->nodes, made->nodeCount);
  made->letterCounts = latinCounts(made->alphabet, made->slotCounts);
  state = std::move(made);
}

namespace {

// How many letters `word` shares with the start of `before`.
std::size_t sharedStart(std::string_view word, std::string_view before) {
  const std::size_t both = std::min(word.size(), before.size());
  std::size_t same = 0;
  while (same < both && word[same] == before[same]) ++same;
  return same;
}

// The nodes at each depth of the subtree of the `count` sorted words at
// `words`, all of one first letter: a word adds one at each depth past what
// it shares with the word before.
std::vector<std::uint32_t> levelsOf(const std::string_view* words, std::size_t count) {
  std::vector<std::uint32_t> levels;
  std::string_view before;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view word = words[i];
    const std::size_t same = sharedStart(word, before);
    if (same == word.size() && same == before.size()) continue;
    if (levels.size() <= word.size()) levels.resize(word.size() + 1, 0);
    for (std::size_t depth = same + 1; depth <= word.size(); ++depth) ++levels[depth];
    before = word;
  }
  return levels;
}

// Each byte's slot: the words are packed either as they are, when every
// letter is one byte of UTF-8, or as strings of slot numbers.
using SlotTable = std::array<std::uint8_t, 256>;

// Puts the nodes of the subtree of the `count` sorted words at `words`, all
// of one first letter, into `nodes`, its nodes of depth d from `next[d]` on,
// and returns the number of distinct words. A depth-first walk meets the
// nodes of each depth in their order in the array, and a node's first child
// is the next node of the depth below met after it, so each node's place
// and its first child's are known when it is met; its mask fills in as its
// children are. `path` holds the nodes of the current word's letters, each
// with the words at and below it so far; once the walk leaves a node all of
// them are known, and each passed through the node's letter.
template <class Packed>
std::size_t placeWords(const std::string_view* words, std::size_t count, Packed* nodes,
                       std::vector<std::uint32_t> next, const SlotTable& slots,
                       std::array<std::uint64_t, kMaxLetters>& letterCounts) {
  struct Step {
    std::uint32_t node;
    int slot;
    std::uint64_t words;
  };
  std::vector<Step> path;
  const auto leave = [&](std::size_t depth) {
    while (path.size() > depth) {
      const Step done = path.back();
      path.pop_back();
      letterCounts[static_cast<std::size_t>(done.slot)] += done.words;
      if (!path.empty()) path.back().words += done.words;
    }
  };
  std::size_t distinct = 0;
  std::string_view before;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view word = words[i];
    const std::size_t same = sharedStart(word, before);
    if (same == word.size() && same == before.size()) continue;
    leave(same);
    for (std::size_t depth = same; depth < word.size(); ++depth) {
      const int slot = slots[static_cast<unsigned char>(word[depth])];
      const std::uint32_t node = next[depth + 1]++;
      nodes[node] = Packed{};
      nodes[node].first = next[depth + 2];
      if (!path.empty()) detail::AddChild(nodes[path.back().node], slot);
      path.push_back({node, slot, 0});
    }
    detail::MarkWord(nodes[path.back().node]);
    ++path.back().words;
    ++distinct;
    before = word;
  }
  leave(0);
  return distinct;
}

// What a slice of the words holds: the first bad word, the sorted runs that
// start in it, and the letters it uses.
struct SliceCheck {
  std::size_t badWord = SIZE_MAX;
  std::string why;
  std::vector<std::size_t> runs;
  // Bit i for the letter 'a' + i.
  std::uint32_t latin = 0;
  std::vector<char32_t> others;
};

// Checks that `word` is letters, none upper-case, and notes them in `slice`;
// false when it is not.
bool noteWord(std::string_view word, SliceCheck& slice, std::u32string& codes) {
  std::uint32_t latin = 0;
  bool plain = !word.empty();
  for (const char c : word) {
    plain = plain && c >= 'a' && c <= 'z';
    latin |= std::uint32_t{1} << ((c - 'a') & 31);
  }
  if (plain) {
    slice.latin |= latin;
    return true;
  }
  codes.clear();
  std::size_t badByte = 0;
  if (word.empty()) {
    slice.why = "an empty word";
    return false;
  }
  if (!DecodeUtf8(word, codes, badByte)) {
    slice.why = "not valid UTF-8 at byte " + std::to_string(badByte + 1);
    return false;
  }
  for (const char32_t code : codes) {
    if (!IsLetterCode(code) || IsUpperCase(code)) {
      slice.why = "not a word of lower-case letters";
      return false;
    }
    if (code >= 'a' && code <= 'z') {
      slice.latin |= std::uint32_t{1} << (code - 'a');
    } else {
      slice.others.push_back(code);
    }
  }
  if (slice.others.size() > 4 * kMaxLetters) {
    std::sort(slice.others.begin(), slice.others.end());
    slice.others.erase(std::unique(slice.others.begin(), slice.others.end()), slice.others.end());
  }
  return true;
}

// The words and nodes of a packed trie.
struct Packing {
  std::size_t words = 0;
  std::size_t nodes = 0;
};

// The trie of the sorted `words`, each a string of bytes whose slots
// `slots` gives, over `alphabet`, laid out as PackTrie lays out a
// Dictionary's.
template <class Packed>
Packing packSorted(const std::vector<std::string_view>& words, const SlotTable& slots,
                   std::size_t letterCount, bool many, LexiconState& made,
                   std::unique_ptr<Packed[]>& placed) {
  const auto firstOf = [&](std::string_view word) {
    return static_cast<std::size_t>(slots[static_cast<unsigned char>(word[0])]);
  };
  // The subtree of each first letter walked on its own, into the part after
  // the root's.
  std::vector<std::size_t> letterStarts(letterCount + 1, words.size());
  for (std::size_t i = words.size(); i-- > 0;) letterStarts[firstOf(words[i])] = i;
  for (std::size_t letter = letterCount; letter-- > 0;) {
    letterStarts[letter] = std::min(letterStarts[letter], letterStarts[letter + 1]);
  }
  std::vector<std::size_t> letters;
  Packed root{};
  root.first = 1;
  for (std::size_t letter = 0; letter < letterCount; ++letter) {
    if (letterStarts[letter] == letterStarts[letter + 1]) continue;
    letters.push_back(letter);
    detail::AddChild(root, static_cast<int>(letter));
  }
  // Each letter's subtree is counted, then placed, on its own: its nodes
  // of one depth lie together, after those of the letters before it.
  std::vector<std::vector<std::uint32_t>> levels(letters.size());
  runTasks(letters.size(), many, [&](std::size_t k) {
    const std::size_t begin = letterStarts[letters[k]];
    levels[k] = levelsOf(words.data() + begin, letterStarts[letters[k] + 1] - begin);
  });
  std::size_t depths = 1;
  for (const auto& level : levels) depths = std::max(depths, level.size());
  // `starts[k][d]`: where the nodes of depth d of letter k's subtree begin,
  // up to depth `depths` + 1, where none are.
  std::vector<std::vector<std::uint32_t>> starts(letters.size(),
                                                 std::vector<std::uint32_t>(depths + 2, 0));
  std::uint64_t at = 1;
  for (std::size_t depth = 1; depth <= depths + 1; ++depth) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      starts[k][depth] = static_cast<std::uint32_t>(at);
      if (depth < levels[k].size()) at += levels[k][depth];
      if (at > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("the trie has too many nodes to pack");
      }
    }
  }
  // Every node is written below, each by the thread of its letter, which
  // then meets its pages first; std::make_unique would clear them all here.
  const auto nodeCount = static_cast<std::size_t>(at);
  placed.reset(new Packed[nodeCount]);  // NOLINT(modernize-make-unique)
  placed[0] = root;
  std::vector<std::array<std::uint64_t, kMaxLetters>> partCounts(letters.size());
  std::vector<std::size_t> distinct(letters.size(), 0);
  runTasks(letters.size(), many, [&](std::size_t k) {
    const std::size_t begin = letterStarts[letters[k]];
    distinct[k] = placeWords(words.data() + begin, letterStarts[letters[k] + 1] - begin,
                             placed.get(), starts[k], slots, partCounts[k]);
  });
  Packing parts;
  for (std::size_t k = 0; k < letters.size(); ++k) {
    parts.words += distinct[k];
    for (std::size_t slot = 0; slot < letterCount; ++slot) {
      made.slotCounts[slot] += partCounts[k][slot];
    }
  }
  parts.nodes = nodeCount;
  return parts;
}

}  // namespace

Lexicon Lexicon::FromWords(std::vector<std::string_view> words) {
  const bool many = words.size() >= kWordsForThreads;
  // The words in a few slices, each checked on its own: its letters, and
  // where a word comes before the one ahead of it, starting a sorted run.
  // UTF-8 sorts as its code points do, and slots are in code-point order, so
  // the order of the bytes is that of the slots.
  constexpr std::size_t kSlices = 32;
  const std::size_t sliceSize = (words.size() + kSlices - 1) / kSlices;
  std::vector<SliceCheck> slices(kSlices);
  runTasks(kSlices, many, [&](std::size_t slice) {
    SliceCheck& check = slices[slice];
    std::u32string codes;
    const std::size_t begin = std::min(words.size(), slice * sliceSize);
    const std::size_t end = std::min(words.size(), begin + sliceSize);
    for (std::size_t i = begin; i < end; ++i) {
      if (!noteWord(words[i], check, codes)) {
        check.badWord = i;
        return;
      }
      if (i > 0 && words[i] < words[i - 1]) check.runs.push_back(i);
    }
  });
  std::uint32_t latin = 0;
  std::vector<char32_t> codes;
  for (const SliceCheck& check : slices) {
    if (check.badWord != SIZE_MAX) {
      throw std::invalid_argument(check.why + ": " +
                                  std::string(words[check.badWord].substr(0, 64)));
    }
    latin |= check.latin;
    codes.insert(codes.end(), check.others.begin(), check.others.end());
  }
  // A list of the letters a to z alone has them all, in slots 0 to 25, as a
  // Dictionary's lexicon has: its files are those of a Dictionary of the
  // same words.
  if (codes.empty()) latin = (std::uint32_t{1} << NUM_CHARS) - 1;
  for (std::uint32_t left = latin; left != 0; left &= left - 1) {
    codes.push_back(static_cast<char32_t>('a' + detail::LowestBit(left)));
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  if (codes.size() > kMaxLetters) {
    throw std::invalid_argument("its words have " + std::to_string(codes.size()) +
                                " different letters; a word list may have at most " +
                                std::to_string(kMaxLetters));
  }
  auto made = std::make_shared<LexiconState>();
  made->alphabet = Alphabet(std::move(codes));
  const Alphabet& alphabet = made->alphabet;
  const std::size_t letterCount = alphabet.Size();

  // A word of letters of more than one byte is packed as the string of its
  // slots, which lies in `slotText`.
  SlotTable slots{};
  std::vector<char> slotText;
  if (alphabet.oneByte) {
    for (std::size_t c = 0; c < 128; ++c) {
      if (alphabet.ascii[c] >= 0) slots[c] = static_cast<std::uint8_t>(alphabet.ascii[c]);
    }
  } else {
    for (std::size_t slot = 0; slot < letterCount; ++slot) {
      slots[slot] = static_cast<std::uint8_t>(slot);
    }
    std::size_t bytes = 0;
    for (const std::string_view word : words) bytes += word.size();
    slotText.reserve(bytes);
    std::vector<std::size_t> ends;
    ends.reserve(words.size());
    std::u32string letters;
    for (const std::string_view word : words) {
      letters.clear();
      std::size_t ignored = 0;
      DecodeUtf8(word, letters, ignored);
      for (const char32_t code : letters) {
        slotText.push_back(static_cast<char>(alphabet.SlotOf(code)));
      }
      ends.push_back(slotText.size());
    }
    std::size_t from = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
      words[i] = std::string_view(slotText.data() + from, ends[i] - from);
      from = ends[i];
    }
  }
  std::vector<std::size_t> runStarts{0};
  for (const SliceCheck& check : slices) {
    runStarts.insert(runStarts.end(), check.runs.begin(), check.runs.end());
  }
  runStarts.push_back(words.size());

  // Lists come sorted, or nearly, in a few sorted runs. The words of each
  // first letter are gathered from every run and their pieces merged, which
  // costs a pass over them for each doubling of a piece's length, where a
  // sort from scratch costs some twenty passes; the letters are merged on
  // several threads.
  const auto firstOf = [&](std::string_view word) {
    return static_cast<std::size_t>(slots[static_cast<unsigned char>(word[0])]);
  };
  if (runStarts.size() > 2) {
    const std::size_t runs = runStarts.size() - 1;
    // `cuts[r][l]`: where the words of run r from letter l on begin.
    std::vector<std::vector<std::size_t>> cuts(runs, std::vector<std::size_t>(letterCount + 1));
    std::vector<std::size_t> letterSizes(letterCount, 0);
    for (std::size_t r = 0; r < runs; ++r) {
      std::size_t i = runStarts[r];
      for (std::size_t letter = 0; letter <= letterCount; ++letter) {
        while (i < runStarts[r + 1] && firstOf(words[i]) < letter) ++i;
        cuts[r][letter] = i;
        if (letter > 0) letterSizes[letter - 1] += cuts[r][letter] - cuts[r][letter - 1];
      }
    }
    std::vector<std::string_view> sorted(words.size());
    std::vector<std::size_t> letterStarts(letterCount + 1, 0);
    for (std::size_t letter = 0; letter < letterCount; ++letter) {
      letterStarts[letter + 1] = letterStarts[letter] + letterSizes[letter];
    }
    runTasks(letterCount, many, [&](std::size_t letter) {
      const auto at = [&](std::size_t i) {
        return sorted.begin() + static_cast<std::ptrdiff_t>(i);
      };
      std::vector<std::size_t> pieces;
      std::size_t to = letterStarts[letter];
      for (std::size_t r = 0; r < runs; ++r) {
        if (cuts[r][letter] == cuts[r][letter + 1]) continue;
        pieces.push_back(to);
        for (std::size_t i = cuts[r][letter]; i < cuts[r][letter + 1]; ++i) sorted[to++] = words[i];
      }
      pieces.push_back(to);
      while (pieces.size() > 2) {
        std::vector<std::size_t> merged;
        for (std::size_t k = 0; k + 1 < pieces.size(); k += 2) {
          merged.push_back(pieces[k]);
          if (k + 2 < pieces.size())
            std::inplace_merge(at(pieces[k]), at(pieces[k + 1]), at(pieces[k + 2]));
        }
        if (merged.back() != pieces.back()) merged.push_back(pieces.back());
        pieces = std::move(merged);
      }
    });
    words = std::move(sorted);
  }

  Packing parts;
  if (alphabet.Wide()) {
    parts = packSorted(words, slots, letterCount, many, *made, made->placedWide);
    made->wideNodes = made->placedWide.get();
  } else {
    parts = packSorted(words, slots, letterCount, many, *made, made->placed);
    made->nodes = made->placed.get();
  }
  if (parts.words > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("too many words for a lexicon");
  }
  made->nodeCount = parts.nodes;
  made->wordCount = static_cast<int>(parts.words);
  made->letterCounts = latinCounts(made->alphabet, made->slotCounts);
  return Lexicon(std::move(made));
}

Lexicon::Lexicon(std::shared_ptr<const detail::LexiconState> from) : state(std::move(from)) {}

Lexicon Lexicon::Load(const std::string& fileName) {
  auto loaded = std::make_shared<LexiconState>();
#if defined(GRILEX_LEXICON_MMAP)
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) refuse(fileName, systemReason("it cannot be opened", errno));
  struct stat about {};
  if (fstat(fd, &about) != 0) {
    const int error = errno;
    close(fd);
    refuse(fileName, systemReason("it cannot be read", error));
  }
  if (S_ISDIR(about.st_mode)) {
    close(fd);
    refuse(fileName, "it is a folder");
  }
  if (S_ISREG(about.st_mode) && about.st_size > 0) {
    const auto size = static_cast<std::size_t>(about.st_size);
    // Populated at once: the checks read every page anyway, and faulting
    // them in one by one costs more than the read.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) refuse(fileName, systemReason("it cannot be mapped", errno));
    loaded->mapping = mapped;
    loaded->mappingSize = size;
    checkFile(static_cast<const unsigned char*>(mapped), size, fileName, *loaded);
    return Lexicon(std::move(loaded));
  }
  // A pipe or the like is read through the descriptor open already: opened
  // again, a pipe whose writer saw its reader go would never end.
  std::size_t size = 0;
  try {
    size = readWhole(
        [fd](char* at, std::size_t most) {
          ssize_t got = 0;
          do {
            got = read(fd, at, most);
          } while (got < 0 && errno == EINTR);
          return static_cast<long>(got);
        },
        loaded->buffer, fileName);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
#else
  std::ifstream in(fileName, std::ios::binary);
  if (!in) refuse(fileName, systemReason("it cannot be opened", errno != 0 ? errno : EIO));
  const std::size_t size = readWhole(
      [&in](char* at, std::size_t most) {
        in.read(at, static_cast<std::streamsize>(most));
        return in.bad() ? -1L : static_cast<long>(in.gcount());
      },
      loaded->buffer, fileName);
#endif
  checkFile(reinterpret_cast<const unsigned char*>(loaded->buffer.data()), size, fileName, *loaded);
  return Lexicon(std::move(loaded));
}

bool Lexicon::IsCompiled(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  char start[sizeof kMagic] = {};
  in.read(start, sizeof start);
  const auto got = static_cast<std::size_t>(in.gcount());
  return got > 0 && std::memcmp(start, kMagic, got) == 0;
}

bool Lexicon::Save(const std::string& fileName) const {
  const Alphabet& alphabet = state->alphabet;
  std::vector<unsigned char> header(kLexiconHeaderSize, 0);
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  writeLittle(&header[kVersionAt], LEXICON_VERSION, 4);
  writeLittle(&header[kHeaderSizeAt], kLexiconHeaderSize, 4);
  writeLittle(&header[kLetterCountAt], alphabet.Size(), 4);
  for (std::size_t slot = 0; slot < alphabet.Size(); ++slot) {
    writeLittle(&header[kAlphabetAt + 4 * slot], alphabet.letters[slot], 4);
    writeLittle(&header[kLetterCountsAt + 8 * slot], state->slotCounts[slot], 8);
  }
  writeLittle(&header[kWordCountAt], static_cast<std::uint64_t>(state->wordCount), 8);
  writeLittle(&header[kNodeCountAt], state->nodeCount, 8);
  std::vector<unsigned char> body(FileSize() - kLexiconHeaderSize);
  std::uint64_t hash = headerChecksum(header.data());
  for (std::size_t i = 0; i < state->nodeCount; ++i) {
    if (alphabet.Wide()) {
      const WideNode node = state->wideNodes[i];
      const std::uint64_t rest = std::uint64_t{node.word} << 32 | node.first;
      writeLittle(&body[16 * i], node.mask, 8);
      writeLittle(&body[16 * i + 8], rest, 8);
      hash = fnvStep(fnvStep(hash, node.mask), rest);
    } else {
      const PackedNode node = state->nodes[i];
      const std::uint64_t word = std::uint64_t{node.first} << 32 | node.mask;
      writeLittle(&body[8 * i], word, 8);
      hash = fnvStep(hash, word);
    }
  }
  writeLittle(&header[kChecksumAt], hash, 8);

  FileReplacement file(fileName);
  file.Stream().write(reinterpret_cast<const char*>(header.data()),
                      static_cast<std::streamsize>(header.size()));
  file.Stream().write(reinterpret_cast<const char*>(body.data()),
                      static_cast<std::streamsize>(body.size()));
  return file.Commit();
}

int Lexicon::WordCount() const { return state->wordCount; }

std::size_t Lexicon::NodeCount() const { return state->nodeCount; }

std::size_t Lexicon::FileSize() const {
  return kLexiconHeaderSize + nodeBytesFor(state->alphabet.Size()) * state->nodeCount;
}

bool Lexicon::Mapped() const { return state->mapping != nullptr; }

namespace {

template <class Packed>
bool containsSlots(const Packed* nodes, const Alphabet& alphabet, std::string_view word) {
  std::uint32_t node = 0;
  const auto step = [&](int slot) {
    if (slot < 0) return false;
    const Packed here = nodes[node];
    const auto bit = decltype(ChildBits(here)){1} << slot;
    if ((ChildBits(here) & bit) == 0) return false;
    node = here.first + CountBits(ChildBits(here) & (bit - 1));
    return true;
  };
  std::u32string codes;
  std::size_t badByte = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto byte = static_cast<unsigned char>(word[i]);
    if (byte < 0x80) {
      if (!step(alphabet.ascii[byte])) return false;
      continue;
    }
    // The rest of the word, decoded at once.
    if (!DecodeUtf8(word.substr(i), codes, badByte)) return false;
    for (const char32_t code : codes) {
      if (!step(alphabet.SlotOf(code))) return false;
    }
    break;
  }
  return EndsWord(nodes[node]);
}

// Every word below the root of `nodes`, depth first in slot order.
template <class Packed>
std::vector<std::string> wordsOf(const Packed* nodes, const Alphabet& alphabet, int count) {
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(count));
  struct Frame {
    std::uint32_t child;
    decltype(ChildBits(Packed{})) left;
    std::size_t length;
  };
  std::string word;
  std::vector<Frame> stack{{nodes[0].first, ChildBits(nodes[0]), 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.left == 0) {
      stack.pop_back();
      continue;
    }
    const auto slot = static_cast<std::size_t>(detail::LowestBit(frame.left));
    frame.left &= frame.left - 1;
    const std::uint32_t node = frame.child++;
    word.resize(frame.length);
    word.append(alphabet.text[slot], alphabet.bytes[slot]);
    if (EndsWord(nodes[node])) words.push_back(word);
    stack.push_back({nodes[node].first, ChildBits(nodes[node]), word.size()});
  }
  return words;
}

}  // namespace

bool Lexicon::Contains(std::string_view word) const {
  if (state->alphabet.Wide()) return containsSlots(state->wideNodes, state->alphabet, word);
  return containsSlots(state->nodes, state->alphabet, word);
}

std::vector<std::string> Lexicon::Words() const {
  if (state->alphabet.Wide()) return wordsOf(state->wideNodes, state->alphabet, state->wordCount);
  return wordsOf(state->nodes, state->alphabet, state->wordCount);
}

std::vector<std::string> Lexicon::Letters() const {
  std::vector<std::string> letters;
  for (const char32_t code : state->alphabet.letters) letters.push_back(Utf8({&code, 1}));
  return letters;
}

std::vector<std::uint64_t> Lexicon::LetterFrequencies() const {
  return {state->slotCounts.begin(),
          state->slotCounts.begin() + static_cast<std::ptrdiff_t>(state->alphabet.Size())};
}

const LetterWeights& Lexicon::LetterCounts() const { return state->letterCounts; }

}  // namespace grilex
