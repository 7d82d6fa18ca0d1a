// A set of lowercase words held in a 26-way letter trie, with the word-list
// file reader and writer.
//
// Tested by tests/dictionary_test.cpp.
#ifndef GRILEX_DICTIONARY_H_
#define GRILEX_DICTIONARY_H_

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

// Number of letters, and so of child slots in a trie node: 'a' to 'z'.
constexpr int NUM_CHARS = 26;

// A word or query holding a character outside 'a' to 'z'. `message` is
// always "Invalid character"; the other fields say where it was met. (The
// library's other failures are the standard ones: std::bad_alloc, and
// std::system_error for a file that opens but cannot be read.)
class DictionaryError {
 public:
  explicit DictionaryError(std::string text);

  std::string message;
  // The word or query that held the character. From a file, a token is
  // read no further than kLongestReportedWord bytes past its start.
  std::string word;
  // True when `word` holds only the first kLongestReportedWord bytes of a
  // longer token.
  bool wordCut = false;
  // When thrown while loading a file: its name and the line (from 1) on
  // which `word` starts. Empty and 0 otherwise.
  std::string fileName;
  long long line = 0;
};

// A set of words over the letters 'a' to 'z', with value semantics: copying a
// dictionary copies every node. Not safe for concurrent use while it changes;
// const queries may run on many threads at once.
//
// Word-list files are plain text: words separated by any run of space, tab,
// line feed, carriage return, vertical tab or form feed.
class Dictionary {
 public:
  struct Node {
    Node() = default;
    // Owning pointers: slot i holds the child for the letter 'a' + i.
    Node* children[NUM_CHARS] = {};
    // True when the path from the root to this node spells a word.
    bool isWord = false;
  };

  // An empty dictionary.
  Dictionary();
  // An empty dictionary, then LoadDictionaryFile(fileName).
  explicit Dictionary(std::string fileName);
  Dictionary(const Dictionary& other);
  // Copies `other`; assigning a dictionary to itself changes nothing. When
  // memory runs out part-way, this dictionary is left as it was.
  Dictionary& operator=(const Dictionary& other);
  ~Dictionary();

  // Inserts `word`; adding a word already present changes nothing. Throws
  // DictionaryError on a character outside 'a' to 'z'; the nodes made for the
  // letters before it stay in the trie, and no word is added.
  void AddWord(std::string word);

  // True when `word` is in the dictionary. Checks each character just before
  // following it: throws DictionaryError on an invalid character it reaches,
  // and returns false without throwing when the trie ends before one.
  bool IsWord(std::string word) const;

  // True when the trie holds a node for each character of `word` in turn:
  // every beginning of a word (whole words included), any path left by a
  // failed AddWord, and the empty string. Throws as IsWord does.
  bool IsPrefix(std::string word) const;

  // The number of distinct words.
  int WordCount() const;

  // Read-only access to the trie for searches that walk it one letter at a
  // time: the node for the empty string, never null. The trie must not change
  // while the pointer is in use.
  const Node* Root() const { return root; }

  // Removes every word, leaving an empty dictionary.
  void MakeEmpty();

  // How much of a token that holds an invalid character DictionaryError
  // keeps: the loader reads no further, so an endless token (/dev/zero, say)
  // fails at once.
  static constexpr std::size_t kLongestReportedWord = std::size_t{1} << 16;

  // Adds every word of the named word-list file to those already held. Words
  // may be of any length; each letter is added as it is read. A file that
  // cannot be opened, or a directory, adds nothing. On an invalid character,
  // throws DictionaryError naming the file, the line and the word; when the
  // file cannot be read after it was opened (EIO, say), throws
  // std::system_error with the errno of the failed read and the file name in
  // what(). The words before either stay added.
  void LoadDictionaryFile(std::string fileName);

  // Writes every word, one per line in alphabetical order, to the named file,
  // replacing it whole: the words go to a temporary file in the same folder,
  // which is renamed over the old one (see FileReplacement.h), so a reader
  // or an interrupted run never meets a part-written file. Returns false
  // when the file could not be opened, not every line could be written or
  // it could not be put in place; the old file then stays as it was. The
  // dictionary never changes.
  bool SaveDictionaryFile(std::string fileName) const;

 private:
  // Writes the words at and below `node`, whose path from the root spells
  // `prefix`, one per line in alphabetical order.
  static void SaveDictionaryHelper(const Node* node, std::string prefix, std::ostream& out);

  // Adds the word of `length` bytes at `word`; AddWord without the copy.
  void addWord(const char* word, std::size_t length);

  // Hands out the nodes of the tree (defined with the library's sources).
  class NodePool;

  void copyOther(const Dictionary& other);
  // Sets `target` to a node-for-node copy of the tree at `source`, the root of
  // `sourcePool`'s tree, made from `pool`, which must be empty. Throws
  // std::bad_alloc before making any node.
  static void copyHelper(Node*& target, const Node* source, const NodePool& sourcePool,
                         NodePool& pool);
  // Releases every node made by `pool`: the whole tree of a dictionary.
  static void destroyHelper(NodePool& pool) noexcept;

  // Holds every node of the tree at `root`, and nothing else.
  std::unique_ptr<NodePool> pool;
  Node* root;
  int numWords = 0;
};

#endif  // GRILEX_DICTIONARY_H_
