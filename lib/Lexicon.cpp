#include "grilex/Lexicon.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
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
#include "grilex/Rules.h"

namespace grilex {

namespace {

using detail::kLetterBits;
using detail::kLexiconHeaderSize;
using detail::kWordBit;
using detail::LexiconState;
using detail::PackedNode;
using Node = Dictionary::Node;

constexpr unsigned char kMagic[8] = {0x89, 'G', 'L', 'X', '\r', '\n', 0x1A, '\n'};
// The most letters a header names; version 1 holds 26 of them.
constexpr std::size_t kAlphabetSlots = 64;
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

std::uint32_t countBits(std::uint32_t bits) {
#if defined(__GNUC__)
  return static_cast<std::uint32_t>(__builtin_popcount(bits));
#else
  std::uint32_t count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
#endif
}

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
      blockEnd[depth + 1] += countBits(mask & kLetterBits);
      nextChild[depth + 1] = first;
      nodes[place] = PackedNode{mask, first};
    }
  });
  return nodes;
}

// How often each letter occurs in the words of the trie at `nodes`: each
// word below a node passes through the letter that leads to it. Children come
// after their parents, so one pass from the back sums the words below each.
LetterWeights countLetters(const PackedNode* nodes, std::size_t count) {
  LetterWeights letters{};
  std::vector<std::uint64_t> below(count, 0);
  for (std::size_t i = count; i-- > 0;) {
    const PackedNode node = nodes[i];
    std::uint64_t words = (node.mask & kWordBit) != 0 ? 1 : 0;
    std::uint32_t child = node.first;
    for (std::uint32_t left = node.mask & kLetterBits; left != 0; left &= left - 1, ++child) {
      words += below[child];
      letters[static_cast<std::size_t>(detail::LowestBit(left))] += below[child];
    }
    below[i] = words;
  }
  return letters;
}

[[noreturn]] void refuse(const std::string& fileName, const std::string& reason) {
  throw LexiconError(fileName, reason);
}

std::string corruptNode(std::size_t node, const std::string& what) {
  return "it is corrupt: node " + std::to_string(node) + " " + what;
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
  if (version != LEXICON_VERSION) {
    refuse(fileName, "it is a compiled word list of version " + std::to_string(version) +
                         "; this grilex reads version " + std::to_string(LEXICON_VERSION));
  }
  if (readLittle(data + kHeaderSizeAt, 4) != kLexiconHeaderSize ||
      readLittle(data + kReservedAt, 4) != 0) {
    refuse(fileName, "it is corrupt: its header is not that of version 1");
  }
  bool latin = readLittle(data + kLetterCountAt, 4) == NUM_CHARS;
  for (std::size_t slot = 0; slot < kAlphabetSlots; ++slot) {
    const std::uint64_t letter = readLittle(data + kAlphabetAt + 4 * slot, 4);
    latin = latin && letter == (slot < NUM_CHARS ? 'a' + slot : 0);
  }
  if (!latin) {
    refuse(fileName,
           "its words are of an alphabet other than a to z, which this grilex cannot read yet");
  }
  const std::uint64_t nodeCount = readLittle(data + kNodeCountAt, 8);
  const std::uint64_t wordCount = readLittle(data + kWordCountAt, 8);
  if (nodeCount == 0 || nodeCount > std::numeric_limits<std::uint32_t>::max()) {
    refuse(fileName, "it is corrupt: its header gives " + std::to_string(nodeCount) + " nodes");
  }
  const std::uint64_t expected = kLexiconHeaderSize + 8 * nodeCount;
  if (size != expected) {
    refuse(fileName, std::string(size < expected ? "it is truncated" : "it is corrupt") +
                         ": it has " + std::to_string(size) + " bytes where its header gives " +
                         std::to_string(expected));
  }

  // One pass over the nodes takes the checksum and checks the structure: a
  // mask of letters and the word bit only, and each node's children the next
  // ones not yet taken, after the node itself. Then every node but the root
  // is the child of exactly one node before it, and every child lies inside
  // the array.
  const unsigned char* nodeBytes = data + kLexiconHeaderSize;
  std::uint64_t hash = headerChecksum(data);
  std::uint64_t nextChild = 1;
  std::uint64_t words = 0;
  std::size_t badNode = SIZE_MAX;
  std::string badWhat;
  for (std::size_t i = 0; i < nodeCount; ++i) {
    const std::uint64_t word = wordAt(nodeBytes + 8 * i);
    hash = fnvStep(hash, word);
    const auto mask = static_cast<std::uint32_t>(word);
    const auto first = static_cast<std::uint32_t>(word >> 32);
    const std::uint32_t children = countBits(mask & kLetterBits);
    if (badNode == SIZE_MAX) {
      if ((mask & ~(kLetterBits | kWordBit)) != 0) {
        badNode = i;
        badWhat = "has bits that stand for no letter";
      } else if (first != nextChild || (children > 0 && first <= i)) {
        badNode = i;
        badWhat = "does not have its children where the next ones lie";
      }
    }
    nextChild += children;
    words += mask >> 31;
  }
  if (hash != wordAt(data + kChecksumAt)) {
    refuse(fileName, "it is corrupt: its checksum does not match its contents");
  }
  if (badNode != SIZE_MAX) refuse(fileName, corruptNode(badNode, badWhat));
  if (nextChild != nodeCount) {
    refuse(fileName, "it is corrupt: its nodes have " + std::to_string(nextChild - 1) +
                         " children where " + std::to_string(nodeCount - 1) +
                         " nodes follow the root");
  }
  if (words != wordCount || wordCount > static_cast<std::uint64_t>(INT_MAX)) {
    refuse(fileName, "it is corrupt: its header gives " + std::to_string(wordCount) +
                         " words where its nodes end " + std::to_string(words));
  }
  for (std::size_t slot = 0; slot < kAlphabetSlots; ++slot) {
    const std::uint64_t count = readLittle(data + kLetterCountsAt + 8 * slot, 8);
    if (slot < NUM_CHARS) {
      state.letterCounts[slot] = count;
    } else if (count != 0) {
      refuse(fileName, "it is corrupt: it counts letters past the alphabet");
    }
  }
  state.nodeCount = static_cast<std::size_t>(nodeCount);
  state.wordCount = static_cast<int>(wordCount);
  if (kLittleEndian) {
    state.nodes = reinterpret_cast<const PackedNode*>(nodeBytes);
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

// Reads all of `in`, a file that cannot be mapped, into `buffer`, stopping
// one byte past what its header says it holds, so that an endless file ends
// the read; returns the bytes read.
std::size_t readWhole(std::istream& in, std::vector<std::uint64_t>& buffer,
                      const std::string& fileName) {
  std::size_t size = 0;
  std::size_t limit = kLexiconHeaderSize;
  bool sized = false;
  for (;;) {
    if (buffer.size() * 8 < limit + 1)
      buffer.resize(std::max(limit + 8, buffer.size() * 2) / 8 + 1);
    auto* bytes = reinterpret_cast<char*>(buffer.data());
    in.read(bytes + size, static_cast<std::streamsize>(limit + 1 - size));
    size += static_cast<std::size_t>(in.gcount());
    if (in.bad()) refuse(fileName, systemReason("it cannot be read", errno != 0 ? errno : EIO));
    if (!in) return size;
    if (size > limit && sized) return size;
    if (!sized && size >= kLexiconHeaderSize) {
      sized = true;
      const auto* header = reinterpret_cast<const unsigned char*>(bytes);
      const std::uint64_t nodes = readLittle(header + kNodeCountAt, 8);
      // A count past the largest would fail the checks anyway; read no
      // further than the header then.
      if (std::memcmp(header, kMagic, sizeof kMagic) == 0 &&
          nodes <= std::numeric_limits<std::uint32_t>::max()) {
        limit = kLexiconHeaderSize + static_cast<std::size_t>(8 * nodes);
      }
      if (size > limit) return size;
    }
  }
}

}  // namespace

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
  made->letterCounts = countLetters(made->nodes, made->nodeCount);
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

// Puts the nodes of the subtree of the `count` sorted words at `words`, all
// of one first letter, into `nodes`, its nodes of depth d from `next[d]` on,
// and returns the number of distinct words. A depth-first walk meets the
// nodes of each depth in their order in the array, and a node's first child
// is the next node of the depth below met after it, so each node's place
// and its first child's are known when it is met; its mask fills in as its
// children are. `path` holds the nodes of the current word's letters, each
// with the words at and below it so far; once the walk leaves a node all of
// them are known, and each passed through the node's letter.
std::size_t placeWords(const std::string_view* words, std::size_t count, PackedNode* nodes,
                       std::vector<std::uint32_t> next, LetterWeights& letterCounts) {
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
      const int slot = word[depth] - 'a';
      const std::uint32_t node = next[depth + 1]++;
      nodes[node] = PackedNode{0, next[depth + 2]};
      if (!path.empty()) nodes[path.back().node].mask |= std::uint32_t{1} << slot;
      path.push_back({node, slot, 0});
    }
    nodes[path.back().node].mask |= kWordBit;
    ++path.back().words;
    ++distinct;
    before = word;
  }
  leave(0);
  return distinct;
}

// True when `word` has a character and only the letters a to z.
bool isLowerWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), IsLetter);
}

}  // namespace

Lexicon Lexicon::FromWords(std::vector<std::string_view> words) {
  const bool many = words.size() >= kWordsForThreads;
  // The words in a few slices, each checked on its own: its letters, and
  // where a word comes before the one ahead of it, starting a sorted run.
  constexpr std::size_t kSlices = 32;
  const std::size_t sliceSize = (words.size() + kSlices - 1) / kSlices;
  std::vector<std::vector<std::size_t>> sliceRuns(kSlices);
  std::vector<std::size_t> badWord(kSlices, SIZE_MAX);
  runTasks(kSlices, many, [&](std::size_t slice) {
    const std::size_t begin = std::min(words.size(), slice * sliceSize);
    const std::size_t end = std::min(words.size(), begin + sliceSize);
    for (std::size_t i = begin; i < end; ++i) {
      if (!isLowerWord(words[i])) {
        badWord[slice] = i;
        return;
      }
      if (i > 0 && words[i] < words[i - 1]) sliceRuns[slice].push_back(i);
    }
  });
  for (const std::size_t bad : badWord) {
    if (bad != SIZE_MAX) {
      throw std::invalid_argument("not a word of the letters a to z: " +
                                  std::string(words[bad].substr(0, 64)));
    }
  }
  std::vector<std::size_t> runStarts{0};
  for (const auto& runs : sliceRuns) runStarts.insert(runStarts.end(), runs.begin(), runs.end());
  runStarts.push_back(words.size());

  // Lists come sorted, or nearly, in a few sorted runs. The words of each
  // first letter are gathered from every run and their pieces merged, which
  // costs a pass over them for each doubling of a piece's length, where a
  // sort from scratch costs some twenty passes; the letters are merged on
  // several threads.
  const auto firstOf = [](std::string_view word) {
    return static_cast<std::size_t>(word[0] - 'a');
  };
  if (runStarts.size() > 2) {
    const std::size_t runs = runStarts.size() - 1;
    // `cuts[r][l]`: where the words of run r from letter l on begin.
    std::vector<std::vector<std::size_t>> cuts(runs, std::vector<std::size_t>(NUM_CHARS + 1));
    std::vector<std::size_t> letterSizes(NUM_CHARS, 0);
    for (std::size_t r = 0; r < runs; ++r) {
      std::size_t i = runStarts[r];
      for (std::size_t letter = 0; letter <= NUM_CHARS; ++letter) {
        while (i < runStarts[r + 1] && firstOf(words[i]) < letter) ++i;
        cuts[r][letter] = i;
        if (letter > 0) letterSizes[letter - 1] += cuts[r][letter] - cuts[r][letter - 1];
      }
    }
    std::vector<std::string_view> sorted(words.size());
    std::vector<std::size_t> letterStarts(NUM_CHARS + 1, 0);
    for (std::size_t letter = 0; letter < NUM_CHARS; ++letter) {
      letterStarts[letter + 1] = letterStarts[letter] + letterSizes[letter];
    }
    runTasks(NUM_CHARS, many, [&](std::size_t letter) {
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

  // The subtree of each first letter walked on its own, into the part after
  // the root's.
  std::vector<std::size_t> letterStarts(NUM_CHARS + 1, words.size());
  for (std::size_t i = words.size(); i-- > 0;) letterStarts[firstOf(words[i])] = i;
  for (std::size_t letter = NUM_CHARS; letter-- > 0;) {
    letterStarts[letter] = std::min(letterStarts[letter], letterStarts[letter + 1]);
  }
  std::vector<std::size_t> letters;
  std::uint32_t rootMask = 0;
  for (std::size_t letter = 0; letter < NUM_CHARS; ++letter) {
    if (letterStarts[letter] == letterStarts[letter + 1]) continue;
    letters.push_back(letter);
    rootMask |= std::uint32_t{1} << letter;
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
  auto made = std::make_shared<LexiconState>();
  // Every node is written below, each by the thread of its letter, which
  // then meets its pages first; std::make_unique would clear them all here.
  const auto nodeCount = static_cast<std::size_t>(at);
  made->placed.reset(new PackedNode[nodeCount]);  // NOLINT(modernize-make-unique)
  made->placed[0] = PackedNode{rootMask, 1};
  std::vector<LetterWeights> partCounts(letters.size(), LetterWeights{});
  std::vector<std::size_t> distinct(letters.size(), 0);
  runTasks(letters.size(), many, [&](std::size_t k) {
    const std::size_t begin = letterStarts[letters[k]];
    distinct[k] = placeWords(words.data() + begin, letterStarts[letters[k] + 1] - begin,
                             made->placed.get(), starts[k], partCounts[k]);
  });
  std::size_t wordCount = 0;
  LetterWeights letterCounts{};
  for (std::size_t k = 0; k < letters.size(); ++k) {
    wordCount += distinct[k];
    for (std::size_t slot = 0; slot < NUM_CHARS; ++slot) letterCounts[slot] += partCounts[k][slot];
  }
  if (wordCount > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("too many words for a lexicon");
  }
  made->nodes = made->placed.get();
  made->nodeCount = static_cast<std::size_t>(at);
  made->wordCount = static_cast<int>(wordCount);
  made->letterCounts = letterCounts;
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
  close(fd);
#endif
  std::ifstream in(fileName, std::ios::binary);
  if (!in) refuse(fileName, systemReason("it cannot be opened", errno != 0 ? errno : EIO));
  const std::size_t size = readWhole(in, loaded->buffer, fileName);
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
  std::vector<unsigned char> header(kLexiconHeaderSize, 0);
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  writeLittle(&header[kVersionAt], LEXICON_VERSION, 4);
  writeLittle(&header[kHeaderSizeAt], kLexiconHeaderSize, 4);
  writeLittle(&header[kLetterCountAt], NUM_CHARS, 4);
  for (std::size_t slot = 0; slot < NUM_CHARS; ++slot) {
    writeLittle(&header[kAlphabetAt + 4 * slot], 'a' + slot, 4);
    writeLittle(&header[kLetterCountsAt + 8 * slot], state->letterCounts[slot], 8);
  }
  writeLittle(&header[kWordCountAt], static_cast<std::uint64_t>(state->wordCount), 8);
  writeLittle(&header[kNodeCountAt], state->nodeCount, 8);
  std::vector<unsigned char> body(8 * state->nodeCount);
  std::uint64_t hash = headerChecksum(header.data());
  for (std::size_t i = 0; i < state->nodeCount; ++i) {
    const PackedNode node = state->nodes[i];
    const std::uint64_t word = std::uint64_t{node.first} << 32 | node.mask;
    writeLittle(&body[8 * i], word, 8);
    hash = fnvStep(hash, word);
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

std::size_t Lexicon::FileSize() const { return kLexiconHeaderSize + 8 * state->nodeCount; }

bool Lexicon::Mapped() const { return state->mapping != nullptr; }

bool Lexicon::Contains(std::string_view word) const {
  const PackedNode* nodes = state->nodes;
  std::uint32_t node = 0;
  for (const char c : word) {
    if (c < 'a' || c > 'z') return false;
    const std::uint32_t bit = std::uint32_t{1} << (c - 'a');
    const PackedNode here = nodes[node];
    if ((here.mask & bit) == 0) return false;
    node = here.first + countBits(here.mask & (bit - 1));
  }
  return (nodes[node].mask & kWordBit) != 0;
}

std::vector<std::string> Lexicon::Words() const {
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(state->wordCount));
  if (state->nodeCount == 0) return words;
  const PackedNode* nodes = state->nodes;
  struct Frame {
    std::uint32_t node;
    std::uint32_t childrenLeft;
  };
  std::string word;
  std::vector<Frame> stack{{0, nodes[0].mask & kLetterBits}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.childrenLeft == 0) {
      stack.pop_back();
      if (!word.empty()) word.pop_back();
      continue;
    }
    const int slot = detail::LowestBit(frame.childrenLeft);
    frame.childrenLeft &= frame.childrenLeft - 1;
    const PackedNode& here = nodes[frame.node];
    const std::uint32_t bit = std::uint32_t{1} << slot;
    const std::uint32_t child = here.first + countBits(here.mask & kLetterBits & (bit - 1));
    word += static_cast<char>('a' + slot);
    if ((nodes[child].mask & kWordBit) != 0) words.push_back(word);
    stack.push_back({child, nodes[child].mask & kLetterBits});
  }
  return words;
}

const LetterWeights& Lexicon::LetterCounts() const { return state->letterCounts; }

}  // namespace grilex
