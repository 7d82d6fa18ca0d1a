// The search for the best board: its trie, shapes and symmetries, the
// scorer against the engine, the bound against every board of small
// classes, and the proof and the local search against plain enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "BestSearch.h"
#include "grilex/Engine.h"
#include "grilex/Lexicon.h"
#include "grilex/RandomBoards.h"

namespace {

using grilex::best::Bounder;
using grilex::best::Found;
using grilex::best::Letters;
using grilex::best::Scorer;
using grilex::best::Sets;
using grilex::best::Shape;
using grilex::best::WordTrie;

// Step limit for searches that are meant to finish; the test of stopping passes its own small one.
constexpr std::uint64_t kSteps = 100000000;

// `count` random words of 1 to `longest` letters from the first `letters`
// of the alphabet, plus one word of each letter so that every slot is the
// letter of its position.
std::vector<std::string> randomWords(grilex::Random& random, int letters, int count, int longest) {
  // The words of one letter count even when the trie's minimum length drops them, because its
  // letters are gathered from all words given. Without them, a letter that no random word used
  // would shift the slots after it, and boards and letter sets built from slot numbers would mean
  // other letters.
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(letters) + static_cast<std::size_t>(count));
  for (int i = 0; i < letters; ++i) words.emplace_back(1, static_cast<char>('a' + i));
  for (int i = 0; i < count; ++i) {
    std::string word;
    // Below(n) gives 0 to n - 1, so lengths run from 1 to `longest`. Repeated words can occur,
    // which also exercises how the trie handles them.
    const auto length = 1 + random.Below(static_cast<std::uint64_t>(longest));
    for (std::uint64_t j = 0; j < length; ++j) {
      word += static_cast<char>('a' + random.Below(static_cast<std::uint64_t>(letters)));
    }
    words.push_back(word);
  }
  return words;
}

// Board number `index` in counting order, cell 0 the lowest digit.
Letters boardNumber(std::uint64_t index, int cells, int letters) {
  // Writes `index` in base `letters`: with 3 cells and 2 letters, 6 gives {0, 1, 1}. Digits beyond
  // the last cell are dropped, so a random 64-bit number can be passed to get a random board.
  Letters board(static_cast<std::size_t>(cells));
  for (auto& cell : board) {
    cell = static_cast<std::uint8_t>(index % static_cast<std::uint64_t>(letters));
    index /= static_cast<std::uint64_t>(letters);
  }
  return board;
}

// Has no overflow check; the largest count asked for here is 5 to the 6th, 15625 boards.
std::uint64_t power(int base, int exponent) {
  std::uint64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= static_cast<std::uint64_t>(base);
  return result;
}

// The best points of any board of the shape, by trying every one.
int enumeratedBest(const WordTrie& trie, const Shape& shape) {
  // The reference the cleverer searches are held to. Its cost grows as letters to the power of
  // cells, so callers must keep shapes and alphabets small. A shape on which no board scores gives
  // 0.
  Scorer scorer(trie, shape, kSteps);
  int best = 0;
  const std::uint64_t boards = power(trie.LetterCount(), shape.cells);
  for (std::uint64_t i = 0; i < boards; ++i) {
    best = std::max(best, scorer.Evaluate(boardNumber(i, shape.cells, trie.LetterCount())).points);
  }
  return best;
}

// The last two arguments are the shortest and longest word kept. Words outside that range add no
// entry but still add their letters: z is there because of zz, and f, g and h because of abcdefgh.
TEST(BestSearchTest, TrieKeepsTheWordsThatFitWithTheirPoints) {
  const WordTrie trie({"cab", "abc", "abcdefgh", "ab", "abcde", "zz", "cab"}, 3, 5);
  EXPECT_EQ(trie.Letters(),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "z"}));
  // cab, abc and abcde: ab is short, zz short, abcdefgh too long.
  EXPECT_EQ(trie.WordCount(), 3);
  // Node 0 is the root, and a, b, c are slots 0, 1, 2. The walk ends on abc, worth 1 point, then
  // goes on through d and e to abcde, worth 2 and without children.
  std::uint32_t node = 0;
  for (const int slot : {0, 1, 2}) node = trie.Child(node, slot);
  EXPECT_EQ(trie.At(node).points, 1);
  for (const int slot : {3, 4}) node = trie.Child(node, slot);
  EXPECT_EQ(trie.At(node).points, 2);
  EXPECT_EQ(trie.At(node).children, 0U);
  // -1 marks a node where no kept word ends, which keeps it apart from a word worth 0 points.
  EXPECT_EQ(trie.At(trie.Child(0, 0)).points, -1);
  // Every a of every word given, the long one and the repeated one too.
  EXPECT_EQ(trie.Weights()[0], 6U);
  // The fingerprint must change with the words and also with the minimum length alone.
  EXPECT_NE(trie.Fingerprint(), WordTrie({"cab", "abc"}, 3, 5).Fingerprint());
  EXPECT_NE(trie.Fingerprint(),
            WordTrie({"cab", "abc", "abcdefgh", "ab", "abcde", "zz", "cab"}, 4, 5).Fingerprint());
}

TEST(BestSearchTest, TrieTakesEachCodePointAsALetter) {
  // Each \xc3\xa9 is one letter in two bytes. Counted in letters, the second word has length 2 and
  // just meets the minimum. The letter t sorts first because its byte is smaller.
  const WordTrie trie({"\xc3\xa9t\xc3\xa9", "t\xc3\xa9"}, 2, 9);
  EXPECT_EQ(trie.Letters(), (std::vector<std::string>{"t", "\xc3\xa9"}));
  EXPECT_EQ(trie.WordCount(), 2);
}

// A square has 8 symmetries, other rectangles 4, a single row 2 and a single cell 1.
TEST(BestSearchTest, ShapesHaveTheirNeighboursAndSymmetries) {
  struct Case {
    int rows, cols;
    std::size_t symmetries;
    // Rounding down picks a cell near the middle: in 2x3 it is cell 1 * 3 + 1 = 4, in the last
    // row, with 5 neighbours; in 4x4 it is cell 10, an inner one with 8.
    int centreNeighbours;  // of cell rows / 2 * cols + cols / 2
  };
  for (const Case& c :
       {Case{1, 1, 1, 0}, Case{1, 2, 2, 1}, Case{1, 3, 2, 2}, Case{2, 2, 8, 3}, Case{2, 3, 4, 5},
        Case{3, 3, 8, 8}, Case{4, 4, 8, 8}, Case{3, 5, 4, 8}, Case{8, 8, 8, 8}}) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    const Shape shape(c.rows, c.cols);
    EXPECT_EQ(shape.symmetries.size(), c.symmetries);
    // `neighbours` holds one bit mask per cell, bit j set when cell j touches it, so its bit count
    // is the number of neighbours.
    EXPECT_EQ(__builtin_popcountll(
                  shape.neighbours[static_cast<std::size_t>(c.rows / 2 * c.cols + c.cols / 2)]),
              c.centreNeighbours);
    for (const auto& map : shape.symmetries) {
      // As many different images as cells means that no two cells are mapped to the same place.
      std::set<int> images(map.begin(), map.end());
      EXPECT_EQ(images.size(), static_cast<std::size_t>(shape.cells));
      for (int i = 0; i < shape.cells; ++i) {
        for (int j = 0; j < shape.cells; ++j) {
          // Shift binds tighter than `&`, so this reads bit j. Comparing touch before and after
          // the mapping, for all pairs, checks that paths stay paths under the symmetry.
          const bool touch = (shape.neighbours[static_cast<std::size_t>(i)] >> j & 1U) != 0;
          const bool imagesTouch =
              (shape.neighbours[static_cast<std::size_t>(map[static_cast<std::size_t>(i)])] >>
                   map[static_cast<std::size_t>(j)] &
               1U) != 0;
          EXPECT_EQ(touch, imagesTouch);
        }
      }
    }
  }
}

// Two separate searches must agree on points and word counts for 40 random set-ups of 20 boards
// each, with shapes from 1x1 to 4x4.
TEST(BestSearchTest, ScorerAgreesWithTheEngine) {
  grilex::Random random(7);
  for (int round = 0; round < 40; ++round) {
    const int letters = 2 + static_cast<int>(random.Below(4));
    const std::vector<std::string> words = randomWords(random, letters, 60, 7);
    const int rows = 1 + static_cast<int>(random.Below(4));
    const int cols = 1 + static_cast<int>(random.Below(4));
    const int minLength = 1 + static_cast<int>(random.Below(3));
    const Shape shape(rows, cols);
    // The longest word kept is the number of cells, since a path uses a cell at most once and
    // longer words cannot fit.
    const WordTrie trie(words, minLength, shape.cells);
    std::vector<std::string_view> views(words.begin(), words.end());
    const grilex::Engine engine(grilex::Lexicon::FromWords(views), minLength);
    Scorer scorer(trie, shape, kSteps);
    grilex::Solution solution;
    for (int board = 0; board < 20; ++board) {
      const Letters cells = boardNumber(random.Next(), shape.cells, letters);
      std::vector<std::string> texts;
      // The scorer takes slots and the engine takes text, so each slot is turned back into its
      // letter.
      for (const std::uint8_t cell : cells) texts.push_back(trie.Letters()[cell]);
      engine.Solve(grilex::Board(rows, cols, texts), solution);
      const grilex::best::Score score = scorer.Evaluate(cells);
      EXPECT_EQ(score.points, solution.TotalPoints());
      EXPECT_EQ(score.words, solution.Count());
      EXPECT_FALSE(score.stopped);
    }
  }
}

TEST(BestSearchTest, ScorerStopsAtItsSteps) {
  const Shape shape(3, 3);
  const WordTrie trie({"aaa", "aaaa", "aaaaa", "aaaaaaaaa"}, 3, 9);
  Scorer scorer(trie, shape, 50);
  // Nine cells of slot 0, the letter a. The parentheses matter: braces would make a board of two
  // cells. On this board, paths of one and two cells alone number 9 + 40 = 49, so longer ones soon
  // exceed 50.
  EXPECT_TRUE(scorer.Evaluate(Letters(9, 0)).stopped);
}

// For random classes small enough to try every board, the bound is never
// below the best of them, and is the score itself for a class of one board.
TEST(BestSearchTest, BoundIsNeverBelowTheBestBoardOfTheClass) {
  grilex::Random random(11);
  // A stop flag that stays false, for calls that must run to their end.
  const std::atomic<bool> never{false};
  for (int round = 0; round < 300; ++round) {
    const int letters = 2 + static_cast<int>(random.Below(5));
    const int rows = 1 + static_cast<int>(random.Below(3));
    const int cols = 1 + static_cast<int>(random.Below(3));
    const Shape shape(rows, cols);
    const WordTrie trie(randomWords(random, letters, 80, 6), 1 + static_cast<int>(random.Below(3)),
                        shape.cells);
    Scorer scorer(trie, shape, kSteps);
    Bounder bounder(trie, shape);
    // One mask per cell, bit s set when the cell may hold slot s. The class is all boards that
    // choose one allowed letter for each cell.
    Sets sets(static_cast<std::size_t>(shape.cells));
    std::uint64_t members = 1;
    for (auto& set : sets) {
      // Draws again on an empty set or one that would take the class past 2000 boards. The loop
      // can end whatever came before, because a set of one letter leaves `members` unchanged.
      do {
        set = random.Below(std::uint64_t{1} << letters);
      } while (set == 0 ||
               (members * static_cast<std::uint64_t>(__builtin_popcountll(set)) > 2000));
      members *= static_cast<std::uint64_t>(__builtin_popcountll(set));
    }
    // Every board of the class, by counting through each cell's letters.
    int best = 0;
    std::vector<int> pick(sets.size(), 0);
    for (std::uint64_t n = 0; n < members; ++n) {
      // `rest` is read as a number whose digits have a different base for each cell, the size of
      // that cell's set. Counting n from 0 to `members` - 1 therefore meets each board of the
      // class once.
      std::uint64_t rest = n;
      Letters board;
      for (const std::uint64_t set : sets) {
        const auto count = static_cast<std::uint64_t>(__builtin_popcountll(set));
        std::uint64_t left = set;
        // Each step clears the lowest set bit, and the lowest one left is the letter: from the set
        // {0, 2, 3}, digit 1 drops slot 0 and picks slot 2.
        for (std::uint64_t skip = rest % count; skip > 0; --skip) left &= left - 1;
        board.push_back(static_cast<std::uint8_t>(__builtin_ctzll(left)));
        rest /= count;
      }
      const int points = scorer.Evaluate(board).points;
      best = std::max(best, points);
      // A class of one board leaves nothing to overestimate, so the bound must equal the score.
      if (members == 1) {
        EXPECT_EQ(bounder.UpperBound(sets, never), points);
      }
    }
    EXPECT_GE(bounder.UpperBound(sets, never), best) << "round " << round;
    // Stopping early still says "above" truly.
    if (best > 0) {
      // The third argument is a limit past which the walk may stop. What it returns then need not
      // be the full bound, but it must still lie above the limit. `best` > 0 keeps the limit from
      // being negative.
      EXPECT_GT(bounder.UpperBound(sets, never, best - 1), best - 1);
    }
  }
}

// The bounds of a split, found in one walk, are those of its parts one by
// one.
TEST(BestSearchTest, ChildBoundsAreTheBoundsOfTheParts) {
  grilex::Random random(17);
  const std::atomic<bool> never{false};
  for (int round = 0; round < 200; ++round) {
    const int letters = 2 + static_cast<int>(random.Below(6));
    const Shape shape(1 + static_cast<int>(random.Below(3)), 1 + static_cast<int>(random.Below(4)));
    const WordTrie trie(randomWords(random, letters, 150, 7), 1 + static_cast<int>(random.Below(3)),
                        shape.cells);
    Bounder bounder(trie, shape);
    Sets sets(static_cast<std::size_t>(shape.cells));
    for (auto& set : sets) {
      do {
        set = random.Below(std::uint64_t{1} << letters);
      } while (set == 0);
    }
    const int split = static_cast<int>(random.Below(static_cast<std::uint64_t>(shape.cells)));
    // Filled by ChildBounds with one bound for each letter allowed in cell `split`, lowest slot
    // first.
    std::vector<long long> bounds;
    ASSERT_TRUE(bounder.ChildBounds(sets, split, never, bounds));
    ASSERT_EQ(bounds.size(), static_cast<std::size_t>(
                                 __builtin_popcountll(sets[static_cast<std::size_t>(split)])));
    std::size_t k = 0;
    for (std::uint64_t left = sets[static_cast<std::size_t>(split)]; left != 0;
         left &= left - 1, ++k) {
      Sets part = sets;
      // Isolates the lowest set bit: 1100 in binary gives 0100. The part is the class with the
      // split cell fixed to that letter, and `k` advances in step with it.
      part[static_cast<std::size_t>(split)] = left & (~left + 1);
      EXPECT_EQ(bounds[k], bounder.UpperBound(part, never)) << "round " << round << " part " << k;
    }
  }
  // Words of two letters are worth no points, so a class full of words must still have bounds of
  // 0. The mask 3 allows both letters in each of the four cells.
  const Shape shape(2, 2);
  const WordTrie trie({"ab", "ba"}, 1, 4);
  Bounder bounder(trie, shape);
  std::vector<long long> bounds;
  EXPECT_TRUE(bounder.ChildBounds(Sets(4, 3), 0, never, bounds));
  EXPECT_TRUE(std::all_of(bounds.begin(), bounds.end(), [](long long b) { return b == 0; }));
}

TEST(BestSearchTest, BoundStopsWhenTold) {
  const Shape shape(3, 3);
  grilex::Random random(3);
  const WordTrie trie(randomWords(random, 5, 2000, 9), 3, 9);
  Bounder bounder(trie, shape);
  // Set before the calls, so both must give up: UpperBound with -1, which no real bound can be,
  // and ChildBounds with false. The mask 31 allows all five letters.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(bounder.UpperBound(Sets(9, 31), stop), -1);
  std::vector<long long> bounds;
  EXPECT_FALSE(bounder.ChildBounds(Sets(9, 31), 4, stop, bounds));
}

// The top classes hold one image of every board, and no board twice.
TEST(BestSearchTest, TopClassesCoverEveryBoardUpToSymmetry) {
  struct Case {
    int rows, cols, letters;
  };
  for (const Case& c :
       {Case{1, 2, 5}, Case{2, 2, 4}, Case{2, 3, 3}, Case{3, 3, 2}, Case{1, 4, 4}, Case{3, 2, 3}}) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    const Shape shape(c.rows, c.cols);
    const auto classes = grilex::best::TopClasses(shape, c.letters);
    ASSERT_FALSE(classes.empty());
    // A board belongs to a class when the letter of each cell is among those its set allows.
    const auto holds = [&shape](const Sets& sets, const Letters& board) {
      for (int i = 0; i < shape.cells; ++i) {
        if ((sets[static_cast<std::size_t>(i)] >> board[static_cast<std::size_t>(i)] & 1U) == 0) {
          return false;
        }
      }
      return true;
    };
    const std::uint64_t boards = power(c.letters, shape.cells);
    double sizes = 0;
    for (const auto& top : classes) sizes += top.size;
    // The class sizes together may not exceed the number of boards. They are doubles, so half a
    // board is allowed for rounding.
    EXPECT_LT(sizes, static_cast<double>(boards) + 0.5);
    for (std::uint64_t i = 0; i < boards; ++i) {
      const Letters board = boardNumber(i, shape.cells, c.letters);
      int images = 0;
      for (const auto& map : shape.symmetries) {
        Letters image(board.size());
        for (std::size_t k = 0; k < board.size(); ++k) {
          // Cell k of the image takes the letter of cell map[k]. As the loop goes through all
          // symmetries, the direction of the mapping does not matter.
          image[k] = board[static_cast<std::size_t>(map[k])];
        }
        int holding = 0;
        for (const auto& top : classes) holding += holds(top.sets, image) ? 1 : 0;
        // At most one class may hold a given image, or the proof would search that board twice.
        EXPECT_LE(holding, 1);
        images += holding;
      }
      // At least one, not exactly one: a board equal to some of its own images is counted once for
      // each symmetry that gives it, and several different images may lie in classes.
      EXPECT_GE(images, 1) << "board " << i;
    }
  }
}

// Proves over every `shards`-th class starting at `shard`: of 3 shards, number 0 takes classes 0,
// 3, 6 and so on. The shards together take each class once, and the defaults take them all.
grilex::best::ProveResult proveAll(const WordTrie& trie, const Shape& shape, const Found& known,
                                   int jobs, std::size_t shard = 0, std::size_t shards = 1) {
  grilex::best::ProveOptions options;
  options.jobs = jobs;
  options.maxSteps = kSteps;
  const auto classes = grilex::best::TopClasses(shape, trie.LetterCount());
  for (std::size_t i = shard; i < classes.size(); i += shards) options.classes.push_back(i);
  return grilex::best::Prove(trie, shape, known, options, nullptr);
}

// The proof finds the best board that enumeration finds, from a known board
// of no points, whole and in shards, and keeps a known board that is best.
TEST(BestSearchTest, ProofAgreesWithEnumeration) {
  grilex::Random random(5);
  struct Case {
    int rows, cols, letters;
  };
  for (const Case& c : {Case{1, 2, 6}, Case{2, 2, 5}, Case{1, 3, 4}, Case{2, 3, 3}, Case{3, 3, 2},
                        Case{2, 2, 4}, Case{1, 4, 3}}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " round " +
                   std::to_string(round));
      const Shape shape(c.rows, c.cols);
      const WordTrie trie(randomWords(random, c.letters, 120, shape.cells), 2, shape.cells);
      const int best = enumeratedBest(trie, shape);
      // A known board that claims no points, so that the proof has to find the best by itself.
      const Found nothing{Letters(static_cast<std::size_t>(shape.cells), 0), 0, 0};
      // Runs with 1, 2, 3 and again 1 jobs, because the result must not depend on how the work is
      // shared out.
      const auto whole = proveAll(trie, shape, nothing, 1 + round % 3);
      EXPECT_TRUE(whole.left.empty());
      EXPECT_EQ(whole.best.points, best);
      Scorer scorer(trie, shape, kSteps);
      // Scores the returned board anew, so that a right number attached to a wrong board is
      // caught.
      EXPECT_EQ(scorer.Evaluate(whole.best.board).points, best);
      // A shard without the best board may report less; the highest of the three has to match.
      int sharded = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        const auto part = proveAll(trie, shape, nothing, 2, k, 3);
        EXPECT_TRUE(part.left.empty());
        sharded = std::max(sharded, part.best.points);
      }
      EXPECT_EQ(sharded, best);
      // Starting from a board that is already best, others with the same points must not replace
      // it.
      const auto again = proveAll(trie, shape, whole.best, 2);
      EXPECT_EQ(again.best.board, whole.best.board);
    }
  }
}

TEST(BestSearchTest, ProofStoppedEarlySaysWhatIsLeft) {
  const Shape shape(3, 3);
  grilex::Random random(9);
  // Twenty letters on nine cells make 20 to the 9th, 512 billion boards, before symmetry, far too
  // many for the 0.2 seconds allowed below.
  const WordTrie trie(randomWords(random, 20, 20000, 9), 3, 9);
  grilex::best::ProveOptions options;
  options.jobs = 2;
  options.seconds = 0.2;
  options.maxSteps = kSteps;
  const auto classes = grilex::best::TopClasses(shape, trie.LetterCount());
  for (std::size_t i = 0; i < classes.size(); ++i) options.classes.push_back(i);
  const Found nothing{Letters(9, 0), 0, 0};
  const auto result = grilex::best::Prove(trie, shape, nothing, options, nullptr);
  // An early stop must leave classes open, listed in ascending order, and the boards it counts as
  // excluded must be fewer than all.
  ASSERT_FALSE(result.left.empty());
  double all = 0;
  for (const auto& top : classes) all += top.size;
  EXPECT_LT(result.excluded, all);
  EXPECT_TRUE(std::is_sorted(result.left.begin(), result.left.end()));
}

// Callers give either a budget of `boards`, or 0 boards and a `stable` count that ends the run
// instead. The list of best boards is limited to 5.
grilex::best::LocalResult search(const WordTrie& trie, const Shape& shape, int jobs,
                                 std::uint64_t seed, std::uint64_t boards,
                                 std::uint64_t stable = 0) {
  grilex::best::LocalOptions options;
  options.jobs = jobs;
  options.seed = seed;
  options.boards = boards;
  options.untilStable = stable;
  options.top = 5;
  options.maxSteps = kSteps;
  return grilex::best::LocalSearch(trie, shape, options, nullptr);
}

TEST(BestSearchTest, LocalSearchIsReproducibleAndFindsTheBestOfSmallShapes) {
  grilex::Random random(13);
  const Shape shape(2, 3);
  const WordTrie trie(randomWords(random, 5, 300, 6), 2, 6);
  const auto first = search(trie, shape, 3, 42, 30000);
  // Same seed and same three jobs, so the timing of the threads must not show in the result.
  const auto second = search(trie, shape, 3, 42, 30000);
  ASSERT_EQ(first.best.size(), 5U);
  EXPECT_EQ(first.boardsTried, 30000U);
  for (std::size_t i = 0; i < first.best.size(); ++i) {
    EXPECT_EQ(first.best[i].board, second.best[i].board);
    EXPECT_EQ(first.best[i].points, second.best[i].points);
    if (i > 0) {
      // No entry may be better than the one before it, which means best first; equal entries are
      // allowed.
      EXPECT_FALSE(grilex::best::BetterFound(first.best[i], first.best[i - 1]));
    }
    // Boards are kept in their canonical form, so mirrored or turned copies of one board cannot
    // fill the list.
    EXPECT_EQ(first.best[i].board, grilex::best::Canonical(shape, first.best[i].board));
  }
  // The shape has 5 to the 6th, 15625 boards, so a budget of 30000 is ample and enumeration can
  // confirm the best.
  EXPECT_EQ(first.best[0].points, enumeratedBest(trie, shape));
  // Without a budget, the point at which the run ends must be reproducible too, hence the
  // comparison of `boardsTried`.
  const auto stable = search(trie, shape, 2, 42, 0, 2000);
  const auto stableAgain = search(trie, shape, 2, 42, 0, 2000);
  EXPECT_EQ(stable.boardsTried, stableAgain.boardsTried);
  EXPECT_EQ(stable.best[0].board, stableAgain.best[0].board);
}

// One letter and one cell: every move changes nothing, and the run still
// ends at its budget.
TEST(BestSearchTest, LocalSearchEndsWhenNoMoveChangesTheBoard) {
  const Shape shape(1, 1);
  const WordTrie trie({"a"}, 1, 1);
  const auto result = search(trie, shape, 1, 1, 1000);
  // Tries count even when the board stays the same; otherwise this run would not end.
  EXPECT_EQ(result.boardsTried, 1000U);
  EXPECT_EQ(search(trie, shape, 1, 1, 0, 500).best[0].words, 1);
}

// The first board needs a half turn and the second has its 1 moved to the last cell. A single row
// can only be reversed, so {2, 0, 1} becomes {1, 0, 2} and not the sorted {0, 1, 2}.
TEST(BestSearchTest, CanonicalIsTheLeastImage) {
  const Shape shape(2, 2);
  EXPECT_EQ(grilex::best::Canonical(shape, {3, 2, 1, 0}), (Letters{0, 1, 2, 3}));
  EXPECT_EQ(grilex::best::Canonical(shape, {1, 0, 0, 0}), (Letters{0, 0, 0, 1}));
  const Shape row(1, 3);
  EXPECT_EQ(grilex::best::Canonical(row, {2, 0, 1}), (Letters{1, 0, 2}));
}

// Seven words go in and six come out: sorted, with the repeated ab kept once. A default lexicon
// holds none.
TEST(BestSearchTest, LexiconWordsComeInSlotOrder) {
  const std::vector<std::string_view> words = {"zebra", "ab", "a", "abc", "b", "ab", "ba"};
  const auto lexicon = grilex::Lexicon::FromWords(words);
  EXPECT_EQ(lexicon.Words(), (std::vector<std::string>{"a", "ab", "abc", "b", "ba", "zebra"}));
  EXPECT_TRUE(grilex::Lexicon().Words().empty());
}

}  // namespace
