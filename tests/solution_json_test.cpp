// The JSON of a search, written straight as text for solve, batch and serve,
// must be the bytes nlohmann's compact dump gives for the same object, built
// field by field: escapes, null for blocked cells, invalid UTF-8 replaced,
// the line number first when there is one.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <vector>

#include "grilex/Engine.h"
#include "grilex/Lexicon.h"
#include "grilex_cli.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds the object that the text is compared with. An ordered_json keeps its keys as inserted, so
// the order of the assignments below is part of the expected bytes.
Json expected(const grilex::Board& board, const std::string& dictionary,
              const grilex::Solution& solution, const std::vector<int>& order, long long line) {
  Json cells = Json::array();
  for (int row = 0; row < board.Rows(); ++row) {
    Json cellRow = Json::array();
    for (int col = 0; col < board.Cols(); ++col) {
      cellRow.push_back(board.Blocked(row, col) ? Json(nullptr) : Json(board.Cell(row, col)));
    }
    cells.push_back(cellRow);
  }
  Json words = Json::array();
  for (const int i : order) {
    Json path = Json::array();
    for (int step = 0; step < solution.PathLength(i); ++step) {
      const int cell = solution.PathCell(i, step);
      // Cells are numbered row by row: with 3 columns, cell 4 becomes [1,1].
      path.push_back({cell / board.Cols(), cell % board.Cols()});
    }
    // Each inner pair starts with a string, so nlohmann makes this list an object; the pair of
    // numbers above stays an array.
    words.push_back(
        {{"word", std::string(solution.Word(i))}, {"points", solution.Points(i)}, {"path", path}});
  }
  Json object = Json::object();
  // A line of 0 means no line number, and the key is then left out altogether.
  if (line > 0) object["line"] = line;
  object["rows"] = board.Rows();
  object["cols"] = board.Cols();
  object["board"] = cells;
  object["dictionary"] = dictionary;
  object["words"] = words;
  object["count"] = solution.Count();
  object["points"] = solution.TotalPoints();
  return object;
}

TEST(SolutionJsonTest, TextIsTheDumpOfTheObject) {
  const grilex::Lexicon lexicon =
      grilex::Lexicon::FromWords({"qua", "quat", "tea", "eat", "ate", "straße", "ße", "eta"});
  const grilex::Engine engine(lexicon, 1);
  // The mask 0b100100 sets bits 2 and 5, the last column of the 2 x 3 board, where the cell texts
  // are empty. In the name that is not UTF-8, \xff is never a valid byte and \xc3 lacks the second
  // byte it calls for.
  const struct Case {
    const char* name;
    grilex::Board board;
    std::string dictionary;
    long long line;
  } cases[] = {
      {"plain", grilex::Board(2, 2, {"t", "e", "a", "t"}), "words.glx", 0},
      {"a line number", grilex::Board(2, 2, {"t", "e", "a", "t"}), "words.glx", 41},
      {"cells of several letters and holes",
       grilex::Board(2, 3, {"qu", "a", "", "t", "e", ""}, 0b100100), "dir/words.txt", 7},
      {"letters of two bytes", grilex::Board(1, 6, {"s", "t", "r", "a", "ß", "e"}), "de.glx", 0},
      {"a name with quotes and backslashes", grilex::Board(1, 3, {"e", "a", "t"}),
       R"(a "quoted" \ name.glx)", 3},
      {"a name with controls", grilex::Board(1, 3, {"e", "a", "t"}), "tab\tctl\x01\x7f.glx", 0},
      {"a name that is not UTF-8", grilex::Board(1, 3, {"e", "a", "t"}), "bad\xff\xc3name", 0},
      {"no words", grilex::Board(1, 1, {"x"}), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grilex::Solution solution;
    engine.Solve(c.board, solution);
    // Holds the index of each word found. No listed word has an x, so the last case passes an
    // empty order and checks an empty "words" array.
    std::vector<int> order(static_cast<std::size_t>(solution.Count()));
    std::iota(order.begin(), order.end(), 0);
    // Reversed too: the words come in the order given.
    for (int pass = 0; pass < 2; ++pass) {
      // Text already in the string must survive, since the function is to append and not
      // overwrite.
      std::string text = "before";
      grilex_cli::AppendSolutionJson(text, c.board, c.dictionary, solution, order, c.line);
      // An indent of -1 is the compact form, false keeps letters such as ß as raw bytes, and
      // replace puts U+FFFD for invalid bytes where the default would throw.
      EXPECT_EQ(text, "before" + expected(c.board, c.dictionary, solution, order, c.line)
                                     .dump(-1, ' ', false, Json::error_handler_t::replace));
      std::reverse(order.begin(), order.end());
    }
  }
}

}  // namespace
