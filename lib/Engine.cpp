#include "grilex/Engine.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "EngineDetail.h"
#include "EngineSearch.h"
#include "NeighbourSteps.h"
#include "grilex/Letters.h"

namespace grilex {

namespace {

using Node = Dictionary::Node;
using detail::Alphabet;
using detail::BoardTables;
using detail::SolutionState;

// Counts the set bits of a mask with plain arithmetic, for processors that
// may lack an instruction for it; on the others the compiler's own count is
// as fast.
struct PortableBits {
  static constexpr std::uint32_t Count(std::uint32_t bits) {
#if defined(__GNUC__) && (defined(__POPCNT__) || !(defined(__x86_64__) || defined(__i386__)))
    return static_cast<std::uint32_t>(__builtin_popcount(bits));
#else
    bits = bits - ((bits >> 1) & 0x55555555U);
    bits = (bits & 0x33333333U) + ((bits >> 2) & 0x33333333U);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0FU;
    return (bits * 0x01010101U) >> 24;
#endif
  }
  static constexpr std::uint32_t Count(std::uint64_t bits) {
    return Count(static_cast<std::uint32_t>(bits)) + Count(static_cast<std::uint32_t>(bits >> 32));
  }
};
static_assert(PortableBits::Count(0U) == 0 && PortableBits::Count(1U) == 1 &&
                  PortableBits::Count(0x80000000U) == 1 && PortableBits::Count(0x03FFFFFFU) == 26 &&
                  PortableBits::Count(0x12345678U) == 13 && PortableBits::Count(0xFFFFFFFFU) == 32,
              "the portable bit count counts");
static_assert(PortableBits::Count(~std::uint64_t{0}) == 64 &&
                  PortableBits::Count(std::uint64_t{1} << 63 | 1U) == 2,
              "the portable bit count counts 64 bits");

}  // namespace

int WordPoints(int length) {
  return length < 0 ? 0 : detail::PointsFor(static_cast<std::size_t>(length));
}

namespace {

// Which cells touch which, which depends only on the board's shape.
struct Shape {
  std::uint8_t neighbourCount[MAX_CELLS] = {};
  std::uint8_t neighbours[MAX_CELLS][8] = {};

  constexpr Shape(int rows, int cols) {
    for (int cell = 0; cell < rows * cols; ++cell) {
      const int row = cell / cols;
      const int col = cell % cols;
      int count = 0;
      for (const auto& step : detail::kNeighbourSteps) {
        const int r = row + step[0];
        const int c = col + step[1];
        if (r >= 0 && r < rows && c >= 0 && c < cols) {
          neighbours[cell][count++] = static_cast<std::uint8_t>(r * cols + c);
        }
      }
      neighbourCount[cell] = static_cast<std::uint8_t>(count);
      // The cell itself fills the rest: it is always on the path when its
      // neighbours are looked at, so it is never taken as one.
      while (count < 8) neighbours[cell][count++] = static_cast<std::uint8_t>(cell);
    }
  }
};

// The common board's, worked out by the compiler.
constexpr Shape kStandardShape(BOARD_SIZE, BOARD_SIZE);

}  // namespace

Board::Board(int rowCount, int colCount, std::vector<std::string> cellTexts)
    : Board(rowCount, colCount, std::move(cellTexts), 0) {}

Board::Board(int rowCount, int colCount, std::vector<std::string> cellTexts,
             std::uint64_t blockedCells)
    : rows(rowCount), cols(colCount), cells(std::move(cellTexts)), blocked(blockedCells) {
  if (rows < 1 || cols < 1)
    throw std::invalid_argument("a board needs at least one row and column");
  if (rows > MAX_CELLS || cols > MAX_CELLS || rows * cols > MAX_CELLS) {
    throw std::invalid_argument("a board has at most " + std::to_string(MAX_CELLS) + " cells");
  }
  if (cells.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
    throw std::invalid_argument("a " + std::to_string(rows) + " x " + std::to_string(cols) +
                                " board needs " + std::to_string(rows * cols) + " cells, not " +
                                std::to_string(cells.size()));
  }
  const int count = rows * cols;
  if (count < MAX_CELLS && (blocked >> count) != 0) {
    throw std::invalid_argument("a blocked cell lies past the last of the board's " +
                                std::to_string(count) + " cells");
  }
  const auto refuse = [&](int cell, const char* why) {
    return std::invalid_argument("cell (" + std::to_string(cell / cols) + ", " +
                                 std::to_string(cell % cols) + ") " + why);
  };
  std::u32string codes;
  for (int cell = 0; cell < count; ++cell) {
    const std::string& text = cells[static_cast<std::size_t>(cell)];
    if (std::all_of(text.begin(), text.end(), IsLetter)) continue;
    codes.clear();
    std::size_t badByte = 0;
    if (!DecodeUtf8(text, codes, badByte)) throw refuse(cell, "holds text that is not UTF-8");
    for (const char32_t code : codes) {
      if (!IsLetterCode(code)) throw refuse(cell, "holds a character that is not a letter");
      if (IsUpperCase(code)) throw refuse(cell, "holds an upper-case letter");
    }
  }
  // A loop of its own, which boards without blocked cells skip.
  for (int cell = 0; blocked != 0 && cell < count; ++cell) {
    if (Blocked(cell) && !cells[static_cast<std::size_t>(cell)].empty()) {
      throw refuse(cell, "is blocked and holds letters");
    }
  }
}

template <class Mask>
void detail::BoardTables<Mask>::Build(const Board& board, const Alphabet& letters) {
  const int rows = board.Rows();
  const int cols = board.Cols();
  cellCount = board.CellCount();
  alphabet = &letters;
  const std::string* cells = board.Cells().data();
  // A board has at most MAX_CELLS cells; saying so spares the compiler from
  // warning of copies of any length.
  const std::size_t count = std::min(board.Cells().size(), std::size_t{MAX_CELLS});
  const Shape& shape =
      rows == BOARD_SIZE && cols == BOARD_SIZE ? kStandardShape : Shape(rows, cols);
  std::copy(shape.neighbourCount, shape.neighbourCount + count, neighbourCount);
  std::copy(&shape.neighbours[0][0], &shape.neighbours[0][0] + 8 * count, &neighbours[0][0]);
  blocked = board.BlockedCells();
  // A blocked cell is left out of its neighbours' lists, so that the search
  // never tests it: the padding of the cell itself takes its place.
  if (blocked != 0) {
    for (int cell = 0; cell < cellCount; ++cell) {
      int kept = 0;
      for (int k = 0; k < neighbourCount[cell]; ++k) {
        const std::uint8_t neighbour = neighbours[cell][k];
        if (((blocked >> neighbour) & 1U) == 0) neighbours[cell][kept++] = neighbour;
      }
      neighbourCount[cell] = static_cast<std::uint8_t>(kept);
      while (kept < 8) neighbours[cell][kept++] = static_cast<std::uint8_t>(cell);
    }
  }
  // Every letter's bit, for an empty cell.
  const Mask anyLetter = sizeof(Mask) > 4 ? ~Mask{0} : static_cast<Mask>(kLetterBits);
  singleLetters = true;
  std::u32string codes;
  for (int cell = 0; cell < cellCount; ++cell) {
    const std::string& text = cells[cell];
    // One letter of the alphabet in one byte, the common cell.
    if (text.size() == 1) {
      const std::int8_t slot = letters.ascii[static_cast<unsigned char>(text[0]) & 0x7FU];
      if (slot >= 0 && static_cast<unsigned char>(text[0]) < 0x80) {
        const auto index = static_cast<unsigned char>(slot);
        firstLetter[cell] = index;
        manyLetters[cell] = false;
        letterBit[cell] = Mask{1} << index;
        continue;
      }
    }
    int first = text.empty() ? -1 : kDeadCell;
    bool many = false;
    if (text.size() > 1 || (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x80)) {
      codes.clear();
      std::size_t ignored = 0;
      DecodeUtf8(text, codes, ignored);
      std::string& cellSlots = slots[cell];
      cellSlots.clear();
      for (const char32_t code : codes) {
        const int slot = letters.SlotOf(code);
        if (slot < 0) {
          cellSlots.clear();
          break;
        }
        cellSlots += static_cast<char>(slot);
      }
      if (!cellSlots.empty()) first = static_cast<unsigned char>(cellSlots[0]);
      many = cellSlots.size() > 1;
    }
    firstLetter[cell] = static_cast<std::int16_t>(first);
    manyLetters[cell] = many;
    letterBit[cell] = first < 0 ? anyLetter : first == kDeadCell ? Mask{0} : Mask{1} << first;
    singleLetters = singleLetters && first >= 0 && !many;
  }
  // A blocked cell is never entered, so it leaves a board of one letter in
  // every other cell to the search made for it.
  if (blocked != 0 && !singleLetters) {
    singleLetters = true;
    for (int cell = 0; cell < cellCount; ++cell) {
      singleLetters = singleLetters && ((firstLetter[cell] >= 0 && !manyLetters[cell]) ||
                                        ((blocked >> cell) & 1U) != 0);
    }
  }
  for (int cell = 0; cell < cellCount; ++cell) {
    Mask bits = 0;
    for (int k = 0; k < 8; ++k) {
      const Mask letter = k < neighbourCount[cell] ? letterBit[neighbours[cell][k]] : 0;
      wayLetters[cell][k] = letter;
      bits |= letter;
    }
    neighbourLetters[cell] = bits;
  }
}

template struct detail::BoardTables<std::uint32_t>;
template struct detail::BoardTables<std::uint64_t>;

void detail::SolutionState::Reset() {
  textUsed = 0;
  pathsUsed = 0;
  totalPoints = 0;
  if (numberedEntries) {
    for (const Entry& entry : entries)
      seenNodes[entry.node >> 6] &= ~(std::uint64_t{1} << (entry.node & 63));
    numberedEntries = false;
  }
  entries.clear();
  if (!seen.empty()) std::fill(seen.begin(), seen.end(), 0);
}

namespace {

std::vector<std::string> gridCells(const BoardGrid& grid) {
  std::vector<std::string> cells;
  cells.reserve(std::size_t{BOARD_SIZE} * BOARD_SIZE);
  for (const auto& row : grid) cells.insert(cells.end(), row.begin(), row.end());
  return cells;
}

}  // namespace

Board::Board(const BoardGrid& grid) : Board(BOARD_SIZE, BOARD_SIZE, gridCells(grid)) {}

Solution::Solution() noexcept = default;
Solution::Solution(const Solution& other)
    : state(other.state ? std::make_unique<SolutionState>(*other.state) : nullptr) {}
Solution::Solution(Solution&& other) noexcept = default;
Solution& Solution::operator=(const Solution& other) {
  if (this != &other) Solution(other).state.swap(state);
  return *this;
}
Solution& Solution::operator=(Solution&& other) noexcept = default;
Solution::~Solution() = default;

namespace {

const detail::Entry& entryOf(const std::unique_ptr<SolutionState>& state, int i) {
  return state->entries[static_cast<std::size_t>(i)];
}

}  // namespace

int Solution::Count() const { return state ? static_cast<int>(state->entries.size()) : 0; }

std::string_view Solution::Word(int i) const {
  const detail::Entry& entry = entryOf(state, i);
  return std::string_view(state->text).substr(entry.wordOffset, entry.wordLength);
}

int Solution::Letters(int i) const { return static_cast<int>(detail::Utf8Letters(Word(i))); }

int Solution::Points(int i) const { return detail::PointsFor(detail::Utf8Letters(Word(i))); }

int Solution::PathLength(int i) const { return entryOf(state, i).pathLength; }

int Solution::PathCell(int i, int step) const {
  return state->paths[entryOf(state, i).pathOffset + static_cast<std::size_t>(step)];
}

int Solution::TotalPoints() const { return state ? state->totalPoints : 0; }

bool Solution::Stopped() const { return state && state->stopped; }

std::uint64_t Solution::Steps() const { return state ? state->steps : 0; }

namespace {

// The dictionary's own trie, one node a pointer.
struct DirectTrie {
  using Ref = const Node*;
  static constexpr bool kNumbered = false;

  const Node* root;

  Ref Root() const { return root; }
  static bool IsWord(Ref node) { return node->isWord; }
  // False when no letter of `letters` continues the trie from `node`; may
  // say true regardless, as telling costs a look at every child here.
  static bool MayContinue(Ref /*node*/, std::uint32_t /*letters*/) { return true; }
  static std::uint64_t Key(Ref node) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
  }
  // Follows the letter of child slot `slot` from `node`; false when the trie
  // ends there.
  static bool Step(Ref& node, int slot) {
    node = node->children[slot];
    return node != nullptr;
  }
  // The neighbours worth a visit, as bit k for `next[k]`: off the path, and
  // either empty or with a first letter that continues the trie from `node`.
  // Sets `kids[k]` of each to the node after its first letter. Testing them
  // all before any visit trades eight hard-to-predict branches for one mask.
  using Tables = BoardTables<std::uint32_t>;

  static unsigned Expand(Ref node, const Tables& board, int cell, std::uint64_t used, Ref* kids) {
    const std::uint8_t* next = board.neighbours[cell];
    unsigned viable = 0;
    for (int k = 0; k < board.neighbourCount[cell]; ++k) {
      const int neighbour = next[k];
      const auto free = static_cast<unsigned>(((used >> neighbour) & 1U) ^ 1U);
      const int first = board.firstLetter[neighbour];
      const Ref kid = first < 0                    ? node
                      : first == detail::kDeadCell ? nullptr
                                                   : node->children[first];
      kids[k] = kid;
      viable |= (free & (kid != nullptr ? 1U : 0U)) << k;
    }
    return viable;
  }
};

}  // namespace

Engine::Engine(const Dictionary& dictionary, int minimumLength, Trie trie)
    : root(dictionary.Root()), minLength(std::max(1, minimumLength)) {
  if (trie == Trie::Packed) *this = Engine(Lexicon(dictionary), minLength);
}

Engine::Engine(const Lexicon& lexicon, int minimumLength)
    : root(nullptr), minLength(std::max(1, minimumLength)) {
  auto state = std::make_shared<detail::EngineState>();
#if defined(GRILEX_POPCOUNT_SEARCH)
  state->popcount = static_cast<bool>(__builtin_cpu_supports("popcnt"));
#endif
#if defined(GRILEX_AVX2_SEARCH)
  state->avx2 = state->popcount && static_cast<bool>(__builtin_cpu_supports("avx2"));
#endif
  state->lexicon = lexicon.state;
  state->nodes = lexicon.state->nodes;
  state->wideNodes = lexicon.state->wideNodes;
  packed = std::move(state);
}

void Engine::Solve(const Board& board, Solution& solution, std::uint64_t maxSteps) const {
  if (!solution.state) solution.state = std::make_unique<SolutionState>();
  SolutionState& out = *solution.state;
  out.Reset();
  if (packed) {
    const Alphabet& alphabet = packed->lexicon->alphabet;
    if (packed->wideNodes != nullptr) {
      out.wideBoard.Build(board, alphabet);
    } else {
      out.board.Build(board, alphabet);
    }
    if (packed->avx2 && detail::SolvePackedAvx2(*packed, minLength, out, maxSteps)) return;
    if (packed->popcount) {
      detail::SolvePackedPopcount(*packed, minLength, out, maxSteps);
    } else {
      detail::SolvePacked<PortableBits>(*packed, minLength, out, maxSteps);
    }
    return;
  }
  out.board.Build(board, detail::LatinAlphabet());
  if (out.seen.empty()) out.seen.resize(256);
  const auto length = static_cast<std::size_t>(minLength);
  detail::Walk<DirectTrie, false>{DirectTrie{root}, out.board, out, length, maxSteps}.Start(
      maxSteps);
}

}  // namespace grilex
