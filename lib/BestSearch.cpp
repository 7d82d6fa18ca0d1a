/*
 * Searches for the letter boards whose words score most and bounds what other boards can reach. A
 * WordTrie codes the words as letter slots and a Shape gives neighbour masks and symmetries;
 * Scorer walks both to score one board, Bounder walks both to bound a class, which is a set of
 * possible letters per cell. LocalSearch runs annealing workers on single boards and merges their
 * top lists. TopClasses cuts the space into numbered classes, and Prove splits those it is given
 * until the bound or a full score settles them. Workers share a stop flag and a mutex, while the
 * calling thread sits in watch.
 */
#include "BestSearch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "grilex/Engine.h"
#include "grilex/RandomBoards.h"

namespace grilex::best {

namespace {

using Clock = std::chrono::steady_clock;

// FNV-1a in 64 bits, used for the trie's fingerprint: each byte is xored in first and the product
// taken after. Changing a constant or that order changes the fingerprint of every list.
constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

// Steps between two looks at the stop flag in a bound's walk.
constexpr std::uint64_t kStopCheckSteps = 4096;

// For lowest and highest, `bits` must not be 0, as the builtins are undefined there; callers test
// for an empty set first.
int lowest(std::uint64_t bits) { return __builtin_ctzll(bits); }
int highest(std::uint64_t bits) { return 63 - __builtin_clzll(bits); }
int countBits(std::uint64_t bits) { return __builtin_popcountll(bits); }

// The letters of a UTF-8 word, each code point one.
std::vector<std::string> splitLetters(const std::string& word) {
  std::vector<std::string> out;
  for (const char c : word) {
    // A byte of the form 10xxxxxx continues the code point before it; any other byte starts a new
    // letter. For C3 A9, C3 & C0 is C0 and opens a letter, A9 & C0 is 80 and joins it. A
    // continuation byte at the very start still opens one, so back() has something to add to.
    if (out.empty() || (static_cast<unsigned char>(c) & 0xC0U) != 0x80U) out.emplace_back();
    out.back() += c;
  }
  return out;
}

// The order in which a proof assigns cells: those with most neighbours
// first, as their letters weigh most on the bound.
std::vector<int> cellOrder(const Shape& shape) {
  std::vector<int> order(static_cast<std::size_t>(shape.cells));
  for (int i = 0; i < shape.cells; ++i) order[static_cast<std::size_t>(i)] = i;
  // The stable sort leaves ties in cell order, so the result is fixed for a shape. The numbers of
  // the classes in TopClasses rest on that. On 4 x 4 the order starts with the inner cells 5, 6, 9
  // and 10 with 8 neighbours, then come the edges with 5 and the corners with 3.
  std::stable_sort(order.begin(), order.end(), [&shape](int a, int b) {
    return countBits(shape.neighbours[static_cast<std::size_t>(a)]) >
           countBits(shape.neighbours[static_cast<std::size_t>(b)]);
  });
  return order;
}

// The letter of cell `first` is at most that of cell `second`.
struct Ordered {
  int first;
  int second;
};

// Rules that keep one board of each set of mirror images: for each cell
// the symmetries left can move, in the order cells are assigned, its
// letter is the least of those they move it to; the symmetries left are
// then those that keep it in place. Any board has an image that keeps all
// of them: the first picks among all images one whose first cell holds the
// least of its copies, and each next among those that keep the cells
// before in place.
std::vector<Ordered> symmetryRules(const Shape& shape, const std::vector<int>& order) {
  std::vector<Ordered> rules;
  std::vector<const std::vector<int>*> group;
  for (const auto& map : shape.symmetries) group.push_back(&map);
  for (const int cell : order) {
    // With one map left, only the identity remains and no further cell can be moved.
    if (group.size() <= 1) break;
    std::vector<int> orbit;
    orbit.reserve(group.size());
    // The cells this one is sent to by the maps still in the group. Several maps may send it to
    // the same place, hence the sort and unique, which leave one rule per pair.
    for (const auto* map : group) orbit.push_back((*map)[static_cast<std::size_t>(cell)]);
    std::sort(orbit.begin(), orbit.end());
    orbit.erase(std::unique(orbit.begin(), orbit.end()), orbit.end());
    for (const int other : orbit) {
      if (other != cell) rules.push_back({cell, other});
    }
    std::vector<const std::vector<int>*> keeping;
    for (const auto* map : group) {
      if ((*map)[static_cast<std::size_t>(cell)] == cell) keeping.push_back(map);
    }
    group = std::move(keeping);
  }
  return rules;
}

// Narrows the sets to the boards that keep the rules; false when none is
// left.
bool applyRules(Sets& sets, const std::vector<Ordered>& rules) {
  // Narrowing one cell can give another rule new work, so the passes repeat until one changes
  // nothing. It ends because sets only lose letters.
  for (bool changed = true; changed;) {
    changed = false;
    for (const Ordered& rule : rules) {
      std::uint64_t& low = sets[static_cast<std::size_t>(rule.first)];
      std::uint64_t& high = sets[static_cast<std::size_t>(rule.second)];
      if (low == 0 || high == 0) return false;
      // The second cell must hold at least the first's smallest letter, and the first at most the
      // second's largest. With low {2, 5} and high {1, 3}, atLeast drops 1 from high; top is 3, so
      // atMost is (2 << 3) - 1 = 15, slots 0 to 3, and drops 5 from low. That leaves {2} and {3}.
      const std::uint64_t atLeast = ~((std::uint64_t{1} << lowest(low)) - 1);
      const int top = highest(high);
      const std::uint64_t atMost = top == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << top) - 1;
      const std::uint64_t newHigh = high & atLeast;
      const std::uint64_t newLow = low & atMost;
      if (newHigh != high || newLow != low) changed = true;
      high = newHigh;
      low = newLow;
    }
  }
  // Also catches an empty set in a cell that no rule names.
  return std::all_of(sets.begin(), sets.end(), [](std::uint64_t set) { return set != 0; });
}

// The number of boards in a class. It is a double because the product soon outgrows 64 bits: 26
// letters on 16 cells give about 4.4e22. Above 2^53 the count may be rounded.
double classSize(const Sets& sets) {
  double size = 1;
  for (const std::uint64_t set : sets) size *= countBits(set);
  return size;
}

std::uint64_t allLetters(int letterCount) {
  // A shift by 64 would be undefined, so a full alphabet of 64 gets its mask directly.
  return letterCount >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << letterCount) - 1;
}

// How deep the top classes go: enough of them to share out over many
// threads and shards.
constexpr double kTopClassesWanted = 256;

// A number from 0 up to but not including 1: the top 53 bits, as many as a double holds exactly,
// divided by 2^53.
double randomUnit(Random& random) {
  return static_cast<double>(random.Next() >> 11) * (1.0 / 9007199254740992.0);
}

// Letters drawn with the weights of the word list.
class LetterPick {
 public:
  explicit LetterPick(const std::vector<std::uint64_t>& weights) {
    std::uint64_t sum = 0;
    for (const std::uint64_t weight : weights) {
      // A weight of 0 counts as 1, so each letter can be drawn and the sums rise strictly. Draw
      // needs at least one weight.
      sum += weight == 0 ? 1 : weight;
      cumulative.push_back(sum);
    }
  }
  std::uint8_t Draw(Random& random) const {
    const std::uint64_t at = random.Below(cumulative.back());
    // Finds the first sum above `at`. Weights 3, 0, 2 give sums 3, 4, 6: `at` 0 to 2 draws slot 0,
    // 3 draws slot 1, and 4 or 5 draws slot 2.
    const auto found = std::upper_bound(cumulative.begin(), cumulative.end(), at);
    return static_cast<std::uint8_t>(found - cumulative.begin());
  }

 private:
  std::vector<std::uint64_t> cumulative;
};

// The best boards one worker has met, distinct up to symmetry.
class TopList {
 public:
  explicit TopList(std::size_t most) : keep(most) {}

  // True when a board of `points` could enter.
  bool Wants(int points) const { return found.size() < keep || points >= found.back().points; }

  void Offer(const Shape& shape, const Letters& board, const Score& score) {
    // Stored in canonical form, so mirror images and turns of one board compare equal here and
    // again when LocalSearch merges the workers' lists.
    Found entry{Canonical(shape, board), score.points, score.words};
    for (const Found& have : found) {
      if (have.board == entry.board) return;
    }
    found.insert(std::upper_bound(found.begin(), found.end(), entry, BetterFound),
                 std::move(entry));
    if (found.size() > keep) found.pop_back();
  }

  const std::vector<Found>& Boards() const { return found; }

 private:
  std::size_t keep;
  std::vector<Found> found;
};

// Annealing: each round starts from a random board at kStartHeat and cools
// geometrically to kEndHeat over kRoundBoards boards. The heat is a share
// of the best points the worker has found, so that it suits any list and
// shape; on 4 x 4 boards of the shipped list it falls from about 200 to 3.
constexpr double kStartHeat = 0.043;
constexpr double kEndHeat = 0.00065;
constexpr std::uint64_t kRoundBoards = 1000000;

// Progress that one worker writes and the watching thread reads. Relaxed order is enough, as no
// other data is read on the strength of these values while the workers run.
struct WorkerState {
  std::atomic<std::uint64_t> boards{0};
  std::atomic<int> bestPoints{0};
};

// Waits in the calling thread until `done`, calling `tick` about ten times a
// second and setting `stop` once `seconds` (when not 0) have passed.
void watch(std::mutex& mutex, std::condition_variable& changed, const std::function<bool()>& done,
           double seconds, std::atomic<bool>& stop, const std::function<void(double)>& tick) {
  const auto start = Clock::now();
  std::unique_lock<std::mutex> lock(mutex);
  while (!done()) {
    // The timeout drives the progress calls and the time limit; the last worker's notify ends the
    // wait early. A spurious wake does no harm, since done() is tested again. Setting `stop` does
    // not end the loop: it goes on until the workers have really finished.
    changed.wait_for(lock, std::chrono::milliseconds(100));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds > 0 && elapsed >= seconds) stop = true;
    // The lock is dropped around tick so that a slow report does not hold up workers that need the
    // mutex to record a board or to sign off.
    lock.unlock();
    tick(elapsed);
    lock.lock();
  }
}

}  // namespace

// Builds the trie in stages: hash and split the words, number the letters, code and sort the
// words, then lay out the nodes. Letters get slots in the byte order of their text, whatever the
// order of the words, while the fingerprint does depend on that order. More than 64 distinct
// letters throw, as a node's children are one 64-bit mask.
WordTrie::WordTrie(const std::vector<std::string>& words, int minLength, int maxLength) {
  std::vector<std::vector<std::string>> split;
  split.reserve(words.size());
  std::map<std::string, int> alphabet;
  std::uint64_t hash = kFnvOffset;
  for (const std::string& word : words) {
    for (const char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    // Closes each word with a line feed, so that "ab", "c" and "a", "bc" hash differently.
    hash = (hash ^ 0x0AU) * kFnvPrime;
    split.push_back(splitLetters(word));
    for (const std::string& letter : split.back()) alphabet.emplace(letter, 0);
  }
  fingerprint = (hash ^ static_cast<std::uint64_t>(minLength)) * kFnvPrime;
  if (alphabet.size() > static_cast<std::size_t>(kMaxLetters)) {
    throw std::invalid_argument("the words hold " + std::to_string(alphabet.size()) +
                                " letters; the search takes at most 64");
  }
  // Slots can be given only now that the alphabet is complete; until here the map held 0 for each
  // letter.
  for (auto& [letter, slot] : alphabet) {
    slot = static_cast<int>(letters.size());
    letters.push_back(letter);
  }
  weights.assign(letters.size(), 0);
  std::vector<std::vector<std::uint8_t>> slots;
  for (const auto& word : split) {
    std::vector<std::uint8_t> coded;
    for (const std::string& letter : word) {
      const auto slot = static_cast<std::uint8_t>(alphabet[letter]);
      coded.push_back(slot);
      // Counted before the length test below, so words too long for the board, and repeated words,
      // still weigh on the letters drawn.
      ++weights[slot];
    }
    // Words shorter than minLength are kept at this point: they get nodes but no points when the
    // trie is laid out.
    if (!coded.empty() && coded.size() <= static_cast<std::size_t>(maxLength)) {
      slots.push_back(std::move(coded));
    }
  }
  // Sorting puts words with a common prefix side by side, which lets a node stand for one range of
  // `slots`. Removing duplicates leaves at most one word that ends at a node.
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());

  // Each node's children are laid out together when the node is met, so
  // they lie side by side; the ranges of words below each are walked after.
  struct Range {
    std::uint32_t node;
    std::size_t begin;
    std::size_t end;
    std::size_t depth;
  };
  // Points of -1 mean that no word ends at the node; the searches test for points >= 0.
  nodes.push_back({0, 0, -1});
  std::vector<Range> pending{{0, 0, slots.size(), 0}};
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    std::size_t at = range.begin;
    // A word that ends here equals the whole prefix and so sorts before the longer ones; looking
    // at the first of the range is enough.
    if (at < range.end && slots[at].size() == range.depth) {
      if (static_cast<int>(range.depth) >= minLength) {
        nodes[range.node].points = WordPoints(static_cast<int>(range.depth));
        ++wordCount;
      }
      ++at;
    }
    // Children are appended from here on without a gap, in rising slot order. For "ab", "ac", "b"
    // the root's children are nodes 1 and 2, and node 1's children are nodes 3 and 4.
    nodes[range.node].first = static_cast<std::uint32_t>(nodes.size());
    while (at < range.end) {
      const std::uint8_t slot = slots[at][range.depth];
      std::size_t stop = at;
      while (stop < range.end && slots[stop][range.depth] == slot) ++stop;
      // Nodes are reached by index each time, since push_back below may move the array.
      nodes[range.node].children |= std::uint64_t{1} << slot;
      pending.push_back({static_cast<std::uint32_t>(nodes.size()), at, stop, range.depth + 1});
      nodes.push_back({0, 0, -1});
      at = stop;
    }
  }
}

// Adds to `first` the number of children with a smaller slot. With children {1, 2} and first 3,
// slot 2 has one child below it and gives node 4. `slot` must be among the children, or the result
// is some other node.
std::uint32_t WordTrie::Child(std::uint32_t node, int slot) const {
  const Node& here = nodes[node];
  return here.first +
         static_cast<std::uint32_t>(countBits(here.children & ((std::uint64_t{1} << slot) - 1)));
}

// Works out, for each cell, the mask of its up to eight neighbours, and the distinct maps of the
// board onto itself. Cell sets are 64-bit masks, which limits the size. On 4 x 4, cell 0 gets bits
// 1, 4 and 5.
Shape::Shape(int rowCount, int colCount)
    : rows(rowCount), cols(colCount), cells(rowCount * colCount) {
  if (rows < 1 || cols < 1 || cells > MAX_CELLS) {
    throw std::invalid_argument("a board has 1 to 64 cells");
  }
  neighbours.assign(static_cast<std::size_t>(cells), 0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int cell = r * cols + c;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int nr = r + dr;
          const int nc = c + dc;
          if ((dr == 0 && dc == 0) || nr < 0 || nr >= rows || nc < 0 || nc >= cols) continue;
          neighbours[static_cast<std::size_t>(cell)] |= std::uint64_t{1} << (nr * cols + nc);
        }
      }
    }
  }
  using Map = std::pair<int, int> (*)(int, int, int, int);
  std::vector<Map> maps = {
      [](int r, int c, int, int) { return std::make_pair(r, c); },
      [](int r, int c, int, int w) { return std::make_pair(r, w - 1 - c); },
      [](int r, int c, int h, int) { return std::make_pair(h - 1 - r, c); },
      [](int r, int c, int h, int w) { return std::make_pair(h - 1 - r, w - 1 - c); },
  };
  // The transposes and quarter turns swap rows with columns, so on a board that is not square they
  // would point outside it.
  if (rows == cols) {
    maps.push_back([](int r, int c, int, int) { return std::make_pair(c, r); });
    maps.push_back([](int r, int c, int h, int) { return std::make_pair(c, h - 1 - r); });
    maps.push_back([](int r, int c, int, int w) { return std::make_pair(w - 1 - c, r); });
    maps.push_back([](int r, int c, int h, int w) { return std::make_pair(w - 1 - c, h - 1 - r); });
  }
  for (const Map map : maps) {
    std::vector<int> cellMap(static_cast<std::size_t>(cells));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const auto [mr, mc] = map(r, c, rows, cols);
        const int cell = r * cols + c;
        cellMap[static_cast<std::size_t>(cell)] = mr * cols + mc;
      }
    }
    // Thin boards make some maps coincide: on 1 x 4 the top-bottom mirror is the identity, which
    // leaves two maps. symmetryRules needs them distinct, as it takes a group of one to be the
    // identity.
    if (std::find(symmetries.begin(), symmetries.end(), cellMap) == symmetries.end()) {
      symmetries.push_back(std::move(cellMap));
    }
  }
}

// The least image of a board, comparing slots in cell order. The maps include their own inverses,
// so reading through them reaches every image. It need not be the image that symmetryRules keeps,
// as those rules compare cells in the order of cellOrder.
Letters Canonical(const Shape& shape, const Letters& board) {
  Letters least = board;
  Letters image(board.size());
  for (const auto& map : shape.symmetries) {
    for (std::size_t i = 0; i < board.size(); ++i) {
      image[i] = board[static_cast<std::size_t>(map[i])];
    }
    if (image < least) least = image;
  }
  return least;
}

// More points first, then more words, then the smaller board. Two different boards never tie, so
// the merged list does not depend on how the workers' lists are ordered.
bool BetterFound(const Found& a, const Found& b) {
  if (a.points != b.points) return a.points > b.points;
  if (a.words != b.words) return a.words > b.words;
  return a.board < b.board;
}

Scorer::Scorer(const WordTrie& words, const Shape& boardShape, std::uint64_t stepLimit)
    : trie(words), shape(boardShape), maxSteps(stepLimit), seen(words.NodeCount(), 0) {}

Score Scorer::Evaluate(const Letters& board) {
  // A new stamp makes the marks of the last board stale without clearing an entry per node. When
  // the counter wraps to 0, old marks could match again, so they are cleared and counting restarts
  // at 1.
  if (++stamp == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    stamp = 1;
  }
  letters = board.data();
  score = Score{};
  steps = 0;
  const WordTrie::Node& root = trie.At(0);
  for (int cell = 0; cell < shape.cells && !score.stopped; ++cell) {
    const int slot = letters[cell];
    if ((root.children >> slot & 1U) == 0) continue;
    walk(cell, trie.Child(0, slot), std::uint64_t{1} << cell);
  }
  return score;
}

// Follows a path that has reached `node` at `cell`, with `used` as the cells taken so far. A word
// counts once however many paths spell it, because its node is stamped. Steps are counted over the
// whole board, not per starting cell; beyond maxSteps the score is marked stopped and is then a
// partial sum.
void Scorer::walk(int cell, std::uint32_t node, std::uint64_t used) {
  if (++steps > maxSteps) {
    score.stopped = true;
    return;
  }
  const WordTrie::Node& here = trie.At(node);
  if (here.points >= 0 && seen[node] != stamp) {
    seen[node] = stamp;
    score.points += here.points;
    ++score.words;
  }
  if (here.children == 0) return;
  for (std::uint64_t next = shape.neighbours[static_cast<std::size_t>(cell)] & ~used; next != 0;
       next &= next - 1) {
    const int to = lowest(next);
    const std::uint64_t bit = std::uint64_t{1} << letters[to];
    // Tested before the call, so a neighbour that continues no word costs no step.
    if ((here.children & bit) == 0) continue;
    walk(to, here.first + static_cast<std::uint32_t>(countBits(here.children & (bit - 1))),
         used | std::uint64_t{1} << to);
    if (score.stopped) return;
  }
}

Bounder::Bounder(const WordTrie& words, const Shape& boardShape)
    : trie(words), shape(boardShape), seen(words.NodeCount(), 0), marks(words.NodeCount(), 0) {}

// Counts a step and says whether the walk should give up. The flag is read once in 4096 steps to
// keep it cheap, and `interrupted` stays set until the next start.
bool Bounder::tick() {
  if (++steps % kStopCheckSteps == 0 && stopFlag->load(std::memory_order_relaxed)) {
    interrupted = true;
  }
  return interrupted;
}

// Records that some board of the class may hold the word at `node`. Its points go into `distinct`
// the first time; later calls only add the current `mark`, which says for which letters of the
// split cell the word was met.
void Bounder::note(std::uint32_t node, int points) {
  if (seen[node] != stamp) {
    seen[node] = stamp;
    marks[node] = 0;
    distinct += points;
    if (points > 0) touched.push_back(node);
  }
  marks[node] |= mark;
}

// Prepares a new bound. Only pointers to the sets and the flag are kept, so both must live until
// the bound is done.
void Bounder::start(const Sets& cellSets, const std::atomic<bool>& stop) {
  if (++stamp == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    stamp = 1;
  }
  sets = cellSets.data();
  stopFlag = &stop;
  distinct = 0;
  interrupted = false;
  touched.clear();
}

// Bounds the points of the boards in a class as the smaller of two sums. `paths` adds the best
// value of each starting cell, letting different paths pick different letters for one cell and
// counting a word once per path; `distinct` counts each word met once, whether or not the words
// fit on one board. Neither can fall below a real board's points. Returns -1 when stopped.
long long Bounder::UpperBound(const Sets& cellSets, const std::atomic<bool>& stop,
                              long long enough) {
  start(cellSets, stop);
  mark = 1;
  long long paths = 0;
  for (int cell = 0; cell < shape.cells; ++cell) {
    paths += walk(cell, 0, std::uint64_t{1} << cell);
    if (interrupted) return -1;
    // Once both sums exceed `enough`, so does their minimum, and further cells can only raise it.
    // The value returned is then a partial sum: it tells that the bound is above `enough`, not
    // what the bound is.
    if (paths > enough && distinct > enough) break;
  }
  return std::min(paths, distinct);
}

// The most a path can still earn when it steps on `cell` from `node`. A cell holds one letter, so
// the choices are compared and not added: letters worth 3 and 5 give 5.
long long Bounder::walk(int cell, std::uint32_t node, std::uint64_t used) {
  if (tick()) return 0;
  const WordTrie::Node& here = trie.At(node);
  long long best = 0;
  const std::uint64_t free = shape.neighbours[static_cast<std::size_t>(cell)] & ~used;
  for (std::uint64_t choices = sets[cell] & here.children; choices != 0; choices &= choices - 1) {
    best = std::max(best, onward(trie.Child(node, lowest(choices)), free, used));
  }
  return best;
}

// Inline: both walks call it for every child they follow.
inline long long Bounder::onward(std::uint32_t child, std::uint64_t free, std::uint64_t used) {
  const WordTrie::Node& next = trie.At(child);
  long long value = 0;
  if (next.points >= 0) {
    value = next.points;
    note(child, next.points);
  }
  // Neighbours are added up, since one board can continue the path in several directions at once.
  if (next.children != 0) {
    for (std::uint64_t around = free; around != 0; around &= around - 1) {
      const int to = lowest(around);
      if ((sets[to] & next.children) != 0) value += walk(to, child, used | std::uint64_t{1} << to);
    }
  }
  return value;
}

// Bounds the children of a class, one for each letter of `splitCell`, in a single pass instead of
// one UpperBound per child. bounds[k] belongs to the k-th letter of the cell in rising order, and
// callers must walk the letters the same way. Returns false when stopped, with `bounds` left as it
// was.
bool Bounder::ChildBounds(const Sets& cellSets, int splitCell, const std::atomic<bool>& stop,
                          std::vector<long long>& bounds) {
  start(cellSets, stop);
  split = splitCell;
  splitCount = static_cast<std::size_t>(countBits(sets[split]));
  // Two rows of splitCount numbers for each depth, `best` and `value`. They are sized once for the
  // longest path, as the outer walks hold pointers into them during the inner ones.
  frames.assign(2 * (static_cast<std::size_t>(shape.cells) + 1) * splitCount, 0);
  std::vector<long long> paths(splitCount, 0);
  const std::uint64_t splitBit = std::uint64_t{1} << split;
  for (int cell = 0; cell < shape.cells; ++cell) {
    if (cell == split) {
      ontoSplit(0, splitBit, paths.data());
    } else {
      splitWalk(cell, 0, std::uint64_t{1} << cell, 0);
      const long long* value = frame(0);
      for (std::size_t k = 0; k < splitCount; ++k) paths[k] += value[k];
    }
    if (interrupted) return false;
  }
  const std::uint64_t every =
      splitCount >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << splitCount) - 1;
  long long everywhere = 0;
  std::vector<long long> words(splitCount, 0);
  for (const std::uint32_t node : touched) {
    const int points = trie.At(node).points;
    // A word met for each split letter goes into one shared sum instead of being added to every
    // slot; the others are added just to the letters in their mark.
    if (marks[node] == every) {
      everywhere += points;
      continue;
    }
    for (std::uint64_t in = marks[node]; in != 0; in &= in - 1) {
      words[static_cast<std::size_t>(lowest(in))] += points;
    }
  }
  bounds.resize(splitCount);
  for (std::size_t k = 0; k < splitCount; ++k)
    bounds[k] = std::min(paths[k], everywhere + words[k]);
  return true;
}

// The counterpart of walk with one value per letter of the split cell, left in frame(depth) for
// the caller to read before the next walk at that depth overwrites it. It does not enter the split
// cell itself: ontoSplit takes over there.
void Bounder::splitWalk(int cell, std::uint32_t node, std::uint64_t used, std::size_t depth) {
  long long* best = frame(depth);
  long long* value = best + splitCount;
  std::fill(best, best + splitCount, 0);
  if (tick()) return;
  const WordTrie::Node& here = trie.At(node);
  const std::uint64_t free = shape.neighbours[static_cast<std::size_t>(cell)] & ~used;
  const std::uint64_t every =
      splitCount >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << splitCount) - 1;
  for (std::uint64_t choices = sets[cell] & here.children; choices != 0; choices &= choices - 1) {
    const std::uint32_t child = trie.Child(node, lowest(choices));
    const WordTrie::Node& next = trie.At(child);
    long long points = 0;
    if (next.points >= 0) {
      points = next.points;
      // Set again for each child, because an ontoSplit further on leaves the mark of a single
      // letter behind. The path so far avoids the split cell, so the word is open to all its
      // letters.
      mark = every;
      note(child, next.points);
    }
    std::fill(value, value + splitCount, points);
    if (next.children != 0) {
      for (std::uint64_t around = free; around != 0; around &= around - 1) {
        const int to = lowest(around);
        if ((sets[to] & next.children) == 0) continue;
        if (to == split) {
          ontoSplit(child, used | std::uint64_t{1} << to, value);
          continue;
        }
        splitWalk(to, child, used | std::uint64_t{1} << to, depth + 1);
        const long long* below = frame(depth + 1);
        for (std::size_t k = 0; k < splitCount; ++k) value[k] += below[k];
      }
    }
    // The maximum is taken separately for each split letter: choices worth (3, 0) and (1, 4) give
    // (3, 4).
    for (std::size_t k = 0; k < splitCount; ++k) best[k] = std::max(best[k], value[k]);
  }
}

// Steps onto the split cell, where the k-th letter adds to value[k] alone. From here the cell is
// in `used` and its letter is fixed, so the plain walk with one value serves for the rest. `k`
// advances past letters that continue no word too, which keeps it in step with the set.
void Bounder::ontoSplit(std::uint32_t node, std::uint64_t used, long long* value) {
  const WordTrie::Node& here = trie.At(node);
  const std::uint64_t free = shape.neighbours[static_cast<std::size_t>(split)] & ~used;
  std::size_t k = 0;
  for (std::uint64_t letters = sets[split]; letters != 0; letters &= letters - 1, ++k) {
    const int slot = lowest(letters);
    if ((here.children >> slot & 1U) == 0) continue;
    mark = std::uint64_t{1} << k;
    value[k] += onward(trie.Child(node, slot), free, used);
  }
}

// Runs independent annealing workers and merges their lists. Each has its own random stream drawn
// from options.seed, so without a time limit or a stopped board the same options give the same
// boards. A limit of 0 is off; with boards, untilStable and seconds all 0, only a board over
// maxSteps ends the search.
LocalResult LocalSearch(const WordTrie& trie, const Shape& shape, const LocalOptions& options,
                        const LocalProgress& progress) {
  const auto jobs = static_cast<std::size_t>(std::max(1, options.jobs));
  const LetterPick pick(trie.Weights());
  Random seeds(options.seed);
  std::vector<std::uint64_t> workerSeeds;
  for (std::size_t i = 0; i < jobs; ++i) workerSeeds.push_back(seeds.Next());
  std::vector<WorkerState> states(jobs);
  std::vector<TopList> tops(jobs, TopList(static_cast<std::size_t>(std::max(1, options.top))));
  std::vector<Letters> stoppedBoards(jobs);
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t running = jobs;

  const auto work = [&](std::size_t worker) {
    Random random(workerSeeds[worker]);
    Scorer scorer(trie, shape, options.maxSteps);
    TopList& top = tops[worker];
    WorkerState& state = states[worker];
    std::uint64_t budget = 0;
    if (options.boards > 0) {
      // Shares out the remainder too: 10 boards over 4 workers give 3, 3, 2 and 2.
      budget = options.boards / jobs + (worker < options.boards % jobs ? 1 : 0);
    }
    const auto cells = static_cast<std::size_t>(shape.cells);
    Letters board(cells);
    std::uint64_t tried = 0;
    std::uint64_t sinceBest = 0;
    int bestPoints = -1;
    const auto evaluate = [&](const Letters& candidate) {
      const Score score = scorer.Evaluate(candidate);
      ++tried;
      ++sinceBest;
      if (score.stopped) {
        stoppedBoards[worker] = candidate;
        // A board over the step limit has no full score, so it ends the search for all workers and
        // is handed back to the caller.
        stop = true;
      } else if (score.points > bestPoints) {
        bestPoints = score.points;
        sinceBest = 0;
        state.bestPoints.store(bestPoints, std::memory_order_relaxed);
      }
      // Wants is a cheap test that spares most boards the images that Offer compares.
      if (!score.stopped && top.Wants(score.points)) top.Offer(shape, candidate, score);
      if ((tried & 255U) == 0) state.boards.store(tried, std::memory_order_relaxed);
      return score;
    };
    const auto finished = [&] {
      return stop.load(std::memory_order_relaxed) || (options.boards > 0 && tried >= budget) ||
             (options.untilStable > 0 && sinceBest >= options.untilStable);
    };
    while (!finished()) {
      for (auto& cell : board) cell = pick.Draw(random);
      int points = evaluate(board).points;
      for (std::uint64_t step = 0; step < kRoundBoards && !finished(); ++step) {
        // For a best of 4000 points the heat starts at 172, is about 21 halfway and ends near 2.6.
        // The floor of 1 keeps it above 0, as it is a divisor below, while nothing has scored yet.
        const double heat = std::max(bestPoints, 1) * kStartHeat *
                            std::pow(kEndHeat / kStartHeat,
                                     static_cast<double>(step) / static_cast<double>(kRoundBoards));
        // A move changes one or two cells, or swaps two; `at` and `was`
        // undo it.
        std::size_t at[2] = {0, 0};
        std::uint8_t was[2] = {0, 0};
        // Of ten kinds, 0 and 1 swap two cells, 2 and 3 redraw two, and 4 to 9 redraw one.
        const std::uint64_t kind = random.Below(10);
        const int changes = kind < 4 ? 2 : 1;
        for (int i = 0; i < changes; ++i) {
          at[i] = static_cast<std::size_t>(random.Below(cells));
          was[i] = board[at[i]];
        }
        if (kind < 2) {
          std::swap(board[at[0]], board[at[1]]);
        } else {
          for (int i = 0; i < changes; ++i) board[at[i]] = pick.Draw(random);
        }
        bool same = true;
        for (int i = 0; i < changes; ++i) same = same && board[at[i]] == was[i];
        if (same) {
          // Nothing to search, yet a try: a run of such moves must end.
          ++tried;
          ++sinceBest;
          continue;
        }
        const int next = evaluate(board).points;
        // A move that is no worse is kept; a loss is kept with chance exp(loss / heat), the loss
        // being negative. Losing 20 points at heat 20 passes about 37 times in 100. `points` is
        // the current board's score and may fall, unlike bestPoints.
        if (next >= points || randomUnit(random) < std::exp((next - points) / heat)) {
          points = next;
        } else {
          for (int i = changes - 1; i >= 0; --i) board[at[i]] = was[i];
        }
      }
    }
    state.boards.store(tried, std::memory_order_relaxed);
    // `running` changes under the mutex that watch tests it with, so the last worker's notify
    // cannot slip in between the test and the wait.
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_all();
  };

  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < jobs; ++i) threads.emplace_back(work, i);
  watch(
      mutex, changed, [&] { return running == 0; }, options.seconds, stop,
      [&](double elapsed) {
        if (!progress) return;
        std::uint64_t boards = 0;
        int best = 0;
        for (const WorkerState& state : states) {
          boards += state.boards.load(std::memory_order_relaxed);
          best = std::max(best, state.bestPoints.load(std::memory_order_relaxed));
        }
        progress(best, boards, elapsed);
      });
  // After the join the lists and stopped boards of the workers can be read without a lock.
  for (std::thread& thread : threads) thread.join();

  LocalResult result;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (std::size_t i = 0; i < jobs; ++i) {
    result.boardsTried += states[i].boards.load();
    if (!stoppedBoards[i].empty() && !result.stopped) {
      result.stopped = true;
      result.stoppedBoard = stoppedBoards[i];
    }
    for (const Found& found : tops[i].Boards()) {
      const bool have = std::any_of(result.best.begin(), result.best.end(),
                                    [&found](const Found& f) { return f.board == found.board; });
      if (!have) result.best.push_back(found);
    }
  }
  std::sort(result.best.begin(), result.best.end(), BetterFound);
  if (result.best.size() > static_cast<std::size_t>(std::max(1, options.top))) {
    result.best.resize(static_cast<std::size_t>(std::max(1, options.top)));
  }
  return result;
}

// Splits the boards that keep the symmetry rules into classes by fixing the first cells of
// cellOrder. Cells are added until letterCount^depth reaches 256: with 26 letters that is two
// cells, 676 classes before the rules drop some. The same shape and letter count give the same
// classes in the same order, which Prove needs, as it takes them by index.
std::vector<TopClass> TopClasses(const Shape& shape, int letterCount) {
  const std::vector<int> order = cellOrder(shape);
  const std::vector<Ordered> rules = symmetryRules(shape, order);
  std::size_t depth = 0;
  for (double count = 1; depth < order.size() && count < kTopClassesWanted; ++depth) {
    count *= letterCount;
  }
  std::vector<TopClass> classes;
  Sets root(static_cast<std::size_t>(shape.cells), allLetters(letterCount));
  if (letterCount == 0 || !applyRules(root, rules)) return classes;
  const std::function<void(const Sets&, std::size_t)> split = [&](const Sets& sets,
                                                                  std::size_t at) {
    if (at == depth) {
      classes.push_back({sets, classSize(sets)});
      return;
    }
    const auto cell = static_cast<std::size_t>(order[at]);
    for (std::uint64_t left = sets[cell]; left != 0; left &= left - 1) {
      Sets child = sets;
      // left & (~left + 1) isolates the lowest letter still to be tried.
      child[cell] = left & (~left + 1);
      if (applyRules(child, rules)) split(child, at + 1);
    }
  };
  split(root, 0);
  return classes;
}

// Branch and bound over the classes listed in options.classes, starting from the points of
// `known`. A board replaces the best only with strictly more points. Classes not settled come back
// in `left`, so a later run can take them up.
ProveResult Prove(const WordTrie& trie, const Shape& shape, const Found& known,
                  const ProveOptions& options, const ProveProgress& progress) {
  const std::vector<int> order = cellOrder(shape);
  const std::vector<Ordered> rules = symmetryRules(shape, order);
  const std::vector<TopClass> top = TopClasses(shape, trie.LetterCount());
  const auto jobs = static_cast<std::size_t>(std::max(1, options.jobs));

  std::mutex mutex;
  std::condition_variable changed;
  Found best = known;
  // A copy of best.points that workers read without the lock; it is written only while the mutex
  // that guards `best` is held.
  std::atomic<long long> bestPoints{known.points};
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> settledCount{0};
  // Chars and not bools: elements of a vector<bool> share storage, and different workers write
  // different entries at the same time.
  std::vector<char> settled(options.classes.size(), 0);
  std::vector<std::unique_ptr<std::atomic<double>>> excluded;
  for (std::size_t i = 0; i < jobs; ++i)
    excluded.push_back(std::make_unique<std::atomic<double>>(0));
  Letters stoppedBoard;
  std::size_t running = jobs;

  const auto work = [&](std::size_t worker) {
    Bounder bounder(trie, shape);
    Scorer scorer(trie, shape, options.maxSteps);
    std::atomic<double>& done = *excluded[worker];
    double mine = 0;
    const auto add = [&](double boards) {
      mine += boards;
      done.store(mine, std::memory_order_relaxed);
    };
    Letters board(static_cast<std::size_t>(shape.cells));
    // False when stopped before the class was settled. A class whose bound
    // its parent has found above the best comes `checked`.
    const std::function<bool(const Sets&, std::size_t, bool)> settle =
        [&](const Sets& sets, std::size_t at, bool checked) {
          // Skips cells that the symmetry rules have already narrowed to one letter. The cells
          // before `at` hold one letter each, so reaching the end means the class is a single
          // board.
          while (at < order.size() && countBits(sets[static_cast<std::size_t>(order[at])]) == 1) {
            ++at;
          }
          if (at == order.size()) {
            for (std::size_t i = 0; i < board.size(); ++i) {
              board[i] = static_cast<std::uint8_t>(lowest(sets[i]));
            }
            const Score score = scorer.Evaluate(board);
            if (score.stopped) {
              std::lock_guard<std::mutex> lock(mutex);
              if (stoppedBoard.empty()) stoppedBoard = board;
              stop = true;
              return false;
            }
            if (score.points > bestPoints.load()) {
              std::lock_guard<std::mutex> lock(mutex);
              // Tested again under the lock, as another worker may have raised the best since the
              // first look.
              if (score.points > best.points) {
                best = Found{Canonical(shape, board), score.points, score.words};
                bestPoints = score.points;
              }
            }
            add(1);
            return true;
          }
          if (!checked) {
            const long long bound = bounder.UpperBound(sets, stop, bestPoints.load());
            if (bound < 0) return false;
            if (bound <= bestPoints.load()) {
              add(classSize(sets));
              return true;
            }
          }
          const auto cell = static_cast<std::size_t>(order[at]);
          std::vector<long long> bounds;
          if (!bounder.ChildBounds(sets, order[at], stop, bounds)) return false;
          std::size_t k = 0;
          for (std::uint64_t left = sets[cell]; left != 0; left &= left - 1, ++k) {
            Sets child = sets;
            child[cell] = left & (~left + 1);
            const double before = classSize(child);
            if (!applyRules(child, rules)) {
              // Boards that break the rules count as dealt with, since each has an image that
              // keeps them.
              add(before);
              continue;
            }
            add(before - classSize(child));
            // The rules only narrow the class, so its bound still holds.
            if (bounds[k] <= bestPoints.load()) {
              add(classSize(child));
              continue;
            }
            if (!settle(child, at + 1, true)) return false;
          }
          return true;
        };
    for (;;) {
      if (stop.load()) break;
      // Hands each position of options.classes to one worker. A class number beyond the list is
      // skipped and stays unsettled, so it shows up in `left`.
      const std::size_t index = next.fetch_add(1);
      if (index >= options.classes.size()) break;
      const std::size_t topIndex = options.classes[index];
      if (topIndex >= top.size()) continue;
      const double before = mine;
      if (settle(top[topIndex].sets, 0, false)) {
        settled[index] = 1;
        ++settledCount;
        // A class settled counts whole, whatever rounding the parts had.
        add(top[topIndex].size - (mine - before));
      }
    }
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_all();
  };

  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < jobs; ++i) threads.emplace_back(work, i);
  watch(
      mutex, changed, [&] { return running == 0; }, options.seconds, stop,
      [&](double) {
        if (!progress) return;
        double sum = 0;
        for (const auto& done : excluded) sum += done->load(std::memory_order_relaxed);
        progress(static_cast<int>(bestPoints.load()), sum, settledCount.load());
      });
  for (std::thread& thread : threads) thread.join();

  ProveResult result;
  result.best = best;
  // Includes the parts excluded in classes that were cut short, although those classes are listed
  // in `left` as a whole.
  for (const auto& done : excluded) result.excluded += done->load();
  for (std::size_t i = 0; i < options.classes.size(); ++i) {
    if (settled[i] == 0) result.left.push_back(options.classes[i]);
  }
  result.stopped = !stoppedBoard.empty();
  result.stoppedBoard = stoppedBoard;
  return result;
}

}  // namespace grilex::best
