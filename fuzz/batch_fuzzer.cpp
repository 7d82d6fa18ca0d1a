// Runs the line handling of grilex batch on arbitrary bytes: the ordered run
// splits them into lines exactly as a plain split does (long lines cut but
// counted whole, every byte accounted for, lines in order), each line is
// blank, a board or a notation error and never anything else, and every word
// found on a board is a dictionary word with a path that spells it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OrderedRun.h"
#include "fuzz_support.h"
#include "grilex/Dictionary.h"
#include "grilex/Engine.h"
#include "grilex_cli.h"

namespace {

const char* const kWords[] = {"a",   "at",    "eat", "east",  "ease",  "sea",  "seat", "set",
                              "tea", "tease", "ate", "quest", "quate", "tset", "eta",  "sate"};

struct Lines {
  std::vector<std::string> results;
};

bool blank(const std::string& line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  FuzzedDataProvider input(data, size);
  grilex_cli::BoardOptions boardOptions;
  boardOptions.qu = input.ConsumeBool();
  const char* const sizes[] = {"", "2x2", "1x3", "3x1", "2x3", "8x8"};
  boardOptions.size = sizes[input.ConsumeIntegralInRange<std::size_t>(0, 5)];
  grilex_cli::ResolveSize(boardOptions);
  grilex::OrderedRunOptions options;
  options.jobs = input.ConsumeIntegralInRange(1, 3);
  options.chunkLines = input.ConsumeIntegralInRange<std::size_t>(1, 8);
  options.chunksPerJob = input.ConsumeIntegralInRange<std::size_t>(1, 3);
  options.maxLineBytes = input.ConsumeIntegralInRange<std::size_t>(1, 300);
  const std::string text = input.ConsumeRemainingBytesAsString();

  // The lines as a plain split gives them.
  std::vector<std::string> expected;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string::npos ? text.size() : feed;
    expected.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  static const Dictionary dictionary = [] {
    Dictionary words;
    for (const char* word : kWords) words.AddWord(word);
    return words;
  }();
  static const std::set<std::string> wordSet(std::begin(kWords), std::end(kWords));
  static const grilex::Engine engine(dictionary, 1);

  std::istringstream in(text);
  std::size_t seen = 0;
  std::uint64_t bytes = 0;
  grilex::RunOrdered<Lines>(
      in, options,
      [&](int, grilex::LineChunk<Lines>& chunk) {
        chunk.result.results.clear();
        grilex::Solution solution;
        for (std::size_t i = 0; i < chunk.count; ++i) {
          std::string line = chunk.lines[i];
          if (chunk.Cut(i)) {
            FUZZ_CHECK(chunk.lengths[i] > options.maxLineBytes);
            continue;
          }
          if (!line.empty() && line.back() == '\r') line.pop_back();
          if (blank(line)) continue;
          try {
            const grilex::Board board = grilex_cli::ParseBoard(line, boardOptions);
            FUZZ_CHECK(board.CellCount() >= 1 && board.CellCount() <= grilex::MAX_CELLS);
            // A small budget: the fuzzer's time goes on many boards, not on
            // long walks over repeated letters.
            engine.Solve(board, solution, 2000);
            grilex_fuzz::PlainBoard plain{board.Rows(), board.Cols(), board.Cells(), {}};
            for (int cell = 0; cell < board.CellCount(); ++cell) {
              // The notation gives no empty cell that paths pass through.
              FUZZ_CHECK(board.Cell(cell).empty() == board.Blocked(cell));
              plain.blocked.push_back(board.Blocked(cell));
            }
            for (int w = 0; w < solution.Count(); ++w) {
              const std::string word(solution.Word(w));
              FUZZ_CHECK(wordSet.count(word) == 1);
              std::vector<int> path;
              for (int step = 0; step < solution.PathLength(w); ++step)
                path.push_back(solution.PathCell(w, step));
              FUZZ_CHECK(grilex_fuzz::IsTracingPath(plain, path, word));
            }
            chunk.result.results.push_back(grilex_cli::BoardNotation(board));
          } catch (const grilex_cli::CliError& error) {
            FUZZ_CHECK(error.status == grilex_cli::STATUS_USAGE);
            FUZZ_CHECK(!error.message.empty());
          }
        }
      },
      [&](grilex::LineChunk<Lines>& chunk) {
        FUZZ_CHECK(chunk.firstLine == static_cast<long long>(seen) + 1);
        for (std::size_t i = 0; i < chunk.count; ++i, ++seen) {
          FUZZ_CHECK(seen < expected.size());
          const std::string& whole = expected[seen];
          FUZZ_CHECK(chunk.lengths[i] == whole.size());
          FUZZ_CHECK(chunk.lines[i] == whole.substr(0, options.maxLineBytes));
        }
        bytes += chunk.bytes;
      });
  FUZZ_CHECK(seen == expected.size());
  FUZZ_CHECK(bytes == text.size());
  return 0;
}
