// grilex batch: many boards, one per line, solved on several threads sharing
// one loaded dictionary, with one result line per board in input order.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "Engine.h"
#include "OrderedRun.h"
#include "Progress.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

// What one chunk of lines came to. A worker fills it without a lock, and the calling thread later
// prints it and adds its counts to the totals, which keeps the output in input order.
struct ChunkResult {
  std::string out;
  std::string err;
  long long boards = 0;
  long long words = 0;
  long long failed = 0;
};

// An empty line counts as blank too, since the search then finds nothing. The line feed is not in
// the set because reading by lines has already removed it.
bool blank(const std::string& line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string::npos;
}

// The size of the input when it is a regular file, else 0.
std::uintmax_t inputSize(const std::string& file) {
  struct stat status {};
  // An empty name stands for standard input, so descriptor 0 is asked instead; a file redirected
  // into the command still gives its size, while a pipe or terminal gives 0.
  const int result = file.empty() ? fstat(0, &status) : stat(file.c_str(), &status);
  return result == 0 && S_ISREG(status.st_mode) ? static_cast<std::uintmax_t>(status.st_size) : 0;
}

// Rounds to `decimals` places: 1.23456 with 3 gives "1.235".
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

int RunBatch(int argc, char** argv) {
  CLI::App app(
      "Solves many boards, one per line, on several threads. Each board gives one line in "
      "input order: the board, the number of words and the points, separated by tabs. "
      "Blank lines are skipped; a line that is not a board is reported on standard error "
      "with its number, and the run goes on.",
      "grilex batch");
  std::string file;
  BoardOptions boardOptions;
  DictionaryOptions dictionaryOptions;
  std::string format = "text";
  const unsigned hardware = std::thread::hardware_concurrency();
  // The library may answer 0 when it cannot tell the number of threads; at least one is needed.
  int jobs = hardware == 0 ? 1 : static_cast<int>(hardware);
  app.add_option("FILE", file, "Boards one per line; standard input when absent or -");
  AddBoardOptions(app, boardOptions, false);
  AddDictionaryOptions(app, dictionaryOptions);
  app.add_option("--format", format,
                 "text: board, words and points separated by tabs; json: one object per line, "
                 "as grilex solve --format json gives, with the input line number first")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  app.add_option("-j,--jobs", jobs, "Threads solving boards (default: the hardware threads)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
  std::uint64_t maxSteps = 0;
  AddMaxStepsOption(app, maxSteps);

  return RunCommand(app, argc, argv, [&] {
    // The result is dropped: the call is made here only so that a size it rejects ends the run
    // before the dictionary is loaded.
    if (!boardOptions.size.empty()) ParseSize(boardOptions.size);
    // From here on an empty name is the only mark of standard input, which the tests below rely
    // on.
    if (file == "-") file.clear();
    std::ifstream opened;
    if (!file.empty()) {
      opened.open(file, std::ios::binary);
      if (!opened.is_open()) {
        throw CliError{STATUS_FAILED,
                       "cannot read " + Printable(file) + ": " + std::strerror(errno)};
      }
    }
    std::istream& in = file.empty() ? std::cin : opened;
    const std::string inputName = file.empty() ? "standard input" : Printable(file);

    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    // Built once and shared by all workers, as Solve is const. It reads `loaded.words`, so
    // `loaded` must be declared first and outlive it.
    const grilex::Engine engine(loaded.words, dictionaryOptions.minLength,
                                grilex::Engine::Trie::Packed);
    const bool json = format == "json";
    // One entry per worker, picked by worker number, so threads never share scratch space and need
    // no lock for it.
    std::vector<grilex::Solution> solutions(static_cast<std::size_t>(jobs));
    std::vector<std::vector<int>> orders(static_cast<std::size_t>(jobs));

    // Runs on the worker threads. A CliError costs only the line it came from; anything else
    // leaves the lambda and stops the whole run.
    const auto work = [&](int worker, grilex::LineChunk<ChunkResult>& chunk) {
      ChunkResult& result = chunk.result;
      // Chunks are reused, so what an earlier batch of lines left here must go first.
      result.out.clear();
      result.err.clear();
      result.boards = result.words = result.failed = 0;
      grilex::Solution& solution = solutions[static_cast<std::size_t>(worker)];
      for (std::size_t i = 0; i < chunk.count; ++i) {
        std::string& line = chunk.lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (blank(line)) continue;
        const long long number = chunk.firstLine + static_cast<long long>(i);
        try {
          const grilex::Board board = ParseBoard(line, boardOptions);
          engine.Solve(board, solution, maxSteps);
          // A search cut short may lack words, so it is reported as a failed line by the catch
          // below, before anything is added to the output or the board count.
          if (solution.Stopped()) throw CliError{STATUS_USAGE, StoppedAfter(solution.Steps())};
          ++result.boards;
          result.words += solution.Count();
          if (json) {
            std::vector<int>& order = orders[static_cast<std::size_t>(worker)];
            order.resize(static_cast<std::size_t>(solution.Count()));
            // The identity order 0, 1, 2 and so on lists the words as the search met them.
            std::iota(order.begin(), order.end(), 0);
            nlohmann::ordered_json object = {{"line", number}};
            object.update(SolutionJson(board, loaded.file, solution, order));
            // An indent of -1 keeps the object on one line. Bytes that are not UTF-8 are replaced,
            // as the default handler would throw an exception the catch below does not take,
            // ending the run.
            result.out +=
                object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
          } else {
            result.out += BoardNotation(board);
            result.out += '\t' + std::to_string(solution.Count()) + '\t' +
                          std::to_string(solution.TotalPoints());
          }
          result.out += '\n';
        } catch (const CliError& error) {
          ++result.failed;
          result.err += "grilex: " + inputName + ", line " + std::to_string(number) + ": " +
                        error.message + '\n';
        }
      }
    };

    grilex::Progress progress(std::cerr, grilex::IsTerminal(2), inputSize(file));
    // Results shown on the same terminal as the bar must not be drawn over,
    // and boards typed at a terminal are answered one by one.
    const bool outputIsTerminal = grilex::IsTerminal(1);
    const bool typed = file.empty() && grilex::IsTerminal(0);
    long long boards = 0;
    long long words = 0;
    long long failed = 0;
    std::uintmax_t bytes = 0;
    // Called on one thread, chunk by chunk in input order, so the totals above need no lock.
    const auto emit = [&](grilex::LineChunk<ChunkResult>& chunk) {
      const ChunkResult& result = chunk.result;
      if (outputIsTerminal) progress.Hide();
      std::cout.write(result.out.data(), static_cast<std::streamsize>(result.out.size()));
      if (typed) std::cout.flush();
      // Throwing here makes RunOrdered stop and join its workers, so a closed output does not
      // leave the remaining boards being solved for nothing.
      if (!std::cout) throw CliError{STATUS_FAILED, "cannot write standard output"};
      if (!result.err.empty()) progress.Message(result.err);
      boards += result.boards;
      words += result.words;
      failed += result.failed;
      bytes += chunk.bytes;
      progress.Update(boards + failed, bytes);
    };

    grilex::OrderedRunOptions options;
    options.jobs = jobs;
    // A worker fills its chunk before solving it, so with the default of 64 a person typing would
    // see no answer until 64 lines were in.
    if (typed) options.chunkLines = 1;
    try {
      grilex::RunOrdered<ChunkResult>(in, options, work, emit);
    } catch (const std::ios_base::failure&) {
      progress.Finish();
      throw CliError{STATUS_FAILED, "cannot read " + inputName};
    } catch (...) {
      progress.Finish();
      throw;
    }
    // Buffered output may fail only when it is flushed, so the stream is tested after this.
    std::cout.flush();
    progress.Finish();
    if (!std::cout) throw CliError{STATUS_FAILED, "cannot write standard output"};
    const double seconds = progress.Seconds();
    // The summary goes to standard error, apart from the results. 500 boards in 0.25 seconds show
    // as 2000 boards/s; a time of 0 shows 0 rather than dividing by it.
    std::cerr << "grilex: " << boards << (boards == 1 ? " board, " : " boards, ") << words
              << (words == 1 ? " word, " : " words, ") << fixed(seconds, 3) << " seconds ("
              << fixed(seconds > 0 ? static_cast<double>(boards) / seconds : 0, 0)
              << " boards/s on " << jobs << (jobs == 1 ? " thread)\n" : " threads)\n");
    // Thrown last, so the good boards and the summary are already written when the run ends with
    // an error.
    if (failed > 0) {
      throw CliError{STATUS_USAGE, std::to_string(failed) +
                                       (failed == 1 ? " line was" : " lines were") +
                                       " not a board (see above)"};
    }
  });
}

}  // namespace grilex_cli
