// Boards per second, side by side on the same boards and the same word list:
// Grilex::SolveBoard with its plain report going nowhere, the engine on one
// thread, and the engine on several threads sharing one dictionary. At the end
// it prints the engine's rate over SolveBoard's, and each thread count's rate
// over that many times the rate of one thread, each the median of five runs.
//
// The boards are 4 x 4 with letters drawn uniformly from a fixed seed, or,
// for the engine, the boards of the file named by GRILEX_BENCH_BOARDS, one per
// line as grilex batch reads them (one letter a cell, rows optionally
// separated by "/"), so that bench/batch_bench.sh can set the whole process
// of grilex batch beside the engine on the same boards. The word list is
// data/words.txt, or the file named by GRILEX_BENCH_WORDS.
//
// Worst/NAME solves one board built to be slow, through the direct trie that
// grilex solve walks, and reports its steps: repeated common letters, with
// and without blocked cells among them, and boards that are all or nearly
// all blocked.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex/Grilex.h"
#include "grilex/RandomBoards.h"

namespace {

constexpr int kBoardCount = 4096;
constexpr std::uint64_t kSeed = 20240601;

std::string wordsFile() {
  const char* fromEnvironment = std::getenv("GRILEX_BENCH_WORDS");
  return fromEnvironment != nullptr ? fromEnvironment : GRILEX_WORDS_FILE;
}

const std::vector<BoardGrid>& boards() {
  static const std::vector<BoardGrid> grids = [] {
    grilex::Random random(kSeed);
    const grilex::LetterDraw letters = grilex::LetterDraw::Uniform();
    std::vector<BoardGrid> result(kBoardCount);
    for (BoardGrid& grid : result) {
      for (auto& row : grid) {
        for (std::string& cell : row) cell.assign(1, letters.Draw(random));
      }
    }
    return result;
  }();
  return grids;
}

// A board as the engine takes it.
struct CellBoard {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> cells;
};

// The boards of `file`, or an empty list with a message on standard error
// when a line is not rows of single letters of one length.
std::vector<CellBoard> readBoards(const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    std::cerr << "throughput_bench: cannot read " << file << "\n";
    return {};
  }
  std::vector<CellBoard> result;
  std::string line;
  long long number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    CellBoard board;
    int rowLength = 0;
    bool good = true;
    for (const char c : line) {
      if (c == '/') {
        good = good && rowLength > 0 && (board.cols == 0 || rowLength == board.cols);
        board.cols = rowLength;
        rowLength = 0;
        ++board.rows;
      } else {
        good = good && c >= 'a' && c <= 'z';
        board.cells.emplace_back(1, c);
        ++rowLength;
      }
    }
    if (board.rows > 0) {
      good = good && rowLength == board.cols;
      ++board.rows;
    } else {
      board.cols = static_cast<int>(std::lround(std::sqrt(static_cast<double>(rowLength))));
      board.rows = board.cols;
      good = good && board.cols * board.cols == rowLength;
    }
    good = good && board.cells.size() <= static_cast<std::size_t>(grilex::MAX_CELLS);
    if (!good) {
      std::cerr << "throughput_bench: " << file << ":" << number
                << ": not a board of one letter a to z a cell\n";
      return {};
    }
    result.push_back(std::move(board));
  }
  if (result.empty()) std::cerr << "throughput_bench: no boards in " << file << "\n";
  return result;
}

// What the engine solves: the boards of GRILEX_BENCH_BOARDS, else those of
// boards().
const std::vector<CellBoard>& engineBoards() {
  static const std::vector<CellBoard> list = [] {
    const char* file = std::getenv("GRILEX_BENCH_BOARDS");
    if (file != nullptr) return readBoards(file);
    std::vector<CellBoard> result;
    for (const BoardGrid& grid : boards()) {
      CellBoard board{BOARD_SIZE, BOARD_SIZE, {}};
      for (const auto& row : grid) board.cells.insert(board.cells.end(), row.begin(), row.end());
      result.push_back(std::move(board));
    }
    return result;
  }();
  return list;
}

const Dictionary& dictionary() {
  static const Dictionary words(wordsFile());
  return words;
}

// Swallows everything written to it.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

void solveBoard(benchmark::State& state) {
  static Grilex grilex(wordsFile());
  NullBuffer buffer;
  std::ostream null(&buffer);
  const std::vector<BoardGrid>& grids = boards();
  std::size_t next = 0;
  for (auto _ : state) {
    grilex.SetBoard(grids[next]);
    grilex.SolveBoard(false, null);
    next = (next + 1) % grids.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// The minimum length of 1 makes the engine find every word SolveBoard does.
void engine(benchmark::State& state) {
  static const grilex::Engine search(dictionary(), 1, grilex::Engine::Trie::Packed);
  const std::vector<CellBoard>& list = engineBoards();
  grilex::Solution solution;
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * list.size() /
                     static_cast<std::size_t>(state.threads());
  long long words = 0;
  for (auto _ : state) {
    const CellBoard& board = list[next];
    search.Solve(grilex::Board(board.rows, board.cols, board.cells), solution);
    words += solution.Count();
    next = (next + 1) % list.size();
  }
  benchmark::DoNotOptimize(words);
  state.SetItemsProcessed(state.iterations());
}

// A board of `rows` x `cols` given row by row as one letter a cell, "." for
// a blocked one.
grilex::Board worstBoard(int rows, int cols, const std::string& text) {
  std::vector<std::string> cells;
  std::uint64_t blocked = 0;
  for (std::size_t cell = 0; cell < text.size(); ++cell) {
    if (text[cell] == '.') blocked |= std::uint64_t{1} << cell;
    cells.emplace_back(text[cell] == '.' ? std::string() : std::string(1, text[cell]));
  }
  return {rows, cols, cells, blocked};
}

// `pattern` repeated over `count` cells.
std::string tiled(const std::string& pattern, int count) {
  std::string text;
  while (static_cast<int>(text.size()) < count) text += pattern;
  return text.substr(0, static_cast<std::size_t>(count));
}

struct WorstCase {
  const char* name;
  int rows;
  int cols;
  std::string cells;
};

std::vector<WorstCase> worstCases() {
  return {
      {"es_8x8", 8, 8, tiled("es", 64)},
      {"ssnes_8x8", 8, 8, "ssssnessenesneseslessesseeesnssesssseesssnenssseesesessssssssses"},
      {"esirant_8x8", 8, 8, tiled("esirant", 64)},
      {"eairt_6x6", 6, 6, tiled("eairt", 36)},
      {"seaoi_5x5", 5, 5, tiled("seaoi", 25)},
      // Every third cell blocked: the letters still touch across the holes.
      {"es_holes_8x8", 8, 8, tiled("es.", 64)},
      // Checked blocks: the open cells touch only corner to corner.
      {"es_checked_8x8", 8, 8,
       [] {
         std::string text;
         for (int cell = 0; cell < 64; ++cell) {
           text += (cell / 8 + cell % 8) % 2 == 0 ? "es"[(cell / 8) % 2] : '.';
         }
         return text;
       }()},
      {"blocked_8x8", 8, 8, std::string(64, '.')},
      {"blocked_5x5", 5, 5, std::string(25, '.')},
      {"few_letters_8x8", 8, 8, "sea." + std::string(56, '.') + "tea."},
  };
}

void worst(benchmark::State& state, const WorstCase& c) {
  static const grilex::Engine search(dictionary(), 3);
  const grilex::Board board = worstBoard(c.rows, c.cols, c.cells);
  grilex::Solution solution;
  for (auto _ : state) search.Solve(board, solution);
  state.counters["steps"] = static_cast<double>(solution.Steps());
  state.counters["words"] = solution.Count();
  state.counters["stopped"] = solution.Stopped() ? 1 : 0;
}

// Prints as usual, and keeps each run's boards per second for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" ||
          run.error_occurred) {
        continue;
      }
      const auto rate = run.counters.find("items_per_second");
      if (rate == run.counters.end()) continue;
      const std::string name = run.benchmark_name();
      if (name.rfind("Worst", 0) == 0) continue;
      (name.rfind("SolveBoard", 0) == 0 ? solveBoardRate : engineRates[run.threads]) =
          rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios(std::ostream& out) const {
    const auto one = engineRates.find(1);
    if (one == engineRates.end()) return;
    char line[160];
    if (solveBoardRate > 0) {
      std::snprintf(
          line, sizeof line,
          "engine on 1 thread / SolveBoard: %.0f / %.0f boards/s = %.1f x (target 50 x)\n",
          one->second, solveBoardRate, one->second / solveBoardRate);
      out << line;
    }
    for (const auto& [threads, rate] : engineRates) {
      if (threads == 1) continue;
      std::snprintf(line, sizeof line,
                    "engine on %lld threads / (%lld x 1 thread): %.0f / %.0f boards/s = %.2f "
                    "(target 0.8)\n",
                    static_cast<long long>(threads), static_cast<long long>(threads), rate,
                    static_cast<double>(threads) * one->second,
                    rate / (static_cast<double>(threads) * one->second));
      out << line;
    }
  }

 private:
  double solveBoardRate = 0;
  std::map<std::int64_t, double> engineRates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (dictionary().WordCount() == 0) {
    std::cerr << "throughput_bench: no words in " << wordsFile() << std::endl;
    return 1;
  }
  if (engineBoards().empty()) return 1;

  // Medians of a few runs each: a single run on a shared machine can be far
  // off.
  constexpr int kRepetitions = 5;
  benchmark::RegisterBenchmark("SolveBoard", solveBoard)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMicrosecond);
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<int> threadCounts;
  for (int threads = 1; threads < cores; threads *= 2) threadCounts.push_back(threads);
  threadCounts.push_back(cores < 1 ? 1 : cores);
  for (const int threads : threadCounts) {
    benchmark::RegisterBenchmark("Engine", engine)
        ->Threads(threads)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }

  for (const WorstCase& c : worstCases()) {
    benchmark::RegisterBenchmark((std::string("Worst/") + c.name).c_str(), worst, c)
        ->Unit(benchmark::kMillisecond);
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(std::cout);
  benchmark::Shutdown();
  return 0;
}
