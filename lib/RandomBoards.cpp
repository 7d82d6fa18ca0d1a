#include "grilex/RandomBoards.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace grilex {

namespace {

std::uint64_t splitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(std::uint64_t seed) {
  for (std::uint64_t& word : state) word = splitMix64(seed);
}

std::uint64_t Random::Next() {
  const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
  const std::uint64_t t = state[1] << 17;
  state[2] ^= state[0];
  state[3] ^= state[1];
  state[1] ^= state[2];
  state[0] ^= state[3];
  state[2] ^= t;
  state[3] = rotl(state[3], 45);
  return result;
}

std::uint64_t Random::Below(std::uint64_t bound) {
  // Values under 2^64 mod bound would make the low remainders more likely;
  // drawing again past them keeps every remainder equally likely.
  const std::uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    const std::uint64_t value = Next();
    if (value >= threshold) return value % bound;
  }
}

LetterWeights LetterCounts(const Dictionary& dictionary) {
  // Each word below a node passes through the letter that leads to it, so a
  // letter's count is the sum, over the nodes it leads to, of the words at
  // and below them. An explicit stack keeps very long words off the call
  // stack.
  struct Frame {
    const Dictionary::Node* node;
    int letter;  // the letter that led here, -1 at the root
    int nextChild;
    std::uint64_t words;
  };
  LetterWeights counts{};
  std::vector<Frame> stack;
  stack.push_back({dictionary.Root(), -1, 0, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.nextChild < NUM_CHARS) {
      const int letter = top.nextChild++;
      const Dictionary::Node* child = top.node->children[letter];
      if (child != nullptr) stack.push_back({child, letter, 0, 0});
      continue;
    }
    const Frame done = top;
    stack.pop_back();
    const std::uint64_t words = done.words + (done.node->isWord ? 1 : 0);
    if (done.letter >= 0) counts[static_cast<std::size_t>(done.letter)] += words;
    if (!stack.empty()) stack.back().words += words;
  }
  return counts;
}

LetterDraw::LetterDraw(const LetterWeights& weights) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (weights[i] > std::numeric_limits<std::uint64_t>::max() - sum) {
      throw std::invalid_argument("the letter weights add up to more than 64 bits hold");
    }
    sum += weights[i];
    cumulative[i] = sum;
  }
  if (sum == 0) throw std::invalid_argument("no letter has a weight above 0");
}

LetterDraw LetterDraw::Uniform() {
  LetterWeights ones;
  ones.fill(1);
  return LetterDraw(ones);
}

char LetterDraw::Draw(Random& random) const {
  const std::uint64_t point = random.Below(cumulative.back());
  const auto* const slot = std::upper_bound(cumulative.begin(), cumulative.end(), point);
  return static_cast<char>('a' + (slot - cumulative.begin()));
}

std::vector<std::string> LetterDraw::DrawCells(Random& random, int count) const {
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) cells.emplace_back(1, Draw(random));
  return cells;
}

}  // namespace grilex
