// grilex batch: many boards, one per line, solved on several threads sharing
// one loaded dictionary, with one result line per board in input order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "InputBuffer.h"
#include "Messages.h"
#include "OrderedRun.h"
#include "PlainBoard.h"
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
  // Spent solving the chunk's lines.
  double seconds = 0;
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

// The input of the run under way, which Ctrl-C ends as if it had ended:
// the boards read so far are solved and the summary says what was done.
std::atomic<grilex::InputBuffer*> interruptible{nullptr};
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int /*signal*/) {
  interrupted = 1;
  if (grilex::InputBuffer* buffer = interruptible.load()) buffer->Cancel();
}

// Hands out its source a whole line at a time, keeping back a line not yet
// ended until the rest of it comes, so that the input cut short by Ctrl-C
// leaves no half line to be read as a board. A line longer than the buffer
// goes out in pieces, as it would have without.
class WholeLines : public std::streambuf {
 public:
  explicit WholeLines(std::streambuf& source) : source_(source), buffer_(std::size_t{1} << 16) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(ready_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= ready_;
    ready_ = 0;
    for (;;) {
      const std::size_t got =
          grilex::ReadReady(source_, buffer_.data() + end_, buffer_.size() - end_);
      if (got == 0) {
        // At the true end the last line goes out whether ended or not.
        if (interrupted != 0) end_ = 0;
        ready_ = end_;
        break;
      }
      const char* const start = buffer_.data();
      const char* const last = start + end_;
      end_ += got;
      const auto newline = std::find(std::make_reverse_iterator(start + end_),
                                     std::make_reverse_iterator(last), '\n');
      if (newline.base() != last || end_ == buffer_.size()) {
        ready_ = newline.base() != last ? static_cast<std::size_t>(newline.base() - start) : end_;
        break;
      }
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + ready_);
    return ready_ == 0 ? traits_type::eof() : traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::streambuf& source_;
  std::vector<char> buffer_;
  // Bytes [0, ready_) of the buffer are handed out; [ready_, end_) wait for
  // the end of their line.
  std::size_t ready_ = 0;
  std::size_t end_ = 0;
};

// Catches Ctrl-C for the life of a run; a second one ends the program at
// once, as it would have without.
class InterruptGuard {
 public:
  explicit InterruptGuard(grilex::InputBuffer& buffer) {
    interrupted = 0;
    interruptible.store(&buffer);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  ~InterruptGuard() {
    sigaction(SIGINT, &previous_, nullptr);
    interruptible.store(nullptr);
  }

 private:
  struct sigaction previous_ {};
};

// What one thread keeps from board to board, on cache lines of its own, as
// the search writes to its solution at every word it finds.
struct alignas(64) Worker {
  grilex::Solution solution;
  std::vector<int> order;
  PlainBoard plain;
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
      ->check(WholeNumber(1, 1024));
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
    WholeLines lines(buffer);
    std::istream in(&lines);
    const std::string inputName = file.empty() ? "standard input" : file;

    LoadedDictionary loaded;
    LoadDictionary(dictionaryOptions, loaded);
    const grilex::Engine engine(loaded.words, dictionaryOptions.minLength);
    const bool json = format == "json";
    std::vector<Worker> workers(static_cast<std::size_t>(jobs));

    const auto work = [&](int index, grilex::LineChunk<ChunkResult>& chunk) {
      ChunkResult& result = chunk.result;
      result.out.clear();
      result.err.clear();
      result.boards = result.words = result.failed = result.stopped = 0;
      Worker& worker = workers[static_cast<std::size_t>(index)];
      grilex::Solution& solution = worker.solution;
      // One line of standard error about input line `number`.
      const auto report = [&](long long number, const std::string& message) {
        result.err += "grilex: " + grilex::FileLine(inputName, number) + ": " + message + '\n';
      };
      // The board's line of results, once it has been solved.
      const auto record = [&](long long number, const grilex::Board& board, bool plain) {
        if (solution.Stopped()) {
          ++result.stopped;
          report(number, StoppedAfter(solution.Steps()));
          return;
        }
        ++result.boards;
        result.words += solution.Count();
        if (json) {
          worker.order.resize(static_cast<std::size_t>(solution.Count()));
          std::iota(worker.order.begin(), worker.order.end(), 0);
          AppendSolutionJson(result.out, board, loaded.file, solution, worker.order, number);
        } else {
          if (plain) {
            AppendPlainNotation(worker.plain, result.out);
          } else {
            result.out += BoardNotation(board);
          }
          result.out += '\t';
          AppendNumber(result.out, solution.Count());
          result.out += '\t';
          AppendNumber(result.out, solution.TotalPoints());
        }
        result.out += '\n';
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
        if (ReadPlainBoard(line, boardOptions.shape, boardOptions.qu, worker.plain)) {
          const grilex::Board board = BoardOf(worker.plain);
          engine.Solve(board, solution, maxSteps);
          record(number, board, true);
          continue;
        }
        if (blank(line)) continue;
        try {
          const grilex::Board board = ParseBoard(line, boardOptions);
          engine.Solve(board, solution, maxSteps);
          record(number, board, false);
        } catch (const CliError& error) {
          ++result.failed;
          report(number, error.message);
        }
      }
    };

    // Results shown on the same terminal as the bar must not be drawn over,
    // and boards typed at a terminal are answered one by one, with no bar
    // between them and the time spent typing left out of the summary's.
    const bool outputIsTerminal = grilex::IsTerminal(1);
    const bool typed = file.empty() && grilex::IsTerminal(0);
    grilex::Progress progress(std::cerr, grilex::IsTerminal(2) && !typed, inputSize(input.fd),
                              std::chrono::steady_clock::now, grilex::TakesEscapes());
    double solving = 0;
    const auto timedWork = [&](int worker, grilex::LineChunk<ChunkResult>& chunk) {
      const auto start = std::chrono::steady_clock::now();
      work(worker, chunk);
      chunk.result.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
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
      solving += result.seconds;
      bytes += chunk.bytes;
      progress.Update(boards + failed + stopped, bytes);
    };

    grilex::OrderedRunOptions options;
    options.jobs = jobs;
    options.maxLineBytes = MAX_BOARD_TEXT;
    // The chunks after one that is slow to finish (a hard board, or a thread
    // the system has set aside for other work) wait to be emitted; room for
    // many keeps the other threads busy meanwhile. A result line of text takes
    // a few dozen bytes, one of JSON kilobytes, so JSON keeps fewer.
    options.chunksPerJob = json ? 4 : 16;
    if (typed) options.chunkLines = 1;
    int threads = jobs;
    try {
      const InterruptGuard guard(buffer);
      threads = grilex::RunOrdered<ChunkResult>(in, options, timedWork, emit);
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
    const double seconds = typed ? solving : progress.Seconds();
    const long long rate = seconds > 0 ? std::llround(static_cast<double>(boards) / seconds) : 0;
    std::cerr << "grilex: " << (interrupted != 0 ? "interrupted after " : "") << boards
              << (boards == 1 ? " board, " : " boards, ") << words
              << (words == 1 ? " word, " : " words, ") << fixed(seconds, 3) << " seconds"
              << (typed ? " solving" : "") << " (" << rate << (rate == 1 ? " board/s" : " boards/s")
              << " on " << threads << (threads == 1 ? " thread)\n" : " threads)\n");
    if (interrupted != 0) throw CliError{STATUS_INTERRUPTED, ""};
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
