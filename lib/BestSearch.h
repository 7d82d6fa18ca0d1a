// The search for the highest-scoring board of a shape: a local search that
// finds good boards fast, and a branch and bound over classes of boards (a
// set of letters for each cell) that proves no board scores more.
//
// Letters are slots 0 to 63, one a cell. The words come from
// Lexicon::Words() and are held in a trie of this file's own, so that
// nothing here depends on how the lexicon packs its nodes.
//
// Tested by tests/best_search_test.cpp.
#ifndef GRILEX_BEST_SEARCH_H_
#define GRILEX_BEST_SEARCH_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace grilex::best {

// The most letters a word list may use: a cell's letters are a 64-bit set.
constexpr int kMaxLetters = 64;

// The words of a list that fit a board of `maxLength` cells, with their
// points, as a trie whose nodes keep their children side by side in slot
// order.
class WordTrie {
 public:
  struct Node {
    std::uint64_t children;  // bit i: a child for slot i
    std::uint32_t first;     // the node of the lowest child
    // The word's points when the node ends a word of at least minLength
    // letters, else -1.
    std::int32_t points;
  };

  // `words` in any order, each a run of UTF-8 letters, each code point one
  // letter. Throws std::invalid_argument when they hold more than
  // kMaxLetters letters in all.
  WordTrie(const std::vector<std::string>& words, int minLength, int maxLength);

  int LetterCount() const { return static_cast<int>(letters.size()); }
  // The text of each slot's letter, in code point order.
  const std::vector<std::string>& Letters() const { return letters; }
  // How often each slot's letter occurs in the words, all of them counted.
  const std::vector<std::uint64_t>& Weights() const { return weights; }
  // Words that count, of minLength to maxLength letters.
  int WordCount() const { return wordCount; }
  // FNV-1a 64 over every word of the list and the minimum length, so that
  // results of different lists are not merged.
  std::uint64_t Fingerprint() const { return fingerprint; }

  const Node& At(std::uint32_t node) const { return nodes[node]; }
  std::size_t NodeCount() const { return nodes.size(); }
  // The child of `node` for `slot`, which it has.
  std::uint32_t Child(std::uint32_t node, int slot) const;

 private:
  std::vector<Node> nodes;
  std::vector<std::string> letters;
  std::vector<std::uint64_t> weights;
  int wordCount = 0;
  std::uint64_t fingerprint = 0;
};

// A board shape: its cells' neighbours and its symmetries.
struct Shape {
  Shape(int rowCount, int colCount);

  int rows;
  int cols;
  int cells;
  // Bit j of neighbours[i]: cell j touches cell i.
  std::vector<std::uint64_t> neighbours;
  // The symmetries as cell maps, the identity first: 8 for a square, 4 for
  // another rectangle, fewer when a side is 1.
  std::vector<std::vector<int>> symmetries;
};

// Letters of a board, one slot a cell, row by row.
using Letters = std::vector<std::uint8_t>;

// The least image of `board` under the shape's symmetries, compared cell
// by cell: one board for all boards that are turned or mirrored copies.
Letters Canonical(const Shape& shape, const Letters& board);

struct Score {
  int points = 0;
  int words = 0;
  // True when the search ran out of steps; points and words are then short.
  bool stopped = false;
};

// Finds the words of boards, each counted once; one for each thread.
class Scorer {
 public:
  Scorer(const WordTrie& words, const Shape& boardShape, std::uint64_t stepLimit);
  Score Evaluate(const Letters& board);

 private:
  void walk(int cell, std::uint32_t node, std::uint64_t used);

  const WordTrie& trie;
  const Shape& shape;
  std::uint64_t maxSteps;
  std::vector<std::uint32_t> seen;
  std::uint32_t stamp = 0;
  const std::uint8_t* letters = nullptr;
  Score score;
  std::uint64_t steps = 0;
};

// A class of boards: bit i of sets[c] when cell c may hold slot i.
using Sets = std::vector<std::uint64_t>;

// An upper bound on the points of any board in a class: the smaller of two.
// One gives every path's letters a free choice in each cell and takes, cell
// by cell along the paths, the letter that leads to the most points from
// there on, so that any one board, whose paths each pick one letter a cell,
// scores no more than it. The other counts each word once that some board
// of the class holds.
class Bounder {
 public:
  Bounder(const WordTrie& words, const Shape& boardShape);
  // The bound, or -1 when `stop` became true before it was done. Stops
  // early once both are known to be above `enough`, and returns a figure
  // above it then.
  long long UpperBound(const Sets& sets, const std::atomic<bool>& stop,
                       long long enough = std::numeric_limits<long long>::max());
  // The bounds of the classes that `sets` splits into by the letters of
  // cell `split`, in one walk: bounds[k] is UpperBound of the class with
  // the k-th letter of sets[split] alone in the cell. False when `stop`
  // became true before it was done.
  bool ChildBounds(const Sets& sets, int split, const std::atomic<bool>& stop,
                   std::vector<long long>& bounds);

 private:
  // Readies a walk over the class `sets`: a fresh stamp for the words seen,
  // nothing counted or touched yet.
  void start(const Sets& sets, const std::atomic<bool>& stop);
  // True when the walk is to stop.
  bool tick();
  // Counts the word at `node` towards the classes of `mark`.
  void note(std::uint32_t node, int points);
  long long walk(int cell, std::uint32_t node, std::uint64_t used);
  // The points of the word at trie node `child`, if any, noted, plus what
  // the walks on from it into each cell of `free` give; `used` holds the
  // path to it.
  long long onward(std::uint32_t child, std::uint64_t free, std::uint64_t used);
  // The walk of ChildBounds while the path has not met the split cell:
  // leaves one figure for each of its letters at frame(depth).
  void splitWalk(int cell, std::uint32_t node, std::uint64_t used, std::size_t depth);
  // Adds to `value` what the path earns when it steps from `node` onto the
  // split cell, for each of the cell's letters.
  void ontoSplit(std::uint32_t node, std::uint64_t used, long long* value);
  long long* frame(std::size_t depth) { return &frames[2 * depth * splitCount]; }

  const WordTrie& trie;
  const Shape& shape;
  std::vector<std::uint32_t> seen;
  // For each word met: the classes of ChildBounds that hold it, bit k for
  // the k-th letter of the split cell.
  std::vector<std::uint64_t> marks;
  std::vector<std::uint32_t> touched;
  std::uint32_t stamp = 0;
  std::uint64_t mark = 1;
  const std::uint64_t* sets = nullptr;
  const std::atomic<bool>* stopFlag = nullptr;
  long long distinct = 0;
  std::uint64_t steps = 0;
  bool interrupted = false;
  int split = 0;
  std::size_t splitCount = 0;
  std::vector<long long> frames;
};

struct Found {
  Letters board;  // canonical
  int points = 0;
  int words = 0;
};

// Orders found boards best first: more points, then more words, then the
// least board.
bool BetterFound(const Found& a, const Found& b);

struct LocalOptions {
  int jobs = 1;
  std::uint64_t seed = 0;
  // Each of these that is not 0 ends the run: boards in all, split evenly
  // over the workers; boards a worker tries since its best last improved;
  // seconds.
  std::uint64_t boards = 0;
  std::uint64_t untilStable = 0;
  double seconds = 0;
  int top = 1;
  std::uint64_t maxSteps = 0;
};

struct LocalResult {
  std::vector<Found> best;  // best first, at most `top`
  std::uint64_t boardsTried = 0;
  double seconds = 0;
  // A board whose search ran out of steps, when one did; the run ends.
  bool stopped = false;
  Letters stoppedBoard;
};

// Called about ten times a second from the calling thread: the best points
// so far, boards tried, seconds.
using LocalProgress = std::function<void(int, std::uint64_t, double)>;

// Simulated annealing with restarts on `jobs` threads, each with its own
// generator seeded from `seed`, so that a run bounded by boards or by
// stability gives the same boards for the same seed and jobs.
LocalResult LocalSearch(const WordTrie& trie, const Shape& shape, const LocalOptions& options,
                        const LocalProgress& progress);

// The classes a proof splits into first: the letters of the first cells
// in the order the proof assigns them, the mirror images cut out. The same
// for the same alphabet and shape, so that shards can split them.
struct TopClass {
  Sets sets;
  double size = 0;  // boards in the class
};
std::vector<TopClass> TopClasses(const Shape& shape, int letterCount);

struct ProveOptions {
  int jobs = 1;
  double seconds = 0;  // 0: no limit
  // Indices into TopClasses to settle, in order.
  std::vector<std::size_t> classes;
  std::uint64_t maxSteps = 0;
};

struct ProveResult {
  Found best;
  // The classes of options.classes not settled, in order.
  std::vector<std::size_t> left;
  // Boards of the classes settled or cut off, in all.
  double excluded = 0;
  bool stopped = false;
  Letters stoppedBoard;
};

// Called about ten times a second from the calling thread: the best points,
// the boards excluded so far, classes settled.
using ProveProgress = std::function<void(int, double, std::size_t)>;

// Branch and bound: a class whose bound is no more than the best points
// known is done with; any other is split by the letters of its next cell,
// depth first. Boards scoring more than `known` replace it.
ProveResult Prove(const WordTrie& trie, const Shape& shape, const Found& known,
                  const ProveOptions& options, const ProveProgress& progress);

}  // namespace grilex::best

#endif  // GRILEX_BEST_SEARCH_H_
