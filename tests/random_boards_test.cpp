/*
 * Checks the seeded generator, the letter counts taken from a dictionary and the weighted letter
 * draw. The draw takes its numbers from the generator, so the first tests pin that output and its
 * range. The count tests compare whole tables, so a stray count at another letter fails too. Seeds
 * are fixed throughout, so a result repeats from run to run.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "grilex/RandomBoards.h"

namespace grilex {
namespace {

TEST(RandomTest, FirstNumbersOfASeedNeverChange) {
  // Boards given out with a seed must come back the same in later versions
  // and on other machines, so the generator's output is pinned here.
  Random random(0);
  const std::vector<std::uint64_t> expected = {0x99EC5F36CB75F2B4ULL, 0xBF6E1F784956452AULL,
                                               0x1A5F849D4933E6E0ULL, 0x6AA594F1262D2D2CULL,
                                               0xBBA5AD4A1F842E59ULL};
  for (const std::uint64_t value : expected) EXPECT_EQ(random.Next(), value);
}

TEST(RandomTest, ASeedRepeatsAndSeedsDiffer) {
  Random first(12345);
  Random again(12345);
  Random other(12346);
  int differences = 0;
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t value = first.Next();
    EXPECT_EQ(again.Next(), value);
    if (other.Next() != value) ++differences;
  }
  EXPECT_EQ(differences, 100);
}

TEST(RandomTest, BelowStaysInRangeAndCoversIt) {
  // At bound 1 the only legal value is 0; 2^63 + 1 needs all 64 bits and would not fit signed
  // arithmetic.
  for (const std::uint64_t bound : {1ULL, 2ULL, 3ULL, 26ULL, 1000ULL, (1ULL << 63) + 1}) {
    Random random(bound);
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 2000; ++i) {
      const std::uint64_t value = random.Below(bound);
      ASSERT_LT(value, bound) << "bound " << bound;
      seen.insert(value);
    }
    // With 2000 draws, missing one of 26 values is practically impossible, but a bound of 1000
    // would leave about 135 values unseen.
    if (bound <= 26) {
      EXPECT_EQ(seen.size(), bound) << "bound " << bound;
    }
  }
}

TEST(LetterCountsTest, CountsEachDistinctWordOnce) {
  Dictionary dictionary;
  // The second "ab" adds nothing, yet both letters of "zz" count. The 3 for b comes from "ab",
  // "abc" and "b".
  for (const char* word : {"ab", "abc", "b", "ab", "zz"}) dictionary.AddWord(word);
  LetterWeights expected{};
  expected['a' - 'a'] = 2;
  expected['b' - 'a'] = 3;
  expected['c' - 'a'] = 1;
  expected['z' - 'a'] = 2;
  EXPECT_EQ(LetterCounts(dictionary), expected);
}

TEST(LetterCountsTest, IgnoresPathsLeftByFailedWordsAndHandlesLongWords) {
  Dictionary dictionary;
  EXPECT_THROW(dictionary.AddWord("xy1"), DictionaryError);
  // A walk that recursed once per letter would go 200000 calls deep here.
  const std::string longWord(200000, 'q');
  dictionary.AddWord(longWord);
  LetterWeights expected{};
  expected['q' - 'a'] = longWord.size();
  EXPECT_EQ(LetterCounts(dictionary), expected);
  EXPECT_EQ(LetterCounts(Dictionary()), LetterWeights{});
}

TEST(LetterDrawTest, FollowsTheWeights) {
  LetterWeights weights{};
  weights['e' - 'a'] = 3;
  weights['t' - 'a'] = 1;
  const LetterDraw draw(weights);
  Random random(7);
  std::map<char, int> counts;
  const int total = 40000;
  for (int i = 0; i < total; ++i) ++counts[draw.Draw(random)];
  ASSERT_EQ(counts.size(), 2U);
  // Weights 3 and 1 give about 30000 and 10000 draws; the slack of 800 is some nine standard
  // deviations.
  EXPECT_NEAR(counts['e'], total * 0.75, total * 0.02);
  EXPECT_NEAR(counts['t'], total * 0.25, total * 0.02);
}

TEST(LetterDrawTest, UniformDrawsEveryLetterAsOneCell) {
  Random random(3);
  const std::vector<std::string> cells = LetterDraw::Uniform().DrawCells(random, 2000);
  ASSERT_EQ(cells.size(), 2000U);
  std::set<std::string> seen(cells.begin(), cells.end());
  EXPECT_EQ(seen.size(), 26U);
  EXPECT_EQ(*seen.begin(), "a");
  EXPECT_EQ(*seen.rbegin(), "z");
}

TEST(LetterDrawTest, RejectsWeightsThatCannotBeDrawn) {
  EXPECT_THROW(LetterDraw(LetterWeights{}), std::invalid_argument);
  LetterWeights huge{};
  // The largest 64-bit weight plus 1 wraps to 0, so the sum itself cannot be held.
  huge[0] = ~0ULL;
  huge[1] = 1;
  EXPECT_THROW(LetterDraw{huge}, std::invalid_argument);
}

}  // namespace
}  // namespace grilex
