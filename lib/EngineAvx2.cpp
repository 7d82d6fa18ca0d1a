// The packed search of a board of one letter a cell, built for processors
// with 256-bit vectors (AVX2): the build turns them on for this file alone,
// and the engine calls in only after asking the processor for them.
//
// The recursive search spends much of its time on branches that follow the
// letters, whose outcome cannot be foreseen: which neighbours fit, how many
// of them to visit, whether a cell ends a word. This one decides none of
// that by branching. Each walk keeps a stack of its own; a cell taken off it
// tests all eight neighbours at once, in vector lanes, and puts back the
// ones worth a visit, packed together, the first on top; every cell notes
// its path, and only a word's note is kept. With no branch to run ahead on,
// each walk waits on its own loads, so that several walks, from different
// start cells, take turns. Their words are handed over start cell by start
// cell at the end, so that each word keeps the first path the recursion
// would meet.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "EngineDetail.h"
#include "EngineSearch.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace grilex::detail {

#if defined(__AVX2__)

namespace {

struct HardwareBits {
  static std::uint32_t Count(std::uint32_t bits) {
    return static_cast<std::uint32_t>(__builtin_popcount(bits));
  }
  static std::uint32_t Count(std::uint64_t bits) {
    return static_cast<std::uint32_t>(__builtin_popcountll(bits));
  }
};

template <class Packed>
using View = PackedTrie<HardwareBits, Packed>;

// For each set of lanes, the lanes in it from the highest down, so that a
// shuffle by them packs those lanes together with the lowest last.
struct LaneOrder {
  std::uint8_t lanes[256][8] = {};

  constexpr LaneOrder() {
    for (int set = 0; set < 256; ++set) {
      int at = 0;
      for (int lane = 7; lane >= 0; --lane) {
        if (((set >> lane) & 1) != 0) lanes[set][at++] = static_cast<std::uint8_t>(lane);
      }
    }
  }
};

constexpr LaneOrder kLaneOrder;

// The set bits of each byte of `bits`.
__m256i countByteBits(__m256i bits) {
  const __m256i nibbleBits = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1,
                                              1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0F);
  return _mm256_add_epi8(
      _mm256_shuffle_epi8(nibbleBits, _mm256_and_si256(bits, low)),
      _mm256_shuffle_epi8(nibbleBits, _mm256_and_si256(_mm256_srli_epi32(bits, 4), low)));
}

// The set bits of each 32-bit lane of `bits`.
__m256i countLaneBits(__m256i bits) {
  return _mm256_madd_epi16(_mm256_maddubs_epi16(countByteBits(bits), _mm256_set1_epi8(1)),
                           _mm256_set1_epi16(1));
}

// The eight neighbours of a cell as a node's children: the child node of
// each neighbour whose letter fits, in 32-bit lanes, and bit k set for
// neighbour k when its letter fits and its node ends a word long enough
// (when `wordCounts`) or goes on with a letter of that neighbour's
// neighbours, whether or not the neighbour is on the path. Only the lanes
// whose letter fits read their child, which for the others could lie past
// the last node.
struct Lanes {
  __m256i kids;
  unsigned alive;
};

Lanes lanesOf(const PackedNode* nodes, const PackedNode& here, std::uint32_t children,
              const std::uint32_t* letters, const std::uint32_t* onward, bool wordCounts) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(children));
  const __m256i letter = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(letters));
  const __m256i fits = _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(mask, letter), zero),
                                        _mm256_set1_epi32(-1));
  const __m256i rank =
      countLaneBits(_mm256_and_si256(mask, _mm256_sub_epi32(letter, _mm256_set1_epi32(1))));
  const __m256i kids = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(here.first)), rank);
  const __m256i kidMasks =
      _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(nodes), kids, fits, 8);
  const auto wordBit = static_cast<int>(wordCounts ? kWordBit : 0U);
  const __m256i onwardOrWord = _mm256_or_si256(
      _mm256_load_si256(reinterpret_cast<const __m256i*>(onward)), _mm256_set1_epi32(wordBit));
  // A lane that does not fit read no mask, so that it is dead too.
  const __m256i dead = _mm256_cmpeq_epi32(_mm256_and_si256(kidMasks, onwardOrWord), zero);
  return {kids, ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(dead))) & 0xFFU};
}

// The same for a wide node, in 64-bit lanes four at a time.
Lanes lanesOf(const WideNode* nodes, const WideNode& here, std::uint64_t children,
              const std::uint64_t* letters, const std::uint64_t* onward, bool wordCounts) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i mask = _mm256_set1_epi64x(static_cast<long long>(children));
  const __m256i first = _mm256_set1_epi64x(here.first);
  const auto* const masks = reinterpret_cast<const long long*>(nodes);
  // Each node's word flag, 12 bytes in.
  const auto* const ends = reinterpret_cast<const int*>(nodes) + 3;
  __m256i kids[2];
  unsigned alive = 0;
  for (std::ptrdiff_t half = 0; half < 2; ++half) {
    const __m256i letter = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(letters + 4 * half));
    const __m256i fits = _mm256_xor_si256(_mm256_cmpeq_epi64(_mm256_and_si256(mask, letter), zero),
                                          _mm256_set1_epi64x(-1));
    const __m256i below = _mm256_and_si256(mask, _mm256_sub_epi64(letter, _mm256_set1_epi64x(1)));
    kids[half] = _mm256_add_epi64(first, _mm256_sad_epu8(countByteBits(below), zero));
    // Nodes are 16 bytes: the mask is 8-byte word 2 × kid, the flag 4-byte
    // word 4 × kid past `ends`.
    const __m256i kidMasks =
        _mm256_mask_i64gather_epi64(zero, masks, _mm256_slli_epi64(kids[half], 1), fits, 8);
    const __m128i fitsHalf = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(fits, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i kidEnds = _mm256_mask_i64gather_epi32(
        _mm_setzero_si128(), ends, _mm256_slli_epi64(kids[half], 2), fitsHalf, 4);
    const __m256i stops = _mm256_cmpeq_epi64(
        _mm256_and_si256(kidMasks,
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(onward + 4 * half))),
        zero);
    const unsigned goesOn =
        ~static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(stops))) & 0xFU;
    const unsigned ending = ~static_cast<unsigned>(_mm_movemask_ps(
                                _mm_castsi128_ps(_mm_cmpeq_epi32(kidEnds, _mm_setzero_si128())))) &
                            0xFU;
    alive |= (goesOn | (wordCounts ? ending : 0U)) << (4 * half);
  }
  // The kid numbers fit in 32 bits: the low half of each 64-bit lane.
  const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  return {_mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(kids[0], low),
                                    _mm256_permutevar8x32_epi32(kids[1], low), 0x20),
          alive};
}

// The walks that take turns: enough to keep the processor busy while each
// waits on its loads; more gained nothing.
constexpr int kWalks = 4;

// Past this many steps, or this many bytes of notes for one walk, a board is
// left to the recursion, so that the notes stay small.
constexpr std::uint64_t kMostSteps = 4096;
constexpr std::size_t kMostNotes = std::size_t{64} * 1024;

// One walk, from one start cell at a time.
struct Walker {
  // A cell to visit: its trie node, the cell and its depth on the path, in
  // three stacks side by side. Each level of the path leaves at most seven
  // cells waiting, and a push writes eight lanes whatever it keeps.
  static constexpr int kRoom = 9 * MAX_CELLS + 8;
  alignas(32) std::uint32_t kids[kRoom];
  std::uint8_t cells[kRoom];
  std::uint8_t depths[kRoom];
  int top = 0;
  // The start cell being walked from, as an index into the starts; -1 when
  // none are left.
  int start = -1;
  // The cells of the path above each depth.
  std::uint64_t usedAbove[MAX_CELLS + 1];
  // The cells of the path, and room for a copy of 16 whatever its length.
  std::uint8_t path[MAX_CELLS + 16];

  // The words met: each one's node, and where its note lies in `notes`:
  // its path's length, then the cells.
  std::vector<std::uint64_t> words;
  std::vector<std::uint8_t> notes;
  std::size_t wordCount = 0;
  std::size_t notesUsed = 0;

  void Clear() {
    wordCount = 0;
    notesUsed = 0;
    MakeRoom();
  }
  // Room for one more word and note of any length, written in full; each
  // note takes 2 bytes at least, so that words has room when notes has.
  bool Roomy() const { return notesUsed + 1 + std::size_t{2} * MAX_CELLS <= notes.size(); }
  // False when the notes would pass kMostNotes.
  bool MakeRoom() {
    if (Roomy()) return true;
    if (notes.size() >= kMostNotes) return false;
    notes.resize(std::min(kMostNotes, std::max<std::size_t>(8192, 2 * notes.size())));
    words.resize(notes.size() / 2 + 1);
    return Roomy();
  }
};

// The search of `walk.board` by kWalks walkers taking turns; false, having
// recorded nothing, when it would take more than `walk.stepsLeft` steps or
// its notes more than kMostNotes bytes a walk.
template <class Packed>
bool searchByTurns(Walk<View<Packed>, true>& walk, Walker* walkers) {
  using Trie = View<Packed>;
  using Mask = typename Trie::Mask;
  const auto& board = walk.board;
  const Packed* const nodes = walk.trie.nodes;
  int starts[MAX_CELLS];
  typename Trie::Ref startNodes[MAX_CELLS];
  int startCount = 0;
  for (int cell = 0; cell < board.cellCount; ++cell) {
    typename Trie::Ref node = Trie::Root();
    if (!walk.StartsAt(cell, node)) continue;
    starts[startCount] = cell;
    startNodes[startCount++] = node;
  }
  // Which walker walked from each start, and where its words lie.
  int startWalker[MAX_CELLS];
  std::size_t startBegin[MAX_CELLS];
  std::size_t startEnd[MAX_CELLS];
  int nextStart = 0;
  const auto takeStart = [&](int w) {
    Walker& walker = walkers[w];
    if (walker.start >= 0) startEnd[walker.start] = walker.wordCount;
    if (nextStart == startCount) {
      walker.start = -1;
      return false;
    }
    const int s = nextStart++;
    walker.start = s;
    startWalker[s] = w;
    startBegin[s] = walker.wordCount;
    walker.kids[0] = startNodes[s];
    walker.cells[0] = static_cast<std::uint8_t>(starts[s]);
    walker.depths[0] = 0;
    walker.top = 1;
    walker.usedAbove[0] = 0;
    return true;
  };
  for (int w = 0; w < kWalks; ++w) {
    // A search that gave up left its walkers as they were.
    walkers[w].start = -1;
    walkers[w].top = 0;
    walkers[w].Clear();
    takeStart(w);
  }

  // The letters each neighbour's neighbours hold, neighbour by neighbour.
  alignas(32) Mask onwardLetters[MAX_CELLS][8];
  for (int cell = 0; cell < board.cellCount; ++cell) {
    for (int k = 0; k < 8; ++k)
      onwardLetters[cell][k] = board.neighbourLetters[board.neighbours[cell][k]];
  }
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i thirtyTwo = _mm256_set1_epi32(32);
  const auto minLength = static_cast<unsigned>(walk.minLength);
  std::uint64_t stepsLeft = walk.stepsLeft;
  bool over = false;

  const auto visitNext = [&](Walker& walker) {
    if (!walker.Roomy() && !walker.MakeRoom()) {
      over = true;
      return;
    }
    const int top = --walker.top;
    const std::uint32_t node = walker.kids[top];
    const int cell = walker.cells[top];
    const int depth = walker.depths[top];
    const Packed here = nodes[node];
    const auto length = static_cast<unsigned>(depth) + 1;
    const unsigned word =
        static_cast<unsigned>(EndsWord(here)) & static_cast<unsigned>(length >= minLength);
    std::uint8_t* const note = walker.notes.data() + walker.notesUsed;
    note[0] = static_cast<std::uint8_t>(length);
    // The path is read before this cell is written into it, since a read
    // that takes in a store just made waits for the store to land.
    std::memcpy(note + 1, walker.path, 16);
    note[1 + depth] = static_cast<std::uint8_t>(cell);
    walker.path[depth] = static_cast<std::uint8_t>(cell);
    if (length > 16) std::memcpy(note + 17, walker.path + 16, length - 16);
    walker.words[walker.wordCount] = node | std::uint64_t{walker.notesUsed} << 32;
    walker.wordCount += word;
    walker.notesUsed += std::size_t{word} * (length + 1);

    const std::uint64_t used = walker.usedAbove[depth] | std::uint64_t{1} << cell;
    walker.usedAbove[depth + 1] = used;
    const Mask children = ChildBits(here);
    // A step, as the recursion counts them: a cell some neighbour's letter
    // goes on from.
    const auto goes = static_cast<unsigned>((children & board.neighbourLetters[cell]) != 0);
    const auto can = static_cast<unsigned>(stepsLeft != 0);
    over = over || goes > can;
    stepsLeft -= goes & can;
    const Lanes lanes = lanesOf(nodes, here, children, board.wayLetters[cell], onwardLetters[cell],
                                length + 1 >= minLength);
    const __m128i nextBytes =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(board.neighbours[cell]));
    const __m256i next = _mm256_cvtepu8_epi32(nextBytes);
    // Each lane's bit of the path: shifts of 32 or more give 0, so that one
    // of the two halves' shifts finds it.
    const __m256i onPath = _mm256_and_si256(
        _mm256_or_si256(
            _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(used))),
                              next),
            _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(used >> 32)),
                              _mm256_sub_epi32(next, thirtyTwo))),
        one);
    const auto taken = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(onPath, one))));
    // A cell that does not go on, or goes on past the budget, puts back none.
    const unsigned keep = lanes.alive & ~taken & (0U - (goes & can)) & 0xFFU;

    const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLaneOrder.lanes[keep]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(walker.kids + top),
                        _mm256_permutevar8x32_epi32(lanes.kids, _mm256_cvtepu8_epi32(order)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(walker.cells + top),
                     _mm_shuffle_epi8(nextBytes, order));
    const std::uint64_t below = static_cast<std::uint64_t>(depth + 1) * 0x0101010101010101ULL;
    std::memcpy(walker.depths + top, &below, sizeof below);
    walker.top = top + __builtin_popcount(keep);
  };

  for (bool busy = true; busy;) {
    busy = false;
    for (int w = 0; w < kWalks; ++w) {
      Walker& walker = walkers[w];
      if (walker.top == 0 && (walker.start < 0 || !takeStart(w))) continue;
      busy = true;
      visitNext(walker);
    }
    if (over) return false;
  }
  walk.stepsLeft = stepsLeft;
  // The letter of each cell, where letters are of one byte.
  const Alphabet& alphabet = *board.alphabet;
  alignas(16) char cellLetters[MAX_CELLS] = {};
  for (int cell = 0; cell < board.cellCount; ++cell) {
    const int first = board.firstLetter[cell];
    if (first >= 0 && first != kDeadCell) cellLetters[cell] = alphabet.text[first][0];
  }
  // A shuffle looks up 16 bytes at once in a table of 16: four of them
  // cover the cells, chosen by bits 4 and 5 of each cell.
  const auto* const letterTables = reinterpret_cast<const __m128i*>(cellLetters);
  const __m128i table0 = _mm_load_si128(letterTables);
  const __m128i table1 = _mm_load_si128(letterTables + 1);
  const __m128i table2 = _mm_load_si128(letterTables + 2);
  const __m128i table3 = _mm_load_si128(letterTables + 3);
  const auto spell = [&](__m128i cells) {
    const __m128i quarter = _mm_and_si128(_mm_srli_epi16(cells, 4), _mm_set1_epi8(3));
    __m128i letters = _mm_shuffle_epi8(table0, cells);
    letters = _mm_blendv_epi8(letters, _mm_shuffle_epi8(table1, cells),
                              _mm_cmpeq_epi8(quarter, _mm_set1_epi8(1)));
    letters = _mm_blendv_epi8(letters, _mm_shuffle_epi8(table2, cells),
                              _mm_cmpeq_epi8(quarter, _mm_set1_epi8(2)));
    return _mm_blendv_epi8(letters, _mm_shuffle_epi8(table3, cells),
                           _mm_cmpeq_epi8(quarter, _mm_set1_epi8(3)));
  };
  SolutionState& out = walk.out;
  for (int s = 0; s < startCount; ++s) {
    const Walker& walker = walkers[startWalker[s]];
    for (std::size_t i = startBegin[s]; i < startEnd[s]; ++i) {
      const std::uint64_t found = walker.words[i];
      const auto node = static_cast<std::uint32_t>(found);
      if (((out.seenNodes[node >> 6] >> (node & 63)) & 1U) != 0) continue;
      const std::uint8_t* const note = walker.notes.data() + (found >> 32);
      const std::size_t length = note[0];
      const std::uint8_t* const path = note + 1;
      if (!alphabet.oneByte || length > 16) {
        for (std::size_t step = 0; step < length; ++step) walk.path[step] = path[step];
        walk.record(node, length, static_cast<int>(length));
        continue;
      }
      // The common word: its path and letters in 16 bytes each.
      Walk<Trie, true>::makeRoom(out.text, out.textUsed + 16);
      Walk<Trie, true>::makeRoom(out.paths, out.pathsUsed + 16);
      const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&out.paths[out.pathsUsed]), cells);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&out.text[out.textUsed]), spell(cells));
      walk.Commit(node, length, length, length);
    }
  }
  return true;
}

}  // namespace

namespace {

template <class Packed>
bool solveByTurns(const Packed* nodes, const BoardTables<decltype(ChildBits(Packed{}))>& board,
                  int minLength, SolutionState& out, std::uint64_t maxSteps) {
  const std::uint64_t budget = std::min(maxSteps, kMostSteps);
  Walk<View<Packed>, true> walk{View<Packed>{nodes}, board, out,
                                static_cast<std::size_t>(minLength), budget};
  thread_local Walker walkers[kWalks];
  if (!searchByTurns(walk, walkers)) return false;
  out.steps = budget - walk.stepsLeft;
  out.stopped = false;
  return true;
}

}  // namespace

#endif

// One definition for both builds, so that coverage tools that merge the two
// objects find the function on one line.
bool SolvePackedAvx2(const EngineState& state, int minLength, SolutionState& out,
                     std::uint64_t maxSteps) {
#if defined(__AVX2__)
  const bool wide = state.wideNodes != nullptr;
  // Lane indices are signed 32-bit numbers.
  if (!(wide ? out.wideBoard.singleLetters : out.board.singleLetters) ||
      state.lexicon->nodeCount > static_cast<std::size_t>(INT_MAX)) {
    return false;
  }
  ReadySeenNodes(out, state.lexicon->nodeCount);
  return wide ? solveByTurns(state.wideNodes, out.wideBoard, minLength, out, maxSteps)
              : solveByTurns(state.nodes, out.board, minLength, out, maxSteps);
#else
  // Built without the vectors: the engine never calls in.
  static_cast<void>(state);
  static_cast<void>(minLength);
  static_cast<void>(out);
  static_cast<void>(maxSteps);
  return false;
#endif
}

}  // namespace grilex::detail
