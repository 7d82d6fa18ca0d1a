// The engine's private state: the lexicon it searches, the tables a search reads for
// the board, and the buffers a solution keeps between searches. Not
// installed, so that the search can change its layout without changing what
// users of the library compile against; only the engine's own files and its
// tests include it.
#ifndef GRILEX_ENGINE_DETAIL_H_
#define GRILEX_ENGINE_DETAIL_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LexiconDetail.h"
#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex/Rules.h"

namespace grilex::detail {

// The first letter of a cell that holds a letter outside the alphabet: a
// cell that spells no word, and that no path enters.
constexpr std::int16_t kDeadCell = 127;

// The letters of the UTF-8 `word`: its bytes but continuation bytes.
inline std::size_t Utf8Letters(std::string_view word) {
  std::size_t letters = 0;
  for (const char c : word) letters += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
  return letters;
}

// The points of a word of `length` letters.
constexpr int PointsFor(std::size_t length) {
  constexpr int kPoints[9] = {0, 0, 0, 1, 1, 2, 3, 5, 11};
  return kPoints[std::min(length, std::size_t{8})];
}

// What a packed engine holds: the lexicon whose nodes it searches, the root
// at node 0 and each level of the trie after the one above it (narrow or
// wide, as its alphabet is), and which build of the search suits this
// processor.
struct EngineState {
  std::shared_ptr<const LexiconState> lexicon;
  const PackedNode* nodes = nullptr;
  const WideNode* wideNodes = nullptr;
  bool popcount = false;
  // True when it also has 256-bit vectors (AVX2).
  bool avx2 = false;
};

// What the search reads of a board, worked out at the start of each search;
// `Mask` holds a bit for each letter of the alphabet.
template <class Mask>
struct BoardTables {
  // Fills the tables for `board`, whose letters take their slots in
  // `letters`; both must outlive the search.
  void Build(const Board& board, const Alphabet& letters);

  int cellCount = 0;
  // The touching cells of each cell that are not blocked, in the order of
  // kNeighbourSteps; then the cell itself up to eight.
  std::uint8_t neighbourCount[MAX_CELLS];
  std::uint8_t neighbours[MAX_CELLS][8];
  // The child slot of each cell's first letter, -1 for an empty cell, or
  // kDeadCell.
  std::int16_t firstLetter[MAX_CELLS];
  // The bit of each cell's first letter, 1 << slot; every letter's bit for
  // an empty cell, which any node with children may pass through; none for
  // a dead cell.
  Mask letterBit[MAX_CELLS];
  // The bits of the first letters of each cell's neighbours, together.
  Mask neighbourLetters[MAX_CELLS];
  // The bits of the first letters of each cell's neighbours, one by one in
  // the order of `neighbours`; 0 past the last.
  Mask wayLetters[MAX_CELLS][8];
  // True for a cell of two letters or more.
  bool manyLetters[MAX_CELLS];
  // True when every cell not blocked holds exactly one letter, the common
  // case, which the search takes without the branches for the other kinds
  // of cell.
  bool singleLetters = false;
  // Bit i set for a blocked cell i, where no path starts. Last, so that the
  // tables above keep the places in memory they have without it.
  std::uint64_t blocked = 0;
  // The letters' text, slot by slot.
  const Alphabet* alphabet = nullptr;
  // The slots of the letters of each cell of several, one byte each.
  std::string slots[MAX_CELLS];
};

// One word found.
struct Entry {
  // The word's trie node: its address in the dictionary, or its number in
  // the engine's packed copy.
  std::uint64_t node;
  // Where the word's UTF-8 lies in the text, and its bytes.
  std::uint32_t wordOffset;
  std::uint32_t wordLength;
  std::uint32_t pathOffset;
  std::uint8_t pathLength;
};

// The words of the last search and the working memory of the next.
struct SolutionState {
  // Empties the results and the set of words seen, keeping the buffers.
  void Reset();

  std::vector<Entry> entries;
  // The words and paths of the entries side by side; each buffer's bytes past
  // its used ones are left over from earlier searches.
  std::string text;
  std::vector<std::uint8_t> paths;
  std::size_t textUsed = 0;
  std::size_t pathsUsed = 0;
  int totalPoints = 0;
  std::uint64_t steps = 0;
  bool stopped = false;
  // Open-addressed set of the word nodes already reported by a search of the
  // dictionary's own trie, each kept as its node's key plus 1 so that 0 marks
  // a free slot; size a power of 2, empty until such a search.
  std::vector<std::uint64_t> seen;
  // A bit for each node of a packed trie, set for the nodes of the entries:
  // cheaper to test than the set, and Reset clears only the entries' bits.
  std::vector<std::uint64_t> seenNodes;
  // True when the entries' nodes are numbers of a packed trie, marked in
  // `seenNodes`.
  bool numberedEntries = false;
  BoardTables<std::uint32_t> board;
  // The tables of a board searched in a trie of more than 31 letters.
  BoardTables<std::uint64_t> wideBoard;
};

// The search over the packed trie for processors that count bits in one
// instruction; called only when `state.popcount` says this one does.
void SolvePackedPopcount(const EngineState& state, int minLength, SolutionState& out,
                         std::uint64_t maxSteps);

// The packed search of a board of one letter a cell for processors with
// AVX2, whose tables are in `out.board`, or `out.wideBoard` for a wide trie;
// called only when `state.avx2` says this one has it. False, having found
// nothing, for any other board, and for a board whose search takes many
// steps.
bool SolvePackedAvx2(const EngineState& state, int minLength, SolutionState& out,
                     std::uint64_t maxSteps);

}  // namespace grilex::detail

#endif  // GRILEX_ENGINE_DETAIL_H_
