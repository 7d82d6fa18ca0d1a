// The engine against the 4 x 4 solver and against a slow reference search,
// on random boards and the shipped word list; its boards, points, minimum
// length, reuse of a solution and use from many threads.
#include "grilex/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineSearch.h"
#include "grilex/Dictionary.h"
#include "grilex/Grilex.h"
#include "support/basic_solver_texts.h"
#include "support/process.h"
#include "support/reference_search.h"

namespace {

using grilex::Board;
using grilex::Engine;
using grilex::Solution;
using grilex_test::ReferenceSearch;
using grilex_test::ReferenceWord;

// Every test runs on both ways of reading the dictionary.
constexpr Engine::Trie kTries[] = {Engine::Trie::Direct, Engine::Trie::Packed};

std::string trieName(Engine::Trie trie) {
  return trie == Engine::Trie::Direct ? "direct" : "packed";
}

// Letters weighted roughly as in English text, so that boards hold many words.
const char kWeighted[] =
    "eeeeeeeeeeeeaaaaaaaaaiiiiiiiiioooooooonnnnnnrrrrrrttttttllllssssuuuudddd"
    "gggbbccmmppffhhvvwwyykjxqz";

// The 4 x 4 grid of 16 cells given row by row.
BoardGrid gridOf(const std::vector<std::string>& cells) {
  BoardGrid grid;
  for (std::size_t cell = 0; cell < 16; ++cell) grid[cell / 4][cell % 4] = cells[cell];
  return grid;
}

std::vector<std::string> randomCells(std::mt19937& random, int count, bool weighted, bool unusual) {
  static const char* const kMulti[] = {"qu", "th", "er", "in", "ing"};
  std::vector<std::string> cells;
  for (int i = 0; i < count; ++i) {
    if (unusual && random() % 9 == 0) {
      cells.emplace_back(kMulti[random() % 5]);
    } else if (unusual && random() % 15 == 0) {
      cells.emplace_back();
    } else if (weighted) {
      cells.emplace_back(1, kWeighted[random() % (sizeof kWeighted - 1)]);
    } else {
      cells.emplace_back(1, static_cast<char>('a' + random() % 26));
    }
  }
  return cells;
}

// The words of a plain report, "N<tab>word" per line, checking the numbering.
std::vector<std::string> reportWords(const std::string& report) {
  std::vector<std::string> words;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    EXPECT_EQ(line.substr(0, tab), std::to_string(words.size() + 1));
    words.push_back(line.substr(tab + 1));
  }
  return words;
}

std::vector<std::string> solutionWords(const Solution& solution) {
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(solution.Count()));
  for (int i = 0; i < solution.Count(); ++i) words.emplace_back(solution.Word(i));
  return words;
}

// Every path must be distinct touching cells on the board that spell the word.
void expectPathsSpellWords(const Board& board, const Solution& solution) {
  for (int i = 0; i < solution.Count(); ++i) {
    std::string spelled;
    std::vector<bool> used(static_cast<std::size_t>(board.CellCount()), false);
    for (int step = 0; step < solution.PathLength(i); ++step) {
      const int cell = solution.PathCell(i, step);
      ASSERT_GE(cell, 0);
      ASSERT_LT(cell, board.CellCount());
      EXPECT_FALSE(used[static_cast<std::size_t>(cell)]) << solution.Word(i);
      used[static_cast<std::size_t>(cell)] = true;
      if (step > 0) {
        const int before = solution.PathCell(i, step - 1);
        const int rowStep = cell / board.Cols() - before / board.Cols();
        const int colStep = cell % board.Cols() - before % board.Cols();
        EXPECT_TRUE(rowStep >= -1 && rowStep <= 1 && colStep >= -1 && colStep <= 1)
            << solution.Word(i);
      }
      spelled += board.Cell(cell);
    }
    EXPECT_EQ(spelled, solution.Word(i));
  }
}

void expectSameAsReference(const Board& board, const Solution& solution,
                           const std::vector<ReferenceWord>& expected, int minLength) {
  std::vector<const ReferenceWord*> kept;
  for (const ReferenceWord& word : expected) {
    if (static_cast<int>(word.word.size()) >= minLength) kept.push_back(&word);
  }
  ASSERT_EQ(solution.Count(), static_cast<int>(kept.size()));
  int total = 0;
  for (int i = 0; i < solution.Count(); ++i) {
    const ReferenceWord& word = *kept[static_cast<std::size_t>(i)];
    ASSERT_EQ(solution.Word(i), word.word) << "entry " << i;
    ASSERT_EQ(solution.PathLength(i), static_cast<int>(word.path.size())) << word.word;
    for (int step = 0; step < solution.PathLength(i); ++step) {
      const auto& cell = word.path[static_cast<std::size_t>(step)];
      EXPECT_EQ(solution.PathCell(i, step), cell.first * board.Cols() + cell.second) << word.word;
    }
    EXPECT_EQ(solution.Points(i), grilex::WordPoints(static_cast<int>(word.word.size())));
    total += solution.Points(i);
  }
  EXPECT_EQ(solution.TotalPoints(), total);
}

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    words = new Dictionary(GRILEX_WORDS_FILE);
    ASSERT_GT(words->WordCount(), 200000);
  }
  static void TearDownTestSuite() {
    delete words;
    words = nullptr;
  }
  static Dictionary* words;
};

Dictionary* EngineTest::words = nullptr;

TEST_F(EngineTest, MatchesTheFourByFourSolverOnRandomBoards) {
  // A second list, every seventh word, leaves many prefixes without words.
  grilex_test::TempDir dir;
  {
    std::ifstream in(GRILEX_WORDS_FILE);
    std::ofstream out(dir.File("sparse.txt"));
    std::string word;
    for (int i = 0; in >> word; ++i) {
      if (i % 7 == 0) out << word << '\n';
    }
  }
  std::mt19937 random(20261222);
  int wordsCompared = 0;
  for (const std::string& fileName : {std::string(GRILEX_WORDS_FILE), dir.File("sparse.txt")}) {
    SCOPED_TRACE(fileName);
    Grilex solver(fileName);
    const Dictionary dictionary = solver.GetDictionary();
    const Engine direct(dictionary, 1);
    const Engine packed(dictionary, 1, Engine::Trie::Packed);
    Solution solution;
    for (int round = 0; round < 800; ++round) {
      // Uniform letters, English-like letters, and boards with multi-letter
      // and empty cells.
      const std::vector<std::string> cells =
          randomCells(random, 16, round % 3 != 0, round % 4 == 3);
      const BoardGrid grid = gridOf(cells);
      solver.SetBoard(grid);
      std::ostringstream report;
      solver.SolveBoard(false, report);
      const Board board(grid);
      const std::vector<std::string> expected = reportWords(report.str());
      for (const Engine* engine : {&direct, &packed}) {
        engine->Solve(board, solution);
        ASSERT_EQ(solutionWords(solution), expected)
            << "round " << round << (engine == &packed ? ", packed" : ", direct");
        expectPathsSpellWords(board, solution);
        wordsCompared += solution.Count();
      }
    }
  }
  // The boards must have held words for the comparison to mean anything.
  EXPECT_GT(wordsCompared, 20000);
}

TEST_F(EngineTest, FindsTheWordsOfTheBuiltInBoardInDiscoveryOrder) {
  for (const Engine::Trie trie : kTries) {
    SCOPED_TRACE(trieName(trie));
    Dictionary dictionary;
    std::istringstream tenWords(grilex_test::kTenWords);
    for (std::string word; tenWords >> word;) dictionary.AddWord(word);
    const Board board(
        4, 4, {"a", "u", "c", "o", "n", "l", "n", "i", "o", "s", "a", "e", "m", "a", "i", "e"});
    Solution solution;
    Engine(dictionary, 1, trie).Solve(board, solution);
    EXPECT_EQ(solutionWords(solution),
              (std::vector<std::string>{"a", "lo", "sal", "salon", "ai", "moa"}));
    // sal: (2, 1), (2, 2), (1, 1).
    ASSERT_EQ(solution.PathLength(2), 3);
    EXPECT_EQ(solution.PathCell(2, 0), 9);
    EXPECT_EQ(solution.PathCell(2, 1), 10);
    EXPECT_EQ(solution.PathCell(2, 2), 5);
    EXPECT_EQ(solution.TotalPoints(), 1 + 2 + 1);

    Engine(dictionary, 3, trie).Solve(board, solution);
    EXPECT_EQ(solutionWords(solution), (std::vector<std::string>{"sal", "salon", "moa"}));
  }
}

TEST_F(EngineTest, MatchesTheReferenceOnEveryShape) {
  std::mt19937 random(7);
  std::vector<Engine> engines;
  for (const Engine::Trie trie : kTries) {
    for (const int minLength : {1, 3, 6}) engines.emplace_back(*words, minLength, trie);
  }
  const std::pair<int, int> shapes[] = {{1, 1}, {1, 8}, {8, 1}, {2, 2}, {2, 5}, {3, 3}, {3, 7},
                                        {5, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {2, 32}};
  for (const auto& [rows, cols] : shapes) {
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols) + " round " +
                   std::to_string(round));
      const std::vector<std::string> cells =
          randomCells(random, rows * cols, round % 2 == 0, round % 3 == 2);
      const Board board(rows, cols, cells);
      const std::vector<ReferenceWord> expected = ReferenceSearch(*words, rows, cols, cells).Run();
      Solution solution;
      for (const Engine& engine : engines) {
        engine.Solve(board, solution);
        expectSameAsReference(board, solution, expected, engine.MinLength());
      }
    }
  }
}

// Many empty cells: many paths reach a cell at the same trie node, and the
// engine skips the walks that cannot find anything new. The words, their
// order and their first paths must stay those of the plain search.
TEST_F(EngineTest, BoardsFullOfEmptyCells) {
  std::mt19937 random(17);
  const auto cellsWithHoles = [&](int count, unsigned holesInTen) {
    std::vector<std::string> cells = randomCells(random, count, true, false);
    for (std::string& cell : cells) {
      if (random() % 10 < holesInTen) cell.clear();
    }
    return cells;
  };
  Grilex solver(GRILEX_WORDS_FILE);
  std::vector<Engine> engines;
  for (const Engine::Trie trie : kTries) engines.emplace_back(*words, 1, trie);
  Solution solution;
  for (int round = 0; round < 40; ++round) {
    const std::vector<std::string> cells = cellsWithHoles(16, round % 2 == 0 ? 3 : 4);
    const BoardGrid grid = gridOf(cells);
    solver.SetBoard(grid);
    std::ostringstream report;
    solver.SolveBoard(false, report);
    const Board board(grid);
    const std::vector<ReferenceWord> expected = ReferenceSearch(*words, 4, 4, cells).Run();
    for (const Engine& engine : engines) {
      engine.Solve(board, solution);
      ASSERT_EQ(solutionWords(solution), reportWords(report.str())) << "round " << round;
      expectSameAsReference(board, solution, expected, 1);
    }
  }
  for (const auto& [rows, cols] : {std::pair<int, int>{3, 5}, {2, 8}, {5, 3}}) {
    for (int round = 0; round < 20; ++round) {
      const std::vector<std::string> cells = cellsWithHoles(rows * cols, 4);
      const Board board(rows, cols, cells);
      const std::vector<ReferenceWord> expected = ReferenceSearch(*words, rows, cols, cells).Run();
      for (const Engine& engine : engines) {
        engine.Solve(board, solution);
        expectSameAsReference(board, solution, expected, 1);
      }
    }
  }
  // Nothing but empty cells: every path spells the empty string.
  for (const Engine& engine : engines) {
    engine.Solve(Board(4, 5, std::vector<std::string>(20)), solution);
    EXPECT_EQ(solution.Count(), 0);
  }
}

// Blocked cells among letters, multi-letter and empty cells: the words and
// paths are those of the reference, which never enters a blocked cell, and
// no path of either trie holds one. Boards of one letter a cell besides the
// blocked ones take the one-letter search, the others the general one.
TEST_F(EngineTest, BlockedCellsMatchTheReference) {
  std::mt19937 random(31);
  std::vector<Engine> engines;
  for (const Engine::Trie trie : kTries) {
    for (const int minLength : {1, 4}) engines.emplace_back(*words, minLength, trie);
  }
  const std::pair<int, int> shapes[] = {{1, 5}, {3, 3}, {4, 4}, {5, 5}, {3, 7}, {8, 8}, {2, 32}};
  for (const auto& [rows, cols] : shapes) {
    for (int round = 0; round < 16; ++round) {
      SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols) + " round " +
                   std::to_string(round));
      std::vector<std::string> cells =
          randomCells(random, rows * cols, round % 2 == 0, round % 4 == 3);
      std::vector<bool> isBlocked(cells.size(), false);
      std::uint64_t blocked = 0;
      // From one cell in two blocked to one in eight.
      const unsigned every = 2 + static_cast<unsigned>(round % 4) * 2;
      for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        if (random() % every != 0) continue;
        cells[cell].clear();
        isBlocked[cell] = true;
        blocked |= std::uint64_t{1} << cell;
      }
      const Board board(rows, cols, cells, blocked);
      const std::vector<ReferenceWord> expected =
          ReferenceSearch(*words, rows, cols, cells, isBlocked).Run();
      Solution solution;
      for (const Engine& engine : engines) {
        engine.Solve(board, solution);
        expectSameAsReference(board, solution, expected, engine.MinLength());
        for (int i = 0; i < solution.Count(); ++i) {
          for (int step = 0; step < solution.PathLength(i); ++step) {
            EXPECT_FALSE(board.Blocked(solution.PathCell(i, step))) << solution.Word(i);
          }
        }
      }
    }
  }
}

TEST_F(EngineTest, ReusedSolutionEqualsAFreshOne) {
  for (const Engine::Trie trie : kTries) {
    SCOPED_TRACE(trieName(trie));
    std::mt19937 random(11);
    const Engine engine(*words, 3, trie);
    Solution reused;
    // Large boards first, so that later small ones run on grown buffers.
    for (const int size : {8, 3, 7, 2, 5, 8, 4, 1, 6}) {
      const Board board(size, size, randomCells(random, size * size, true, true));
      engine.Solve(board, reused);
      Solution fresh;
      engine.Solve(board, fresh);
      ASSERT_EQ(solutionWords(reused), solutionWords(fresh)) << size;
      EXPECT_EQ(reused.TotalPoints(), fresh.TotalPoints());
      for (int i = 0; i < fresh.Count(); ++i) {
        ASSERT_EQ(reused.PathLength(i), fresh.PathLength(i));
        for (int step = 0; step < fresh.PathLength(i); ++step) {
          EXPECT_EQ(reused.PathCell(i, step), fresh.PathCell(i, step));
        }
      }
    }
  }
}

TEST_F(EngineTest, ManyThreadsShareOneDictionary) {
  std::mt19937 random(3);
  std::vector<Board> boards;
  boards.reserve(200);
  for (int i = 0; i < 200; ++i) boards.emplace_back(5, 5, randomCells(random, 25, true, true));
  for (const Engine::Trie trie : kTries) {
    SCOPED_TRACE(trieName(trie));
    const Engine engine(*words, 3, trie);
    std::vector<std::vector<std::string>> expected;
    {
      Solution solution;
      for (const Board& board : boards) {
        engine.Solve(board, solution);
        expected.push_back(solutionWords(solution));
      }
    }
    const int threadCount = 8;
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    for (int t = 0; t < threadCount; ++t) {
      threads.emplace_back([&, t] {
        Solution solution;
        for (int pass = 0; pass < 3; ++pass) {
          for (std::size_t i = 0; i < boards.size(); ++i) {
            engine.Solve(boards[(i + std::size_t(t) * 17) % boards.size()], solution);
            if (solutionWords(solution) != expected[(i + std::size_t(t) * 17) % boards.size()]) {
              ++mismatches[std::size_t(t)];
            }
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(threadCount, 0));
  }
}

// A search that finished took exactly its steps: that budget is enough and
// one fewer stops it, cutting the walk short and nothing else. Real boards,
// even of 64 cells, stay far below the default.
TEST_F(EngineTest, AFinishedSearchNeedsExactlyTheStepsItTook) {
  std::mt19937 random(29);
  const Engine direct(*words, 3);
  const Engine packed(*words, 3, Engine::Trie::Packed);
  Solution full;
  Solution cut;
  for (const int side : {1, 2, 4, 5, 6, 8}) {
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::to_string(side) + "x" + std::to_string(side) + " round " +
                   std::to_string(round));
      const Board board(side, side, randomCells(random, side * side, true, round % 3 == 2));
      std::uint64_t directSteps = 0;
      for (const Engine* engine : {&direct, &packed}) {
        engine->Solve(board, full);
        ASSERT_FALSE(full.Stopped());
        EXPECT_LT(full.Steps(), grilex::DEFAULT_MAX_STEPS / 1000);
        if (engine == &direct) directSteps = full.Steps();
        // The packed trie sees sooner that a path leads nowhere.
        EXPECT_LE(full.Steps(), directSteps);

        engine->Solve(board, cut, full.Steps());
        EXPECT_FALSE(cut.Stopped());
        EXPECT_EQ(cut.Steps(), full.Steps());
        EXPECT_EQ(solutionWords(cut), solutionWords(full));
        if (full.Steps() == 0) continue;
        engine->Solve(board, cut, full.Steps() - 1);
        EXPECT_TRUE(cut.Stopped());
        EXPECT_EQ(cut.Steps(), full.Steps() - 1);
        const std::vector<std::string> all = solutionWords(full);
        for (const std::string& word : solutionWords(cut)) {
          EXPECT_NE(std::find(all.begin(), all.end(), word), all.end()) << word;
        }
        expectPathsSpellWords(board, cut);
      }
    }
  }
}

// All a solution says, for comparing one with another.
struct Answer {
  std::vector<std::string> words;
  std::vector<std::vector<int>> paths;
  int totalPoints;
  std::uint64_t steps;
  bool stopped;

  bool operator==(const Answer& other) const {
    return words == other.words && paths == other.paths && totalPoints == other.totalPoints &&
           steps == other.steps && stopped == other.stopped;
  }
};

Answer answerOf(const Solution& solution) {
  Answer answer{
      solutionWords(solution), {}, solution.TotalPoints(), solution.Steps(), solution.Stopped()};
  for (int i = 0; i < solution.Count(); ++i) {
    std::vector<int>& path = answer.paths.emplace_back();
    for (int step = 0; step < solution.PathLength(i); ++step) {
      path.push_back(solution.PathCell(i, step));
    }
  }
  return answer;
}

// Boards, solutions and engines are values: a copy answers as the original
// did and keeps doing so whatever later happens to the original; a solution
// never searched, or moved from, holds no words and takes the next search.
TEST_F(EngineTest, CopiesAndMovesKeepWhatTheOriginalHeld) {
  std::mt19937 random(41);
  const Board first(4, 4, randomCells(random, 16, true, false));
  const Board second(5, 5, randomCells(random, 25, true, true));
  for (const Engine::Trie trie : kTries) {
    SCOPED_TRACE(trieName(trie));
    auto original = std::make_unique<Engine>(*words, 3, trie);
    Solution solution;
    EXPECT_EQ(answerOf(solution), (Answer{{}, {}, 0, 0, false}));
    original->Solve(first, solution);
    const Answer ofFirst = answerOf(solution);
    original->Solve(second, solution);
    const Answer ofSecond = answerOf(solution);
    original->Solve(second, solution, 3);
    const Answer stopped = answerOf(solution);
    ASSERT_GT(ofFirst.words.size(), 10U);
    ASSERT_GT(ofSecond.words.size(), 10U);
    ASSERT_TRUE(stopped.stopped);

    // A copied engine keeps searching after the original is gone.
    const Engine engine = *original;
    original.reset();
    engine.Solve(first, solution);
    EXPECT_EQ(answerOf(solution), ofFirst);

    Solution copy(solution);
    engine.Solve(second, solution);
    EXPECT_EQ(answerOf(copy), ofFirst);
    EXPECT_EQ(answerOf(solution), ofSecond);
    copy = solution;
    engine.Solve(second, solution, 3);
    EXPECT_EQ(answerOf(copy), ofSecond);
    EXPECT_EQ(answerOf(solution), stopped);
    const Solution& same = copy;
    copy = same;
    EXPECT_EQ(answerOf(copy), ofSecond);
    copy = Solution();
    EXPECT_EQ(answerOf(copy), (Answer{{}, {}, 0, 0, false}));

    Solution moved(std::move(solution));
    EXPECT_EQ(answerOf(moved), stopped);
    // A moved-from solution is empty and takes the next search.
    // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_EQ(solution.Count(), 0);
    engine.Solve(first, solution);
    EXPECT_EQ(answerOf(solution), ofFirst);
    moved = std::move(solution);
    EXPECT_EQ(answerOf(moved), ofFirst);

    // Boards copy their cells; a board assigned over keeps nothing of before.
    Board board = first;
    engine.Solve(board, solution);
    EXPECT_EQ(answerOf(solution), ofFirst);
    board = second;
    engine.Solve(board, solution);
    EXPECT_EQ(answerOf(solution), ofSecond);
    EXPECT_EQ(board.Cells(), second.Cells());
  }
}

// One solution handed in turn to engines over tries of different sizes and
// kinds: a word the last search found, and marked as seen, must not be taken
// for one this search has already reported, nor may a larger trie's nodes
// fall outside what the last one needed.
TEST_F(EngineTest, OneSolutionServesEnginesOfDifferentTries) {
  Dictionary few;
  for (const char* word : {"tea", "tear", "eat", "ate", "rate", "tare", "teas", "seat"}) {
    few.AddWord(word);
  }
  const Engine small(few, 3, Engine::Trie::Packed);
  const Engine large(*words, 3, Engine::Trie::Packed);
  const Engine direct(*words, 3, Engine::Trie::Direct);
  const Engine* const order[] = {&large, &small, &large, &direct, &small, &direct, &large};
  const Board board(3, 3, {"t", "e", "a", "r", "s", "t", "e", "a", "r"});
  Solution shared;
  for (const Engine* engine : order) {
    engine->Solve(board, shared);
    Solution fresh;
    engine->Solve(board, fresh);
    ASSERT_EQ(answerOf(shared), answerOf(fresh)) << (engine == &small ? "small" : "large");
    ASSERT_GT(fresh.Count(), 0);
  }
}

// Boards of one letter a cell, which a processor with 256-bit vectors
// searches by several walks taking turns and which the others search by
// recursion (the Portable and Popcount builds of this test): the words,
// paths, points and the budget that suffices are those of the direct search,
// board after board through one solution, whatever the board asks of the
// walks: long paths, cells past the 32nd, letters outside the list, holes,
// many words at once, searches too long for the walks to take on.
TEST(EngineSearch, BoardsOfOneLetterACellMatchTheDirectSearch) {
  const std::string alphabet = "abcdefghijklmnopqrst";
  std::string es;
  for (int i = 0; i < 64; ++i) es += i % 2 == 0 ? 'e' : 's';
  const auto cellsOf = [](const std::string& letters) {
    std::vector<std::string> cells;
    for (const char letter : letters)
      cells.emplace_back(letter == '.' ? "" : std::string(1, letter));
    return cells;
  };
  const auto holes = [](const std::string& letters) {
    std::uint64_t blocked = 0;
    for (std::size_t cell = 0; cell < letters.size(); ++cell) {
      if (letters[cell] == '.') blocked |= std::uint64_t{1} << cell;
    }
    return blocked;
  };
  const struct Case {
    const char* name;
    std::vector<std::string> words;
    int rows;
    int cols;
    std::string letters;
  } cases[] = {
      {"a path of 20 cells", {alphabet, alphabet.substr(0, 17), "tsr", "a"}, 1, 20, alphabet},
      {"a snake of 25 cells",
       {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopq", "yxw"},
       5,
       5,
       "abcdejihgfklmnotsrqpuvwxy"},
      {"cells past the 32nd", {"se", "ses", "eses", "seses"}, 8, 8, es},
      {"letters outside the list", {"ab", "ba", "abc"}, 3, 3, "abzczazyb"},
      {"holes", {"ab", "aba", "bab", "abab"}, 4, 4, "ab.b.aba.bab.aba"},
      {"many words at each step",
       {"e", "ee", "eee", "eeee", "eeeee", "eeeeee", "eeeeeee", "eeeeeeee"},
       3,
       3,
       "eeeeeeeee"},
      {"too long for the walks", {std::string(6, 'e'), "ee"}, 3, 4, std::string(12, 'e')},
      {"a small board after it", {"ab", "ba"}, 1, 2, "ab"},
  };
  Solution packedSolution;
  Solution directSolution;
  Solution cut;
  for (const Case& c : cases) {
    Dictionary dictionary;
    for (const std::string& word : c.words) dictionary.AddWord(word);
    const Board board(c.rows, c.cols, cellsOf(c.letters), holes(c.letters));
    for (const int minLength : {1, 3, 18}) {
      SCOPED_TRACE(std::string(c.name) + ", minimum " + std::to_string(minLength));
      const Engine packed(dictionary, minLength, Engine::Trie::Packed);
      const Engine direct(dictionary, minLength, Engine::Trie::Direct);
      packed.Solve(board, packedSolution);
      direct.Solve(board, directSolution);
      const Answer answer = answerOf(packedSolution);
      Answer expected = answerOf(directSolution);
      ASSERT_FALSE(answer.stopped);
      EXPECT_LE(answer.steps, expected.steps);
      expected.steps = answer.steps;
      EXPECT_EQ(answer, expected);
      packed.Solve(board, cut, answer.steps);
      EXPECT_EQ(answerOf(cut), answer);
      if (answer.steps == 0) continue;
      packed.Solve(board, cut, answer.steps - 1);
      EXPECT_TRUE(cut.Stopped());
      EXPECT_EQ(cut.Steps(), answer.steps - 1);
    }
  }
}

// Boards on which the walk follows every path, or nearly: the budget stops
// it, the solution says so, what it found so far is real, and the next
// search on the same solution starts afresh.
TEST(EngineSteps, ABudgetStopsTheWalksOverEveryPath) {
  std::string es;
  for (int i = 0; i < 64; ++i) es += i % 2 == 0 ? 'e' : 's';
  const struct Case {
    const char* name;
    std::vector<std::string> words;
    int rows;
    int cols;
    std::vector<std::string> cells;
  } cases[] = {
      {"16 empty cells", {"ab"}, 4, 4, std::vector<std::string>(16)},
      {"64 empty cells", {"ab", "ba"}, 8, 8, std::vector<std::string>(64)},
      {"25 e's", {std::string(25, 'e')}, 5, 5, std::vector<std::string>(25, "e")},
      {"es on 8 x 8",
       {es, "ese", "eses"},
       8,
       8,
       [] {
         std::vector<std::string> cells(64, "e");
         for (std::size_t cell = 1; cell < cells.size(); cell += 2) cells[cell] = "s";
         return cells;
       }()},
      {"e and empty cells",
       {std::string(40, 'e'), "ee"},
       6,
       6,
       [] {
         std::vector<std::string> cells(36, "e");
         for (std::size_t cell = 0; cell < cells.size(); cell += 3) cells[cell].clear();
         return cells;
       }()},
  };
  for (const Engine::Trie trie : kTries) {
    for (const Case& c : cases) {
      SCOPED_TRACE(trieName(trie) + ", " + c.name);
      Dictionary dictionary;
      for (const std::string& word : c.words) dictionary.AddWord(word);
      const Engine engine(dictionary, 1, trie);
      const Board board(c.rows, c.cols, c.cells);
      Solution solution;
      for (const std::uint64_t budget :
           {std::uint64_t{1}, std::uint64_t{1000}, std::uint64_t{200000}}) {
        engine.Solve(board, solution, budget);
        EXPECT_TRUE(solution.Stopped()) << budget;
        EXPECT_EQ(solution.Steps(), budget);
        for (int i = 0; i < solution.Count(); ++i) {
          EXPECT_TRUE(dictionary.IsWord(std::string(solution.Word(i)))) << solution.Word(i);
        }
        expectPathsSpellWords(board, solution);
      }
      engine.Solve(Board(1, 2, {"x", "y"}), solution, 1000);
      EXPECT_FALSE(solution.Stopped());
      EXPECT_EQ(solution.Steps(), 0U);
    }
  }
}

TEST(EngineBoard, CellsAndEmptyCells) {
  for (const Engine::Trie trie : kTries) {
    SCOPED_TRACE(trieName(trie));
    Dictionary dictionary;
    for (const char* word : {"quit", "quite", "it", "tea", "ate"}) dictionary.AddWord(word);
    // "qu" counts both its letters; the empty cell keeps its place on a path.
    const Board board(2, 3, {"qu", "i", "t", "", "e", "a"});
    Solution solution;
    Engine(dictionary, 1, trie).Solve(board, solution);
    EXPECT_EQ(solutionWords(solution),
              (std::vector<std::string>{"quit", "quite", "it", "tea", "ate"}));
    EXPECT_EQ(solution.Points(0), 1);
    EXPECT_EQ(solution.Points(1), 2);
    EXPECT_EQ(solution.Points(2), 0);
    // "ate": a (1, 2), t (0, 2), e (1, 1); "tea" from t needs no empty cell.
    Engine(dictionary, 4, trie).Solve(board, solution);
    EXPECT_EQ(solutionWords(solution), (std::vector<std::string>{"quit", "quite"}));
    // The empty cell (1, 0) comes before e (1, 1) in row order, so the first
    // path of "equ" starts there: (1, 0), (1, 1), (0, 0).
    Dictionary through;
    through.AddWord("equ");
    Engine(through, 1, trie).Solve(board, solution);
    ASSERT_EQ(solution.Count(), 1);
    ASSERT_EQ(solution.PathLength(0), 3);
    EXPECT_EQ(solution.PathCell(0, 0), 3);
    EXPECT_EQ(solution.PathCell(0, 1), 4);
    EXPECT_EQ(solution.PathCell(0, 2), 0);
    through.AddWord("ei");
    const Board gap(1, 3, {"e", "", "i"});
    Engine(through, 1, trie).Solve(gap, solution);
    ASSERT_EQ(solutionWords(solution), std::vector<std::string>{"ei"});
    EXPECT_EQ(solution.PathLength(0), 3);
    EXPECT_EQ(solution.PathCell(0, 1), 1);
  }
}

// Bit i of the mask blocks cell i.
std::uint64_t cellBits(std::initializer_list<int> cells) {
  std::uint64_t bits = 0;
  for (const int cell : cells) bits |= std::uint64_t{1} << cell;
  return bits;
}

// A blocked cell is a hole: where an empty cell lets a path through, it
// does not, and words around it are found as on any board.
TEST(EngineBoard, BlockedCellsAreHoles) {
  Dictionary dictionary;
  for (const char* word : {"ah", "ei", "bad", "abc", "hge", "cab"}) dictionary.AddWord(word);
  const std::vector<std::string> ring = {"a", "b", "c", "d", "", "e", "f", "g", "h"};
  const std::vector<std::string> gap = {"e", "", "i"};
  const struct Case {
    const char* name;
    int rows;
    int cols;
    std::vector<std::string> cells;
    std::uint64_t blocked;
    std::vector<std::string> words;
  } cases[] = {
      // "ah" and "cab" cross the centre; the others go round it.
      {"empty centre", 3, 3, ring, 0, {"abc", "ah", "bad", "cab", "hge"}},
      {"blocked centre", 3, 3, ring, cellBits({4}), {"abc", "bad", "hge"}},
      {"empty gap", 1, 3, gap, 0, {"ei"}},
      {"blocked gap", 1, 3, gap, cellBits({1}), {}},
      // A blocked corner as well takes "abc" and "bad" with it.
      {"blocked a", 3, 3, {"", "b", "c", "d", "", "e", "f", "g", "h"}, cellBits({0, 4}), {"hge"}},
  };
  for (const Engine::Trie trie : kTries) {
    for (const Case& c : cases) {
      SCOPED_TRACE(trieName(trie) + ", " + c.name);
      const Board board(c.rows, c.cols, c.cells, c.blocked);
      for (int cell = 0; cell < board.CellCount(); ++cell) {
        EXPECT_EQ(board.Blocked(cell), ((c.blocked >> cell) & 1U) != 0) << cell;
      }
      EXPECT_EQ(board.BlockedCells(), c.blocked);
      Solution solution;
      Engine(dictionary, 1, trie).Solve(board, solution);
      std::vector<std::string> found = solutionWords(solution);
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, c.words);
      expectPathsSpellWords(board, solution);
    }
  }
}

// Boards that are all holes, or holes and a few letters, on which paths of
// empty cells or of one letter would be walked every one: there is nothing
// to walk, so the search ends after the few steps its letters take.
TEST(EngineBoard, BoardsOfBlockedCellsTakeNoWalk) {
  Dictionary dictionary;
  for (const std::string& word : {std::string(25, 'e'), std::string("tea"), std::string("eat"),
                                  std::string("ate"), std::string("ab")}) {
    dictionary.AddWord(word);
  }
  const std::uint64_t all = ~std::uint64_t{0};
  // t, e and a touching in a corner, a lone b in the far one: "ab" cannot
  // join.
  std::vector<std::string> few(64);
  few[0] = "t";
  few[1] = "e";
  few[8] = "a";
  few[63] = "b";
  const std::uint64_t fewBlocked = all & ~cellBits({0, 1, 8, 63});
  for (const Engine::Trie trie : kTries) {
    SCOPED_TRACE(trieName(trie));
    const Engine engine(dictionary, 1, trie);
    Solution solution;
    for (const auto& [rows, cols] : {std::pair<int, int>{5, 5}, {8, 8}, {1, 64}, {4, 4}}) {
      const int count = rows * cols;
      const std::uint64_t mask = count == 64 ? all : (std::uint64_t{1} << count) - 1;
      engine.Solve(
          Board(rows, cols, std::vector<std::string>(static_cast<std::size_t>(count)), mask),
          solution, 1);
      EXPECT_EQ(solution.Count(), 0) << rows << "x" << cols;
      EXPECT_FALSE(solution.Stopped());
      EXPECT_EQ(solution.Steps(), 0U);
    }
    const Board board(8, 8, few, fewBlocked);
    engine.Solve(board, solution, 10);
    EXPECT_FALSE(solution.Stopped());
    std::vector<std::string> found = solutionWords(solution);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"ate", "eat", "tea"}));
    expectPathsSpellWords(board, solution);
    // The same letters among e's walk far past that.
    std::vector<std::string> open = few;
    for (std::string& cell : open) {
      if (cell.empty()) cell = "e";
    }
    engine.Solve(Board(8, 8, open), solution, 1000);
    EXPECT_TRUE(solution.Stopped());
  }
}

TEST(EngineBoard, RejectsBadShapesAndCharacters) {
  struct Case {
    int rows;
    int cols;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {0, 4, {}},                                 // no rows
      {2, -1, {}},                                // negative columns
      {9, 8, std::vector<std::string>(72, "a")},  // more than 64 cells
      {65, 1, std::vector<std::string>(65, "a")},
      {2, 2, {"a", "b", "c"}},            // too few cells
      {2, 2, {"a", "b", "c", "d", "e"}},  // too many
      {2, 2, {"a", "B", "c", "d"}},       // upper case
      {2, 2, {"a", "b", "c1", "d"}},      // digit inside a cell
      {1, 2, {"a", "\xc3"}},              // UTF-8 cut short
      {1, 2, {"a", "\xc3\x89"}},          // upper case of another script
      {1, 2, {"a", "e\xcc\x81"}},         // a mark, which is no letter
  };
  for (const Case& c : cases) {
    EXPECT_THROW(Board(c.rows, c.cols, c.cells), std::invalid_argument) << c.rows << "x" << c.cols;
  }
  EXPECT_NO_THROW(Board(8, 8, std::vector<std::string>(64, "a")));
  EXPECT_NO_THROW(Board(1, 64, std::vector<std::string>(64, "")));
  EXPECT_NO_THROW(Board(1, 3, {"\xc3\xa9", "\xc3\x9f", "\xd0\xb6"}));  // é ß ж
  // A blocked cell holds no letters, and the mask names cells of the board.
  EXPECT_THROW(Board(2, 2, {"a", "b", "c", "d"}, cellBits({2})), std::invalid_argument);
  EXPECT_THROW(Board(2, 2, {"a", "", "", "d"}, cellBits({1, 4})), std::invalid_argument);
  EXPECT_THROW(Board(1, 63, std::vector<std::string>(63), cellBits({63})), std::invalid_argument);
  EXPECT_THROW(Board(2, 2, {"a", "B", "", ""}, cellBits({2, 3})), std::invalid_argument);
  EXPECT_NO_THROW(Board(8, 8, std::vector<std::string>(64), ~std::uint64_t{0}));
  // Without a mask no cell is blocked, the empty ones included.
  const Board open(1, 3, {"a", "", "b"});
  EXPECT_EQ(open.BlockedCells(), 0U);
  EXPECT_FALSE(open.Blocked(1));
  EXPECT_FALSE(Board(gridOf(std::vector<std::string>(16))).Blocked(0, 0));
}

TEST(EngineBoard, PointsByLength) {
  const int expected[] = {0, 0, 0, 1, 1, 2, 3, 5, 11, 11, 11};
  for (int length = 0; length <= 10; ++length) {
    EXPECT_EQ(grilex::WordPoints(length), expected[length]) << length;
  }
  EXPECT_EQ(grilex::WordPoints(40), 11);
}

TEST(EngineBoard, EmptyDictionaryAndZeroMinimum) {
  for (const Engine::Trie trie : kTries) {
    SCOPED_TRACE(trieName(trie));
    Dictionary empty;
    const Board board(2, 2, {"a", "b", "c", "d"});
    Solution solution;
    Engine(empty, 1, trie).Solve(board, solution);
    EXPECT_EQ(solution.Count(), 0);
    EXPECT_EQ(solution.TotalPoints(), 0);
    // A minimum below 1 means 1: the empty string is never a word found.
    Dictionary one;
    one.AddWord("");
    one.AddWord("a");
    const Engine engine(one, 0, trie);
    EXPECT_EQ(engine.MinLength(), 1);
    engine.Solve(board, solution);
    EXPECT_EQ(solutionWords(solution), std::vector<std::string>{"a"});
  }
}

// The vector form of the neighbour test against the plain loop that stands
// in for it where there are no vector instructions.
TEST(EngineSearch, VectorWaysMatchThePlainLoop) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> letter(0, NUM_CHARS);
  for (int round = 0; round < 20000; ++round) {
    std::uint32_t letters[8];
    // One letter bit a neighbour, or 0 for a place past the last neighbour.
    for (std::uint32_t& bit : letters) {
      const int which = letter(random);
      bit = which == NUM_CHARS ? 0 : std::uint32_t{1} << which;
    }
    // A node's mask: some children and maybe the word bit.
    const std::uint32_t mask = static_cast<std::uint32_t>(random()) & 0x83FFFFFFU;
    ASSERT_EQ(grilex::detail::continuingWays(letters, mask),
              grilex::detail::continuingWaysPortable(letters, mask))
        << std::hex << mask;
  }
  const std::uint32_t none[8] = {};
  EXPECT_EQ(grilex::detail::continuingWays(none, 0xFFFFFFFFU), 0U);
  const std::uint32_t all[8] = {1, 2, 4, 8, 16, 32, 64, 1U << 25};
  EXPECT_EQ(grilex::detail::continuingWays(all, 0x03FFFFFFU), 0xFFU);
  EXPECT_EQ(grilex::detail::continuingWays(all, 0x80000000U), 0U);
}

}  // namespace
