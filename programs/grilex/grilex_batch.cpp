// grilex batch: many boards, one per line, solved on several threads sharing
// one loaded dictionary, with one result line per board in input order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "InputBuffer.h"
#include "Messages.h"
#include "OrderedRun.h"
#include "Progress.h"
#include "grilex/Engine.h"
#include "grilex/Rules.h"
#include "grilex_cli.h"
#include "grilex_steps.h"

namespace grilex_cli {

namespace {

struct ChunkResult {
  std::string out;
  std::string err;
  long long boards = 0;
  long long words = 0;
  long long failed = 0;
  long long stopped = 0;
};

bool blank(const std::string& line) {
  return std::all_of(line.begin(), line.end(), grilex::IsSpace);
}

// The size of the input when it is a regular file, else 0.
std::uintmax_t inputSize(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
             ? static_cast<std::uintmax_t>(status.st_size)
             : 0;
}

// Closes the file batch opened, not standard input.
struct InputFile {
  int fd = 0;
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    if (fd > 0) close(fd);
  }
};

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
    ResolveSize(boardOptions);
    ResolveLetters(dictionaryOptions, boardOptions);
    if (file == "-") file.clear();
    InputFile input;
    if (!file.empty()) {
      input.fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (input.fd < 0) {
        throw CliError{STATUS_FAILED,
                       "cannot read " + grilex::Escaped(file) + ": " + std::strerror(errno)};
      }
    }
    // Standard input is read through a buffer of its own as well, never
    // through std::cin, whose reads would flush std::cout from the worker
    // threads while this one writes to it.
    grilex::InputBuffer buffer(input.fd);
    std::istream in(&buffer);
    const std::string inputName = file.empty() ? "standard input" : file;

    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    const grilex::Engine engine(loaded.words, dictionaryOptions.minLength);
    const bool json = format == "json";
    std::vector<grilex::Solution> solutions(static_cast<std::size_t>(jobs));
    std::vector<std::vector<int>> orders(static_cast<std::size_t>(jobs));

    const auto work = [&](int worker, grilex::LineChunk<ChunkResult>& chunk) {
      ChunkResult& result = chunk.result;
      result.out.clear();
      result.err.clear();
      result.boards = result.words = result.failed = result.stopped = 0;
      grilex::Solution& solution = solutions[static_cast<std::size_t>(worker)];
      // One line of standard error about input line `number`.
      const auto report = [&](long long number, const std::string& message) {
        result.err += "grilex: " + grilex::FileLine(inputName, number) + ": " + message + '\n';
      };
      for (std::size_t i = 0; i < chunk.count; ++i) {
        std::string& line = chunk.lines[i];
        const long long number = chunk.firstLine + static_cast<long long>(i);
        if (chunk.Cut(i)) {
          ++result.failed;
          report(number, "the line is " + std::to_string(chunk.lengths[i]) +
                             " bytes long; no board is longer than " +
                             std::to_string(MAX_BOARD_TEXT));
          continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (blank(line)) continue;
        try {
          const grilex::Board board = ParseBoard(line, boardOptions);
          engine.Solve(board, solution, maxSteps);
          if (solution.Stopped()) {
            ++result.stopped;
            report(number, StoppedAfter(solution.Steps()));
            continue;
          }
          ++result.boards;
          result.words += solution.Count();
          if (json) {
            std::vector<int>& order = orders[static_cast<std::size_t>(worker)];
            order.resize(static_cast<std::size_t>(solution.Count()));
            std::iota(order.begin(), order.end(), 0);
            nlohmann::ordered_json object = {{"line", number}};
            object.update(SolutionJson(board, loaded.file, solution, order));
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
          report(number, error.message);
        }
      }
    };

    grilex::Progress progress(std::cerr, grilex::IsTerminal(2), inputSize(input.fd));
    // Results shown on the same terminal as the bar must not be drawn over,
    // and boards typed at a terminal are answered one by one.
    const bool outputIsTerminal = grilex::IsTerminal(1);
    const bool typed = file.empty() && grilex::IsTerminal(0);
    long long boards = 0;
    long long words = 0;
    long long failed = 0;
    long long stopped = 0;
    std::uintmax_t bytes = 0;
    const auto emit = [&](grilex::LineChunk<ChunkResult>& chunk) {
      const ChunkResult& result = chunk.result;
      if (outputIsTerminal) progress.Hide();
      // Flushed chunk by chunk, so that an output that cannot be written
      // ends the run at once rather than when the input ends.
      std::cout.write(result.out.data(), static_cast<std::streamsize>(result.out.size()));
      if (!std::cout.flush()) {
        buffer.Cancel();
        throw CliError{STATUS_FAILED, "cannot write standard output"};
      }
      if (!result.err.empty()) progress.Message(result.err);
      boards += result.boards;
      words += result.words;
      failed += result.failed;
      stopped += result.stopped;
      bytes += chunk.bytes;
      progress.Update(boards + failed + stopped, bytes);
    };

    grilex::OrderedRunOptions options;
    options.jobs = jobs;
    options.maxLineBytes = MAX_BOARD_TEXT;
    if (typed) options.chunkLines = 1;
    int threads = jobs;
    try {
      threads = grilex::RunOrdered<ChunkResult>(in, options, work, emit);
    } catch (const std::system_error& error) {
      progress.Finish();
      throw CliError{STATUS_FAILED,
                     "cannot read " + grilex::Escaped(inputName) + ": " + error.code().message()};
    } catch (...) {
      progress.Finish();
      throw;
    }
    std::cout.flush();
    progress.Finish();
    if (!std::cout) throw CliError{STATUS_FAILED, "cannot write standard output"};
    const double seconds = progress.Seconds();
    std::cerr << "grilex: " << boards << (boards == 1 ? " board, " : " boards, ") << words
              << (words == 1 ? " word, " : " words, ") << fixed(seconds, 3) << " seconds ("
              << fixed(seconds > 0 ? static_cast<double>(boards) / seconds : 0, 0)
              << " boards/s on " << threads << (threads == 1 ? " thread)\n" : " threads)\n");
    if (failed > 0 && stopped > 0)
      std::cerr << "grilex: " << Plural(stopped, "board") << " ran out of steps (see above)\n";
    if (failed > 0) {
      throw CliError{STATUS_USAGE, std::to_string(failed) +
                                       (failed == 1 ? " line was" : " lines were") +
                                       " not a board (see above)"};
    }
    if (stopped > 0) {
      throw CliError{STATUS_USAGE, Plural(stopped, "board") + " ran out of steps (see above)"};
    }
  });
}

}  // namespace grilex_cli
