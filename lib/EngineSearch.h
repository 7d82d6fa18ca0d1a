// The search over a board, shared by the engine's two builds of it: one for
// any processor of the family, in Engine.cpp, and one for processors that
// count the bits of a word in one instruction, in EnginePopcount.cpp. Each
// build brings its own type for counting bits, so that the templates here are
// different entities in each and the linker never takes one for the other.
// Not installed; only the engine and its tests include this header.
#ifndef GRILEX_ENGINE_SEARCH_H_
#define GRILEX_ENGINE_SEARCH_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "EngineDetail.h"

namespace grilex::detail {

// Helpers that count no bits, so that either build's copy serves both.

inline std::size_t hashKey(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>(key * 0x9E3779B97F4A7C15ULL >> 32) & mask;
}

// Adds `key` to the open-addressed `table` of keys plus 1; false when it was
// already there.
inline bool insertKey(std::vector<std::uint64_t>& table, std::uint64_t key) {
  const std::size_t mask = table.size() - 1;
  const std::uint64_t stored = key + 1;
  for (std::size_t slot = hashKey(key, mask);; slot = (slot + 1) & mask) {
    if (table[slot] == stored) return false;
    if (table[slot] == 0) {
      table[slot] = stored;
      return true;
    }
  }
}

inline void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

// Bit k set when `letters[k]` shares a bit with `mask`, for k from 0 to 7.
inline unsigned continuingWaysPortable(const std::uint32_t* letters, std::uint32_t mask) {
  unsigned ways = 0;
  for (int k = 0; k < 8; ++k) ways |= ((letters[k] & mask) != 0 ? 1U : 0U) << k;
  return ways;
}

inline unsigned continuingWaysPortable(const std::uint64_t* letters, std::uint64_t mask) {
  unsigned ways = 0;
  for (int k = 0; k < 8; ++k) ways |= ((letters[k] & mask) != 0 ? 1U : 0U) << k;
  return ways;
}
inline unsigned continuingWays(const std::uint64_t* letters, std::uint64_t mask) {
  return continuingWaysPortable(letters, mask);
}

// As continuingWaysPortable, in a few vector instructions where there are
// some.
inline unsigned continuingWays(const std::uint32_t* letters, std::uint32_t mask) {
#if defined(__SSE2__)
  const __m128i both = _mm_set1_epi32(static_cast<int>(mask));
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_cmpeq_epi32(
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters)), both), zero);
  const __m128i high = _mm_cmpeq_epi32(
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + 4)), both), zero);
  const __m128i words = _mm_packs_epi32(low, high);
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(words, words))) & 0xFFU;
#else
  return continuingWaysPortable(letters, mask);
#endif
}

// The engine's packed copy of the trie, one node a number, of narrow or
// wide nodes; `Bits::Count` counts the set bits of a mask.
template <class Bits, class Packed>
struct PackedTrie {
  using Ref = std::uint32_t;
  using Mask = decltype(ChildBits(Packed{}));
  using Tables = BoardTables<Mask>;
  static constexpr bool kWide = sizeof(Mask) > sizeof(std::uint32_t);
  static constexpr bool kNumbered = true;

  const Packed* nodes;

  static Ref Root() { return 0; }
  bool IsWord(Ref node) const { return EndsWord(nodes[node]); }
  bool MayContinue(Ref node, Mask letters) const { return (nodes[node].mask & letters) != 0; }
  static std::uint64_t Key(Ref node) { return node; }
  bool Step(Ref& node, int slot) const {
    const Packed here = nodes[node];
    const Mask bit = Mask{1} << slot;
    if ((here.mask & bit) == 0) return false;
    node = here.first + Bits::Count(here.mask & (bit - 1));
    return true;
  }
  // As DirectTrie::Expand, and asks for the nodes of the neighbours worth a
  // visit to be fetched, so that their cache misses overlap rather than
  // coming one visit at a time.
  unsigned Expand(Ref node, const Tables& board, int cell, std::uint64_t used, Ref* kids) const {
    const Packed here = nodes[node];
    const std::uint8_t* next = board.neighbours[cell];
    unsigned viable = 0;
    // All eight, padding included: a loop of fixed length has no exit to
    // mispredict.
    for (int k = 0; k < 8; ++k) {
      const int neighbour = next[k];
      const auto free = static_cast<unsigned>(((used >> neighbour) & 1U) ^ 1U);
      const unsigned fits = (here.mask & board.letterBit[neighbour]) != 0 ? 1U : 0U;
      viable |= (free & fits) << k;
    }
    for (unsigned left = viable; left != 0; left &= left - 1) {
      const int k = LowestBit(left);
      const int neighbour = next[k];
      const Ref kid = board.firstLetter[neighbour] < 0
                          ? node
                          : here.first + Bits::Count(here.mask & (board.letterBit[neighbour] - 1));
      kids[k] = kid;
      prefetch(nodes + kid);
    }
    return viable;
  }
  // As Expand, for a board whose cells all hold one letter, and pickier: it
  // tests the letters of all eight neighbours in one step, then looks at the
  // child node of each that fits, and keeps the neighbour only when that node
  // ends a word long enough to count or goes on with a letter next to it, so
  // that a visit that would end at once is never made. `wordBit` is kWordBit
  // when a word one letter longer counts, else 0. Sets bit k of `onward`
  // when the node of neighbour k goes on with a letter next to it.
  unsigned ExpandByLetter(Ref node, const Tables& board, int cell, std::uint64_t used,
                          std::uint32_t wordBit, Ref* kids, unsigned& onward) const {
    const Packed here = nodes[node];
    const Mask* letters = board.wayLetters[cell];
    const std::uint8_t* next = board.neighbours[cell];
    unsigned viable = 0;
    unsigned goesOn = 0;
    for (unsigned left = continuingWays(letters, here.mask); left != 0; left &= left - 1) {
      const int k = LowestBit(left);
      const Ref kid = here.first + Bits::Count(here.mask & (letters[k] - 1));
      kids[k] = kid;
      const int neighbour = next[k];
      // Worked out without a branch: either test comes out true or false
      // at random.
      const auto free = static_cast<unsigned>(((used >> neighbour) & 1U) ^ 1U);
      const Mask kidMask = nodes[kid].mask;
      const unsigned goes = (kidMask & board.neighbourLetters[neighbour]) != 0 ? 1U : 0U;
      unsigned alive = 0;
      if constexpr (kWide) {
        alive = goes | (wordBit != 0 ? nodes[kid].word : 0U);
      } else {
        alive = (kidMask & (wordBit | board.neighbourLetters[neighbour])) != 0 ? 1U : 0U;
      }
      viable |= (free & alive) << k;
      goesOn |= goes << k;
    }
    onward = goesOn;
    return viable;
  }
};

// One search over one board; `kSingle` when every cell holds one letter. The
// recursion passes only the cell, the trie node after its first letter, the
// length of the string so far, the depth and the cells on the path; the rest
// lives here and in the solution's buffers. The walk keeps
// only the cells of its path, as ints, and spells a word from them when it
// finds one: stores of chars could alias anything and would make the compiler
// reload every field after each letter.
template <class View, bool kSingle>
struct Walk {
  using Ref = typename View::Ref;

  const View trie;
  const typename View::Tables& board;
  SolutionState& out;
  std::size_t minLength;
  // Steps left. Once none are, every visit returns before it looks further,
  // so the walk unwinds within eight calls for each cell on the path.
  std::uint64_t stepsLeft;
  bool stopped = false;
  int path[MAX_CELLS] = {};

  void Start(std::uint64_t maxSteps) {
    for (int cell = 0; cell < board.cellCount; ++cell) {
      Ref node = trie.Root();
      if (StartsAt(cell, node)) Enter(cell, node, 0, 0, 0);
    }
    out.steps = maxSteps - stepsLeft;
    out.stopped = stopped;
  }

  // True when a path may start at `cell`: it is not blocked and its first
  // letter, if it has one, begins a word; `node` is then the trie after it.
  bool StartsAt(int cell, Ref& node) const {
    if (((board.blocked >> cell) & 1U) != 0) return false;
    const int first = board.firstLetter[cell];
    return first != kDeadCell && (first < 0 || trie.Step(node, first));
  }

  // Visits `cell` after the cells of `used`, with the trie at `node`.
  void Enter(int cell, Ref node, std::size_t length, int depth, std::uint64_t used) {
    if (!kSingle && board.manyLetters[cell]) {
      const std::string& slots = board.slots[cell];
      for (std::size_t i = 1; i < slots.size(); ++i) {
        if (!trie.Step(node, static_cast<unsigned char>(slots[i]))) return;
      }
      length += slots.size();
    } else if (kSingle || board.firstLetter[cell] >= 0) {
      ++length;
    }
    path[depth] = cell;
    if (trie.IsWord(node) && length >= minLength) record(View::Key(node), length, depth + 1);
    // Most visits end here: no neighbour's first letter continues the trie.
    if (!trie.MayContinue(node, board.neighbourLetters[cell])) return;
    // Counted here rather than on entry, past the visits that end at once:
    // the hot path then pays nothing for the budget.
    if (stepsLeft == 0) {
      stopped = true;
      return;
    }
    --stepsLeft;

    used |= std::uint64_t{1} << cell;
    Ref kids[8];
    unsigned viable = 0;
    // Bit k set for a neighbour whose node goes on with a letter next to it;
    // told apart only on boards of one letter a cell.
    unsigned onward = ~0U;
    if constexpr (kSingle) {
      const std::uint32_t wordBit = length + 1 >= minLength ? kWordBit : 0;
      viable = trie.ExpandByLetter(node, board, cell, used, wordBit, kids, onward);
    } else {
      viable = trie.Expand(node, board, cell, used, kids);
    }
    const std::uint8_t* next = board.neighbours[cell];
    while (viable != 0) {
      const int k = LowestBit(viable);
      viable &= viable - 1;
      if (((onward >> k) & 1U) != 0) {
        Enter(next[k], kids[k], length, depth + 1, used);
      } else {
        // There for its word alone: recorded here without a visit of its
        // own.
        path[depth + 1] = next[k];
        record(View::Key(kids[k]), length + 1, depth + 2);
      }
    }
  }

  void record(std::uint64_t key, std::size_t length, int pathLength) {
    if constexpr (View::kNumbered) {
      if (((out.seenNodes[key >> 6] >> (key & 63)) & 1U) != 0) return;
    } else {
      if (2 * (out.entries.size() + 1) > out.seen.size()) grow();
      if (!insertKey(out.seen, key)) return;
    }
    const Alphabet& alphabet = *board.alphabet;
    const auto steps = static_cast<std::size_t>(pathLength);
    makeRoom(out.text, out.textUsed + sizeof alphabet.text[0] * length);
    makeRoom(out.paths, out.pathsUsed + steps);
    char* const start = &out.text[out.textUsed];
    char* word = start;
    std::uint8_t* cells = &out.paths[out.pathsUsed];
    for (std::size_t step = 0; step < steps; ++step)
      cells[step] = static_cast<std::uint8_t>(path[step]);
    // Letters of one byte each, the common case, one store a letter.
    if (alphabet.oneByte) {
      for (std::size_t step = 0; step < steps; ++step) {
        const int cell = path[step];
        if (!kSingle && board.manyLetters[cell]) {
          for (const char slot : board.slots[cell]) {
            *word++ = alphabet.text[static_cast<unsigned char>(slot)][0];
          }
        } else if (kSingle || board.firstLetter[cell] >= 0) {
          *word++ = alphabet.text[board.firstLetter[cell]][0];
        }
      }
    } else {
      word = spellLetters(word, steps);
    }
    Commit(key, static_cast<std::size_t>(word - start), steps, length);
  }

  // Adds the word of trie node `key`, whose `bytes` of text and `steps`
  // cells of path have been written past the used ones, of `length`
  // letters.
  void Commit(std::uint64_t key, std::size_t bytes, std::size_t steps, std::size_t length) {
    // Filled in place: an entry built apart and then copied would be read
    // back whole just after its fields were stored one by one, which waits
    // for the stores.
    Entry& entry = out.entries.emplace_back();
    entry.node = key;
    entry.wordOffset = static_cast<std::uint32_t>(out.textUsed);
    entry.wordLength = static_cast<std::uint32_t>(bytes);
    entry.pathOffset = static_cast<std::uint32_t>(out.pathsUsed);
    entry.pathLength = static_cast<std::uint8_t>(steps);
    // Marked once the entry is in, so that Reset finds every bit set.
    if constexpr (View::kNumbered) out.seenNodes[key >> 6] |= std::uint64_t{1} << (key & 63);
    out.textUsed += bytes;
    out.pathsUsed += steps;
    out.totalPoints += PointsFor(length);
  }

  // Writes the letters of the first `steps` cells of the path from `word` on,
  // for an alphabet with letters of several bytes; returns where they end.
  // Apart from record, which the search over the letters a to z inlines.
#if defined(__GNUC__)
  __attribute__((noinline))
#endif
  char*
  spellLetters(char* word, std::size_t steps) const {
    const Alphabet& alphabet = *board.alphabet;
    const auto spell = [&](int slot) {
      word = std::copy(alphabet.text[slot], alphabet.text[slot] + alphabet.bytes[slot], word);
    };
    for (std::size_t step = 0; step < steps; ++step) {
      const int cell = path[step];
      if (!kSingle && board.manyLetters[cell]) {
        for (const char slot : board.slots[cell]) spell(static_cast<unsigned char>(slot));
      } else if (kSingle || board.firstLetter[cell] >= 0) {
        spell(board.firstLetter[cell]);
      }
    }
    return word;
  }

  // The buffers only grow, so that each word found is a plain copy.
  template <class Buffer>
  static void makeRoom(Buffer& buffer, std::size_t size) {
    if (buffer.size() < size) buffer.resize(std::max(size, 2 * buffer.size()));
  }

  void grow() {
    out.seen.assign(out.seen.size() * 2, 0);
    for (const Entry& entry : out.entries) insertKey(out.seen, entry.node);
  }
};

// Readies `out` to mark the words it finds by the numbers of their nodes in
// a packed trie of `nodeCount` nodes. Reset has cleared the bits of the last
// search's words, so that a larger trie only needs more of them.
inline void ReadySeenNodes(SolutionState& out, std::size_t nodeCount) {
  const std::size_t words = (nodeCount + 63) / 64;
  if (out.seenNodes.size() < words) out.seenNodes.resize(words, 0);
  out.numberedEntries = true;
}

template <class Bits, class Packed>
void solveWith(const Packed* nodes, std::size_t nodeCount,
               const BoardTables<decltype(ChildBits(Packed{}))>& board, int minLength,
               SolutionState& out, std::uint64_t maxSteps) {
  const auto length = static_cast<std::size_t>(minLength);
  ReadySeenNodes(out, nodeCount);
  const PackedTrie<Bits, Packed> trie{nodes};
  if (board.singleLetters) {
    Walk<PackedTrie<Bits, Packed>, true>{trie, board, out, length, maxSteps}.Start(maxSteps);
  } else {
    Walk<PackedTrie<Bits, Packed>, false>{trie, board, out, length, maxSteps}.Start(maxSteps);
  }
}

// The search over the packed trie, counting bits with `Bits::Count`, of the
// board whose tables are in `out.board`, or in `out.wideBoard` for a wide
// trie.
template <class Bits>
void SolvePacked(const EngineState& state, int minLength, SolutionState& out,
                 std::uint64_t maxSteps) {
  if (state.wideNodes != nullptr) {
    solveWith<Bits>(state.wideNodes, state.lexicon->nodeCount, out.wideBoard, minLength, out,
                    maxSteps);
  } else {
    solveWith<Bits>(state.nodes, state.lexicon->nodeCount, out.board, minLength, out, maxSteps);
  }
}

}  // namespace grilex::detail

#endif  // GRILEX_ENGINE_SEARCH_H_
