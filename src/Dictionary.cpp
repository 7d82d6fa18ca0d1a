#include "Dictionary.h"

#include <fstream>
#include <ios>
#include <ostream>
#include <utility>
#include <vector>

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

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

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

Dictionary::Dictionary() : root(new Node) {}

Dictionary::Dictionary(std::string fileName) : Dictionary() {
  LoadDictionaryFile(std::move(fileName));
}

Dictionary::Dictionary(const Dictionary& other) : Dictionary() { copyOther(other); }

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (&other != this) copyOther(other);
  return *this;
}

Dictionary::~Dictionary() { destroyHelper(root); }

void Dictionary::AddWord(std::string word) { addWord(word.data(), word.size()); }

void Dictionary::addWord(const char* word, std::size_t length) {
  Node* node = root;
  for (std::size_t i = 0; i < length; ++i) {
    const int index = childIndex(word[i]);
    if (index < 0) throw invalidCharacter(word, length);
    Node*& child = node->children[index];
    if (child == nullptr) child = new Node;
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
  Node* fresh = new Node;
  destroyHelper(root);
  root = fresh;
  numWords = 0;
}

void Dictionary::LoadDictionaryFile(std::string fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in.is_open()) return;

  // Reads large blocks and splits them in place; only a word that straddles
  // two blocks is gathered into `pending`.
  std::vector<char> block(1 << 16);
  std::string pending;
  long long line = 1;
  long long pendingLine = 1;
  const auto add = [&](const char* word, std::size_t length, long long wordLine) {
    try {
      addWord(word, length);
    } catch (DictionaryError& error) {
      error.fileName = fileName;
      error.line = wordLine;
      throw;
    }
  };
  for (;;) {
    std::streamsize got = 0;
    try {
      got = in.rdbuf()->sgetn(block.data(), static_cast<std::streamsize>(block.size()));
    } catch (const std::ios_base::failure&) {
      // A file that opens but cannot be read (a directory, say) reads as
      // ending there, like one that cannot be opened.
      break;
    }
    if (got <= 0) break;
    const char* p = block.data();
    const char* const end = p + got;
    while (p < end) {
      if (isSpace(*p)) {
        if (!pending.empty()) {
          add(pending.data(), pending.size(), pendingLine);
          pending.clear();
        }
        if (*p == '\n') ++line;
        ++p;
        continue;
      }
      const char* const start = p;
      while (p < end && !isSpace(*p)) ++p;
      if (pending.empty()) pendingLine = line;
      if (p == end) {
        pending.append(start, p);
      } else if (pending.empty()) {
        add(start, static_cast<std::size_t>(p - start), line);
      } else {
        pending.append(start, p);
        add(pending.data(), pending.size(), pendingLine);
        pending.clear();
      }
    }
  }
  if (!pending.empty()) add(pending.data(), pending.size(), pendingLine);
}

bool Dictionary::SaveDictionaryFile(std::string fileName) const {
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  if (!out.is_open()) return false;
  SaveDictionaryHelper(root, std::string(), out);
  out.close();
  return !out.fail();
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
  Node* copy = nullptr;
  try {
    copyHelper(copy, other.root);
  } catch (...) {
    destroyHelper(copy);
    throw;
  }
  destroyHelper(root);
  root = copy;
  numWords = other.numWords;
}

void Dictionary::copyHelper(Node*& target, const Node* source) {
  target = nullptr;
  if (source == nullptr) return;
  // Depth first with an explicit stack; every new node is linked into its
  // parent at once, so a partial copy is always a well-formed tree.
  struct Frame {
    const Node* source;
    Node* target;
    int next;
  };
  target = new Node;
  target->isWord = source->isWord;
  std::vector<Frame> stack;
  stack.push_back({source, target, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    while (top.next < NUM_CHARS && top.source->children[top.next] == nullptr) ++top.next;
    if (top.next == NUM_CHARS) {
      stack.pop_back();
      continue;
    }
    const int slot = top.next++;
    const Node* from = top.source->children[slot];
    Node* to = new Node;
    to->isWord = from->isWord;
    top.target->children[slot] = to;
    stack.push_back({from, to, 0});
  }
}

void Dictionary::destroyHelper(Node* node) noexcept {
  // Post-order release in slot order with no stack: on the way down, the slot
  // of the child being entered is reused to hold the link back to the parent.
  // Slots below it are already released, so on the way up the back link is
  // the lowest slot still set. The sentinel keeps every back link non-null.
  Node sentinel;
  Node* parent = &sentinel;
  Node* current = node;
  while (current != nullptr) {
    int slot = 0;
    while (slot < NUM_CHARS && current->children[slot] == nullptr) ++slot;
    if (slot < NUM_CHARS) {
      Node* child = current->children[slot];
      current->children[slot] = parent;
      parent = current;
      current = child;
      continue;
    }
    delete current;
    if (parent == &sentinel) return;
    current = parent;
    slot = 0;
    while (current->children[slot] == nullptr) ++slot;
    parent = current->children[slot];
    current->children[slot] = nullptr;
  }
}
