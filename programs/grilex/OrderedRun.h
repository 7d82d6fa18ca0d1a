// Work on the lines of a stream spread over several threads, with the results
// handed back in input order and a bounded number of bytes in flight, so that
// memory stays the same however long the input or any one line is.
//
// Tested by tests/ordered_run_test.cpp.
#ifndef GRILEX_ORDERED_RUN_H_
#define GRILEX_ORDERED_RUN_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <istream>
#include <limits>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "InputBuffer.h"

namespace grilex {

// A run of consecutive input lines and what the work made of them.
template <typename Result>
struct LineChunk {
  // The number of the first line, counting from 1.
  long long firstLine = 0;
  // The lines, without their line feeds, each cut to at most the run's
  // `maxLineBytes`. The vectors are reused from chunk to chunk, so only
  // their first `count` entries belong to this one.
  std::vector<std::string> lines;
  // The whole length of each line in bytes, line feed not counted: more than
  // `lines[i].size()` when the line was cut.
  std::vector<std::uint64_t> lengths;
  std::size_t count = 0;
  // The bytes of input the lines took, line feeds included.
  std::uint64_t bytes = 0;
  Result result;

  bool Cut(std::size_t i) const { return lengths[i] > lines[i].size(); }
};

struct OrderedRunOptions {
  // Threads doing the work, at least 1.
  int jobs = 1;
  // Lines handed to a thread at a time.
  std::size_t chunkLines = 64;
  // Chunks in flight per thread: read, being worked on, or waiting for the
  // ones before them to be handed back.
  std::size_t chunksPerJob = 4;
  // The bytes of a line that are kept; the rest is read past and only
  // counted, so one huge line costs no memory.
  std::size_t maxLineBytes = std::numeric_limits<std::size_t>::max();
};

// Splits a stream buffer into lines, taken from it as ReadReady takes them,
// so that lines typed or piped in slowly are handed on as they come.
class LineReader {
 public:
  explicit LineReader(std::streambuf& source) : source_(source) {}

  // Reads the next line into `line` (its first `maxBytes` bytes, without the
  // line feed), its whole length into `length` and the bytes it took into
  // `taken`. Returns false at the end of the input. What the buffer throws on
  // a read error goes through.
  bool Next(std::string& line, std::size_t maxBytes, std::uint64_t& length, std::uint64_t& taken) {
    line.clear();
    length = 0;
    taken = 0;
    bool any = false;
    for (;;) {
      if (begin_ == end_ && !fill()) return any;
      any = true;
      const char* const start = buffer_.data() + begin_;
      const std::size_t available = end_ - begin_;
      const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
      const std::size_t size = feed == nullptr ? available : static_cast<std::size_t>(feed - start);
      if (line.size() < maxBytes) line.append(start, std::min(size, maxBytes - line.size()));
      length += size;
      taken += size;
      begin_ += size;
      if (feed != nullptr) {
        ++begin_;
        ++taken;
        return true;
      }
    }
  }

 private:
  bool fill() {
    begin_ = 0;
    end_ = ReadReady(source_, buffer_.data(), buffer_.size());
    return end_ > 0;
  }

  std::streambuf& source_;
  std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 16);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Reads `in` line by line and calls `work(worker, chunk)` on up to
// `options.jobs` threads, the calling thread one of them, `worker` being the
// thread's number from 0, so that it can keep scratch space of its own;
// `work` must fill `chunk.result` from the lines alone, as it meets each
// chunk in no set order. Calls `emit(chunk)` for every chunk, in input order,
// one call at a time, each on the thread that finished the chunk or one of
// those before it: no thread waits to be woken to hand a chunk on. At most
// jobs * chunksPerJob chunks exist at once, reused as they are emitted.
//
// The lines are taken from `in`'s buffer directly, so a stream tied to `in`
// (std::cout to std::cin) is never flushed from the working threads.
//
// When fewer threads can be started than asked for, the run goes on with
// those that started and the calling thread. Returns the number of threads
// that did the work.
//
// An exception from `work`, `emit` or the reading stops the run: the threads
// are joined and the first exception is thrown again. Chunks after the failing
// one may not be emitted.
template <typename Result, typename Work, typename Emit>
int RunOrdered(std::istream& in, const OrderedRunOptions& options, Work&& work, Emit&& emit) {
  const std::size_t jobs = options.jobs < 1 ? 1 : static_cast<std::size_t>(options.jobs);
  const std::size_t chunkLines = options.chunkLines < 1 ? 1 : options.chunkLines;
  const std::size_t window = jobs * (options.chunksPerJob < 1 ? 1 : options.chunksPerJob);

  // A cache line or more each, as neighbouring chunks are worked on by
  // different threads at once.
  struct alignas(64) Slot {
    LineChunk<Result> chunk;
    bool ready = false;
  };
  std::vector<Slot> slots(window);

  LineReader reader(*in.rdbuf());
  long long nextLine = 1;
  // Fills `chunk` with the next lines; false when the input has ended.
  const auto read = [&](LineChunk<Result>& chunk) {
    chunk.firstLine = nextLine;
    chunk.count = 0;
    chunk.bytes = 0;
    while (chunk.count < chunkLines) {
      if (chunk.lines.size() == chunk.count) {
        chunk.lines.emplace_back();
        chunk.lengths.emplace_back();
      }
      std::uint64_t taken = 0;
      if (!reader.Next(chunk.lines[chunk.count], options.maxLineBytes, chunk.lengths[chunk.count],
                       taken)) {
        break;
      }
      chunk.bytes += taken;
      ++chunk.count;
    }
    nextLine += static_cast<long long>(chunk.count);
    return chunk.count > 0;
  };

  // `inputMutex` keeps the reading in sequence; `stateMutex` guards the rest.
  std::mutex inputMutex;
  std::mutex stateMutex;
  std::condition_variable slotFreed;
  std::size_t nextRead = 0;
  std::size_t nextEmit = 0;
  // True while one thread emits; the others leave the chunks they finish to
  // it.
  bool emitting = false;
  bool ended = false;
  bool failed = false;
  std::exception_ptr failure;

  const auto fail = [&](std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!failed) failure = error;
    failed = true;
    slotFreed.notify_all();
  };

  const auto worker = [&](int index) {
    try {
      for (;;) {
        Slot* slot = nullptr;
        {
          std::lock_guard<std::mutex> reading(inputMutex);
          std::size_t sequence = 0;
          {
            std::unique_lock<std::mutex> lock(stateMutex);
            slotFreed.wait(lock, [&] { return failed || ended || nextRead < nextEmit + window; });
            if (failed || ended) return;
            sequence = nextRead;
            slot = &slots[sequence % window];
          }
          const bool more = read(slot->chunk);
          std::lock_guard<std::mutex> lock(stateMutex);
          if (!more) {
            ended = true;
            slotFreed.notify_all();
            return;
          }
          nextRead = sequence + 1;
        }
        work(index, slot->chunk);
        std::unique_lock<std::mutex> lock(stateMutex);
        slot->ready = true;
        if (emitting) continue;
        emitting = true;
        // Emits the chunks that are ready in order, this one among them once
        // those before it are; a slot stays this thread's until `nextEmit`
        // moves past it, so no lock is held while the caller looks at it.
        while (!failed && slots[nextEmit % window].ready) {
          Slot& next = slots[nextEmit % window];
          lock.unlock();
          emit(next.chunk);
          lock.lock();
          next.ready = false;
          ++nextEmit;
          slotFreed.notify_all();
        }
        emitting = false;
      }
    } catch (...) {
      fail(std::current_exception());
    }
  };

  std::vector<std::thread> threads;
  try {
    threads.reserve(jobs - 1);
    for (std::size_t i = 1; i < jobs; ++i) threads.emplace_back(worker, static_cast<int>(i));
  } catch (...) {
    // Out of threads or of memory for their stacks: the run goes on with
    // those that started.
  }
  worker(0);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  return static_cast<int>(threads.size()) + 1;
}

}  // namespace grilex

#endif  // GRILEX_ORDERED_RUN_H_
