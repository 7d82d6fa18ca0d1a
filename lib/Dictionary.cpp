#include "grilex/Dictionary.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "NodePool.h"
#include "grilex/FileReplacement.h"
#include "grilex/Rules.h"

// Large blocks are mapped straight from the system, which hands them out
// zeroed and, where offered, backed by huge pages; elsewhere they come zeroed
// from calloc.
#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define GRILEX_MAP_BLOCKS 1
#endif

namespace {

const char* const kInvalidCharacter = "Invalid character";

// The child slot of `c`, or -1 when `c` is not a letter 'a' to 'z'. Bytes are
// taken as signed, so those of 128 and above are negative and invalid.
int childIndex(char c) {
  const int index = static_cast<signed char>(c) - 'a';
  return index >= 0 && index < NUM_CHARS ? index : -1;
}

DictionaryError invalidCharacter(const char* word, std::size_t length) {
  DictionaryError error(kInvalidCharacter);
  error.word.assign(word, length);
  return error;
}

using grilex::IsSpace;

// Follows `word` from `node`; null when the trie ends first. Throws on an
// invalid character reached before that.
const Dictionary::Node* walk(const Dictionary::Node* node, const std::string& word) {
  for (const char c : word) {
    const int index = childIndex(c);
    if (index < 0) throw invalidCharacter(word.data(), word.size());
    node = node->children[index];
    if (node == nullptr) return nullptr;
  }
  return node;
}

}  // namespace

DictionaryError::DictionaryError(std::string text) : message(std::move(text)) {}

Dictionary::Dictionary() : pool(std::make_unique<NodePool>()), root(pool->Make()) {}

Dictionary::Dictionary(std::string fileName) : Dictionary() {
  LoadDictionaryFile(std::move(fileName));
}

Dictionary::Dictionary(const Dictionary& other) : Dictionary() { copyOther(other); }

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (&other != this) copyOther(other);
  return *this;
}

Dictionary::~Dictionary() { destroyHelper(*pool); }

void Dictionary::AddWord(std::string word) { addWord(word.data(), word.size()); }

void Dictionary::addWord(const char* word, std::size_t length) {
  Node* node = root;
  for (std::size_t i = 0; i < length; ++i) {
    const int index = childIndex(word[i]);
    if (index < 0) throw invalidCharacter(word, length);
    Node*& child = node->children[index];
    if (child == nullptr) child = pool->Make();
    node = child;
  }
  if (!node->isWord) {
    ++numWords;
    node->isWord = true;
  }
}

bool Dictionary::IsWord(std::string word) const {
  const Node* node = walk(root, word);
  return node != nullptr && node->isWord;
}

bool Dictionary::IsPrefix(std::string word) const { return walk(root, word) != nullptr; }

int Dictionary::WordCount() const { return numWords; }

void Dictionary::MakeEmpty() {
  // The fresh root comes first, so that running out of memory leaves the old
  // tree whole rather than a released one reachable from `root`.
  NodePool freshPool;
  Node* fresh = freshPool.Make();
  pool->Swap(freshPool);
  destroyHelper(freshPool);
  root = fresh;
  numWords = 0;
}

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Appends to `head`, the first bytes of a token, the bytes from `begin` to
// `end`, keeping no more than one byte past what an error reports, so that
// a cut word can be told from a whole one.
void keepHead(std::string& head, const char* begin, const char* end) {
  const std::size_t room = Dictionary::kLongestReportedWord + 1 - head.size();
  head.append(begin, std::min(room, static_cast<std::size_t>(end - begin)));
}

}  // namespace

void Dictionary::LoadDictionaryFile(std::string fileName) {
  std::error_code status;
  if (std::filesystem::is_directory(fileName, status)) return;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (file == nullptr) return;

  // Each letter goes into the trie as it is read, so that no word is ever
  // held whole: `node` is where the current token has reached. Only the
  // first bytes of a token that runs across read blocks are kept, in
  // `head`, to name it if an invalid byte turns up later.
  enum class Reading { kBlanks, kWord, kInvalidWord };
  Reading reading = Reading::kBlanks;
  Node* node = root;
  std::string head;
  long long line = 1;
  std::vector<char> block(std::size_t{1} << 16);
  const auto fail = [&]() {
    DictionaryError error(kInvalidCharacter);
    error.wordCut = head.size() > kLongestReportedWord;
    if (error.wordCut) head.resize(kLongestReportedWord);
    error.word = std::move(head);
    error.fileName = fileName;
    error.line = line;
    return error;
  };
  for (;;) {
    // Cleared first, as a call that succeeds may leave errno set.
    errno = 0;
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    if (got == 0) {
      if (std::ferror(file.get()) != 0) {
        const int reason = errno != 0 ? errno : EIO;
        throw std::system_error(reason, std::generic_category(), "cannot read " + fileName);
      }
      break;
    }
    const char* p = block.data();
    const char* const end = p + got;
    while (p < end) {
      if (reading == Reading::kBlanks) {
        for (; p < end && IsSpace(*p); ++p) {
          if (*p == '\n') ++line;
        }
        if (p == end) break;
        reading = Reading::kWord;
        node = root;
        head.clear();
      }
      const char* const start = p;
      if (reading == Reading::kWord) {
        for (; p < end && !IsSpace(*p); ++p) {
          const int index = childIndex(*p);
          if (index < 0) {
            reading = Reading::kInvalidWord;
            break;
          }
          Node*& child = node->children[index];
          if (child == nullptr) child = pool->Make();
          node = child;
        }
        if (reading == Reading::kWord) {
          if (p == end) {
            keepHead(head, start, p);
            break;
          }
          if (!node->isWord) {
            ++numWords;
            node->isWord = true;
          }
          reading = Reading::kBlanks;
          continue;
        }
      }
      // The rest of an invalid token is read only to show it.
      const std::size_t room = kLongestReportedWord + 1 - head.size();
      const char* const limit = static_cast<std::size_t>(end - start) > room ? start + room : end;
      for (; p < limit && !IsSpace(*p); ++p) {
      }
      keepHead(head, start, p);
      if (p < end) throw fail();
    }
  }
  if (reading == Reading::kInvalidWord) throw fail();
  if (reading == Reading::kWord && !node->isWord) {
    ++numWords;
    node->isWord = true;
  }
}

bool Dictionary::SaveDictionaryFile(std::string fileName) const {
  grilex::FileReplacement file(std::move(fileName));
  if (file.Stream()) SaveDictionaryHelper(root, std::string(), file.Stream());
  return file.Commit();
}

void Dictionary::SaveDictionaryHelper(const Node* node, std::string prefix, std::ostream& out) {
  // A pre-order walk with an explicit stack, so that a very long word cannot
  // exhaust the call stack. `prefix` always spells the path to the top frame.
  struct Frame {
    const Node* node;
    int next;
  };
  const std::size_t base = prefix.size();
  std::vector<Frame> stack;
  stack.push_back({node, 0});
  if (node->isWord) out << prefix << std::endl;
  while (!stack.empty()) {
    Frame& top = stack.back();
    while (top.next < NUM_CHARS && top.node->children[top.next] == nullptr) ++top.next;
    if (top.next == NUM_CHARS) {
      stack.pop_back();
      if (prefix.size() > base) prefix.pop_back();
      continue;
    }
    const int slot = top.next++;
    const Node* child = top.node->children[slot];
    prefix.push_back(static_cast<char>('a' + slot));
    if (child->isWord) out << prefix << std::endl;
    stack.push_back({child, 0});
  }
}

void Dictionary::copyOther(const Dictionary& other) {
  // The copy is made whole in a pool of its own before anything here changes.
  NodePool copyPool;
  Node* copy = nullptr;
  copyHelper(copy, other.root, *other.pool, copyPool);
  pool->Swap(copyPool);
  destroyHelper(copyPool);
  root = copy;
  numWords = other.numWords;
}

void Dictionary::copyHelper(Node*& target, const Node* source, const NodePool& sourcePool,
                            NodePool& pool) {
  // The pool holds exactly the nodes of the tree, so copying the pool copies
  // the tree: one pass in memory order, with no walk and no stack.
  target = source == nullptr ? nullptr : pool.CopyOf(sourcePool, source);
}

void Dictionary::destroyHelper(NodePool& pool) noexcept { pool.Release(); }

// A block: this header, then its nodes.
struct Dictionary::NodePool::Block {
  Block* previous;
  std::size_t bytes;
  // Nodes made in the block, once the pool has moved on to a later one.
  std::size_t used;
  bool mapped;
};

namespace {

// Blocks grow with the pool, from a few nodes (most dictionaries are small)
// up to 64 MiB.
constexpr std::size_t kFirstBlockNodes = 16;
constexpr std::size_t kLargestBlockBytes = std::size_t{1} << 26;
// Pages are written ahead of the nodes handed out by this much: a huge page,
// or a whole number of small ones.
constexpr std::size_t kWriteAheadBytes = std::size_t{1} << 21;
// Below this, a block comes from calloc even where mapping is offered.
constexpr std::size_t kSmallestMappedBytes = std::size_t{1} << 20;

// The header is padded so that the nodes after it stay aligned.
constexpr std::size_t kBlockHeaderBytes =
    (sizeof(void*) + 2 * sizeof(std::size_t) + sizeof(bool) + alignof(Dictionary::Node) - 1) /
    alignof(Dictionary::Node) * alignof(Dictionary::Node);

Dictionary::Node* firstNode(void* block) {
  return reinterpret_cast<Dictionary::Node*>(static_cast<char*>(block) + kBlockHeaderBytes);
}

const Dictionary::Node* firstNode(const void* block) {
  return reinterpret_cast<const Dictionary::Node*>(static_cast<const char*>(block) +
                                                   kBlockHeaderBytes);
}

// True when an empty node is all zero bytes, as on every common platform
// (null pointers and false are zero bits there). Until this is set, during
// static initialisation, nodes are built in place.
const bool kZeroBytesAreAnEmptyNode = [] {
  const auto allZero = [](const auto& value) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(&value);
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the bytes of the pointer itself are meant.
    return std::all_of(bytes, bytes + sizeof value, [](unsigned char byte) { return byte == 0; });
  };
  const Dictionary::Node* const noChild = nullptr;
  return allZero(noChild) && allZero(false);
}();

#ifdef GRILEX_MAP_BLOCKS
// Huge pages are 2 MiB on the common systems. A block that starts on such a
// boundary and spans whole ones can be backed by them throughout.
constexpr std::size_t kHugePageBytes = std::size_t{1} << 21;

// Maps `bytes`, rounded up to whole huge pages, at a huge-page boundary;
// null when the system refuses.
void* mapBlock(std::size_t& bytes) {
  if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePageBytes) return nullptr;
  bytes = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  const std::size_t mapped = bytes + kHugePageBytes;
  void* const memory =
      mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(memory);
  const std::size_t head = (kHugePageBytes - address % kHugePageBytes) % kHugePageBytes;
  char* const block = static_cast<char*>(memory) + head;
  if (head > 0) munmap(memory, head);
  if (mapped - head > bytes) munmap(block + bytes, mapped - head - bytes);
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}
#endif

}  // namespace

void Dictionary::NodePool::grow(std::size_t nodes) {
  static_assert(sizeof(Block) <= kBlockHeaderBytes, "the nodes of a block overlap its header");
  nodes = std::max({nodes, kFirstBlockNodes,
                    std::min(count, (kLargestBlockBytes - kBlockHeaderBytes) / sizeof(Node))});
  if (nodes > (static_cast<std::size_t>(-1) - kBlockHeaderBytes) / sizeof(Node)) {
    throw std::bad_alloc();
  }
  std::size_t bytes = kBlockHeaderBytes + nodes * sizeof(Node);
  void* memory = nullptr;
  bool mapped = false;
#ifdef GRILEX_MAP_BLOCKS
  if (bytes >= kSmallestMappedBytes) {
    memory = mapBlock(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    mapped = true;
    nodes = (bytes - kBlockHeaderBytes) / sizeof(Node);
  }
#endif
  if (!mapped) {
    memory = std::calloc(1, bytes);
    if (memory == nullptr) throw std::bad_alloc();
  }
  if (blocks != nullptr) blocks->used = static_cast<std::size_t>(next - firstNode(blocks));
  blocks = new (memory) Block{blocks, bytes, 0, mapped};
  next = firstNode(memory);
  end = next + nodes;
  // A mapped block starts on a huge-page boundary, and writing its header
  // has written its first page; calloc's blocks are written already.
  written = reinterpret_cast<char*>(end);
  if (mapped && bytes > kWriteAheadBytes) written = static_cast<char*>(memory) + kWriteAheadBytes;
}

void Dictionary::NodePool::Reserve(std::size_t nodes) {
  if (static_cast<std::size_t>(end - next) < nodes) grow(nodes);
}

void* Dictionary::NodePool::take() {
  if (next == end) grow(1);
  if (reinterpret_cast<char*>(next + 1) > written) writeAhead();
  ++count;
  return next++;
}

void Dictionary::NodePool::writeAhead() noexcept {
  // The first touch of a fresh page should be a write: a page first read is
  // mapped to the system's shared zero page and faulted in again when first
  // written. Writing a zero byte changes no node.
  char* const target = reinterpret_cast<char*>(next + 1);
  char* const limit = reinterpret_cast<char*>(end);
  while (written < target) {
    *written = 0;
    written = static_cast<std::size_t>(limit - written) > kWriteAheadBytes
                  ? written + kWriteAheadBytes
                  : limit;
  }
}

Dictionary::Node* Dictionary::NodePool::Make() {
  // Blocks come zeroed, so a node can be taken as it lies: writing all of it
  // would cost a pass over memory that the kernel has just cleared, where
  // building the trie touches only the slots it sets. A node is trivially
  // copyable, so zeroed storage from calloc or mmap holds one already.
  void* const room = take();
  if (kZeroBytesAreAnEmptyNode) return static_cast<Node*>(room);
  return new (room) Node;
}

Dictionary::Node* Dictionary::NodePool::Make(const Node& source) {
  return new (take()) Node(source);
}

Dictionary::Node* Dictionary::NodePool::CopyOf(const NodePool& other, const Node* node) {
  // The spans of `other`'s blocks, in the order their nodes were made, and
  // where each one's copies start.
  struct Span {
    std::uintptr_t begin;
    std::uintptr_t bytes;
    const Node* first;
    std::size_t offset;
  };
  std::vector<Span> spans;
  for (const Block* block = other.blocks; block != nullptr; block = block->previous) {
    const Node* first = firstNode(static_cast<const void*>(block));
    const std::size_t used =
        block == other.blocks ? static_cast<std::size_t>(other.next - first) : block->used;
    spans.push_back({reinterpret_cast<std::uintptr_t>(first), used * sizeof(Node), first, 0});
  }
  std::reverse(spans.begin(), spans.end());
  std::size_t offset = 0;
  for (Span& span : spans) {
    span.offset = offset;
    offset += span.bytes / sizeof(Node);
  }
  std::vector<Span> byAddress = spans;
  std::sort(byAddress.begin(), byAddress.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  Reserve(other.count);

  Node* const base = next;
  // Children are nearly always in the parent's block, so that block is tried
  // first.
  const auto indexIn = [&](const Span& near, const Node* child) {
    const auto address = reinterpret_cast<std::uintptr_t>(child);
    if (address - near.begin < near.bytes) {
      return near.offset + (address - near.begin) / sizeof(Node);
    }
    const auto after =
        std::upper_bound(byAddress.begin(), byAddress.end(), address,
                         [](std::uintptr_t value, const Span& span) { return value < span.begin; });
    const Span& span = *(after - 1);
    return span.offset + (address - span.begin) / sizeof(Node);
  };
  Node* nodeCopy = nullptr;
  for (const Span& span : spans) {
    const std::size_t nodes = span.bytes / sizeof(Node);
    for (std::size_t i = 0; i < nodes; ++i) {
      const Node& source = span.first[i];
      if (&source == node) nodeCopy = next;
      Node* const copy = Make(source);
      for (Node*& child : copy->children) {
        if (child != nullptr) child = base + indexIn(span, child);
      }
    }
  }
  return nodeCopy;
}

void Dictionary::NodePool::Release() noexcept {
  while (blocks != nullptr) {
    Block* const block = blocks;
    blocks = block->previous;
#ifdef GRILEX_MAP_BLOCKS
    if (block->mapped) {
      munmap(block, block->bytes);
      continue;
    }
#endif
    std::free(block);
  }
  next = nullptr;
  end = nullptr;
  written = nullptr;
  count = 0;
}

void Dictionary::NodePool::Swap(NodePool& other) noexcept {
  std::swap(blocks, other.blocks);
  std::swap(next, other.next);
  std::swap(end, other.end);
  std::swap(written, other.written);
  std::swap(count, other.count);
}
