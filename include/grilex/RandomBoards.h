// Random boards: a small pseudo-random generator of fixed algorithm, so that a
// seed gives the same boards on every platform and standard library, and
// letters drawn with given weights, such as those of a dictionary's words.
//
// Tested by tests/random_boards_test.cpp.
#ifndef GRILEX_RANDOM_BOARDS_H_
#define GRILEX_RANDOM_BOARDS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "grilex/Dictionary.h"

namespace grilex {

// xoshiro256** with its state filled by splitmix64 from one 64-bit seed.
class Random {
 public:
  explicit Random(std::uint64_t seed);

  // The next 64 random bits.
  std::uint64_t Next();
  // A number from 0 to bound - 1, every one equally likely; bound >= 1.
  std::uint64_t Below(std::uint64_t bound);

 private:
  std::uint64_t state[4];
};

// Weights of the letters 'a' to 'z', slot i for 'a' + i.
using LetterWeights = std::array<std::uint64_t, NUM_CHARS>;

// How often each letter occurs in the words of `dictionary`, each distinct
// word counted once. All zero for an empty dictionary.
LetterWeights LetterCounts(const Dictionary& dictionary);

// Draws letters with chances proportional to their weights.
class LetterDraw {
 public:
  // Throws std::invalid_argument when every weight is 0 or their sum does not
  // fit in 64 bits.
  explicit LetterDraw(const LetterWeights& weights);
  // Every letter equally likely.
  static LetterDraw Uniform();

  char Draw(Random& random) const;
  // `count` letters, each one cell.
  std::vector<std::string> DrawCells(Random& random, int count) const;

 private:
  // cumulative[i]: the sum of the weights of 'a' to 'a' + i.
  LetterWeights cumulative;
};

}  // namespace grilex

#endif  // GRILEX_RANDOM_BOARDS_H_
