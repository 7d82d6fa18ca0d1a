/*
 * Checks the Grilex class in-process by comparing its reports, saved word files and counts with
 * exact text. A SolverFixture writes the word list to a temporary folder, loads a solver from that
 * file and sets the board; Solve then returns what one search prints. Several tests search twice
 * with one solver, so they also check that nothing from an earlier search leaks into the next.
 */
#include "grilex/Grilex.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/basic_solver_texts.h"
#include "support/process.h"

namespace {

using grilex_test::TempDir;

// Cells are strings, not characters, so a test can put "qu" or "" in one. Comments below give
// positions as (row, column), counted from 0.
const BoardGrid kBuiltIn = {
    {{"a", "u", "c", "o"}, {"n", "l", "n", "i"}, {"o", "s", "a", "e"}, {"m", "a", "i", "e"}}};

using grilex_test::kTenWords;

// A solver over `board` with the words of `words`, in a folder of its own.
class SolverFixture {
 public:
  SolverFixture(const std::string& words, const BoardGrid& board)
      : solver_(writeWords(dir_, words)) {
    solver_.SetBoard(board);
  }
  Grilex& solver() { return solver_; }
  std::string Solve(bool showBoard) {
    std::ostringstream out;
    solver_.SolveBoard(showBoard, out);
    return out.str();
  }
  const TempDir& dir() const { return dir_; }

 private:
  // Static because it runs while solver_ is still being constructed; the path it returns is the
  // constructor's argument.
  static std::string writeWords(const TempDir& dir, const std::string& words) {
    dir.Write("dictionary.txt", words);
    return dir.File("dictionary.txt");
  }
  // Must stay declared before solver_: members are initialised in declaration order, and solver_'s
  // initialiser already writes into this folder.
  TempDir dir_;
  Grilex solver_;
};

TEST(GrilexTest, PlainReportFollowsDiscoveryOrder) {
  SolverFixture fixture(kTenWords, kBuiltIn);
  // The order follows the starting cell, row by row: a (0,0), l (1,1), s (2,1), a (2,2), m (3,0).
  // "sal" precedes "salon" because it ends earlier on the same path, and "a" is listed once
  // although three cells hold it.
  EXPECT_EQ(fixture.Solve(false), "1\ta\n2\tlo\n3\tsal\n4\tsalon\n5\tai\n6\tmoa\n");
  EXPECT_TRUE(fixture.solver().SaveSolve(fixture.dir().File("found.txt")));
  // The saved file is alphabetical and unnumbered, unlike the report.
  EXPECT_EQ(fixture.dir().Read("found.txt"), "a\nai\nlo\nmoa\nsal\nsalon\n");
  EXPECT_EQ(fixture.solver().WordsFound().WordCount(), 6);
  // A second search numbers from 1 again and writes the same report.
  EXPECT_EQ(fixture.Solve(false), "1\ta\n2\tlo\n3\tsal\n4\tsalon\n5\tai\n6\tmoa\n");
}

TEST(GrilexTest, DetailedReportFramesThePath) {
  SolverFixture fixture("sal", kBuiltIn);
  EXPECT_EQ(fixture.Solve(true), grilex_test::kSalDetail);
  EXPECT_EQ(fixture.Solve(false), "1\tsal\n");
}

TEST(GrilexTest, WhatIsNotFound) {
  struct Case {
    const char* name;
    const char* words;
  };
  // The board's other o, at (2,0), is two rows below u, so it does not touch it either.
  const Case cases[] = {
      {"empty dictionary", ""},
      {"needs one cell twice", "sas lol aua"},  // s-a-s only through one s
      {"letters not touching", "uo cm"},        // u (0,1) and o (0,3)
  };
  for (const auto& c : cases) {
    SolverFixture fixture(c.words, kBuiltIn);
    EXPECT_EQ(fixture.Solve(false), "") << c.name;
    EXPECT_EQ(fixture.solver().WordsFound().WordCount(), 0) << c.name;
  }
}

TEST(GrilexTest, CellsAreJoinedAsStrings) {
  BoardGrid board = kBuiltIn;
  board[0][0] = "qu";
  board[0][1] = "";
  SolverFixture fixture("qu qua quu quiet quo qn", board);
  // "qu" is spelt by the one cell; the empty cell (0, 1) joins q-u to c.
  EXPECT_EQ(fixture.Solve(false), "1\tqu\n");
  // The empty cell adds no letter but still takes a step: the framed path below numbers it 2,
  // between 'qu' as 1 and 'c' as 3.
  SolverFixture other("quc qun qul", board);
  EXPECT_EQ(other.Solve(false), "1\tquc\n2\tqun\n3\tqul\n");
  SolverFixture framed("quc", board);
  EXPECT_EQ(framed.Solve(true),
            "Word: quc\n"
            "Number of Words: 1\n"
            " 'qu'  ''  'c'   o  \t  1    2    3    0  \n"
            "  n    l    n    i  \t  0    0    0    0  \n"
            "  o    s    a    e  \t  0    0    0    0  \n"
            "  m    a    i    e  \t  0    0    0    0  \n"
            "\n");
}

TEST(GrilexTest, InvalidCellThrowsAndLeavesItsMarks) {
  BoardGrid board = kBuiltIn;
  board[0][1] = "Q";
  SolverFixture fixture("a", board);
  std::ostringstream out;
  EXPECT_THROW(fixture.solver().SolveBoard(false, out), DictionaryError);
  // "a" at (0, 0) is found before the search steps through (0, 1).
  EXPECT_EQ(out.str(), "1\ta\n");
  // The word found before the throw stays recorded.
  EXPECT_EQ(fixture.solver().WordsFound().WordCount(), 1);
  std::ostringstream display;
  fixture.solver().PrintBoard(display);
  EXPECT_NE(display.str().find("'a'"), std::string::npos) << display.str();
  // A new board clears the marks.
  fixture.solver().SetBoard(kBuiltIn);
  EXPECT_EQ(fixture.Solve(false), "1\ta\n");
}

TEST(GrilexTest, AccessorsReturnCopies) {
  SolverFixture fixture("cat dog cat", kBuiltIn);
  Dictionary copy = fixture.solver().GetDictionary();
  // "cat" is listed twice but counts once.
  EXPECT_EQ(copy.WordCount(), 2);
  copy.AddWord("emu");
  EXPECT_EQ(fixture.solver().GetDictionary().WordCount(), 2);
  EXPECT_EQ(fixture.solver().WordsFound().WordCount(), 0);
  // With no search run yet, saving still succeeds and writes an empty file.
  ASSERT_TRUE(fixture.solver().SaveSolve(fixture.dir().File("found.txt")));
  EXPECT_EQ(fixture.dir().Read("found.txt"), "");
}

}  // namespace
