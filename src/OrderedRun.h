// Work on the lines of a stream spread over several threads, with the results
// handed back in input order and a bounded number of lines in flight, so that
// memory stays the same however long the input is.
//
// Tested by tests/ordered_run_test.cpp.
#ifndef GRILEX_ORDERED_RUN_H_
#define GRILEX_ORDERED_RUN_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <istream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace grilex {

// A run of consecutive input lines and what the work made of them.
template <typename Result>
struct LineChunk {
  // The number of the first line, counting from 1.
  long long firstLine = 0;
  // The lines, without their line feeds. The vector is reused from chunk to
  // chunk, so only its first `count` entries belong to this one.
  std::vector<std::string> lines;
  std::size_t count = 0;
  // The bytes of input the lines took, line feeds included.
  std::size_t bytes = 0;
  Result result;
};

struct OrderedRunOptions {
  // Threads doing the work, at least 1.
  int jobs = 1;
  // Lines handed to a thread at a time.
  std::size_t chunkLines = 64;
  // Chunks in flight per thread: read, being worked on, or waiting for the
  // ones before them to be handed back.
  std::size_t chunksPerJob = 4;
};

// Reads `in` line by line and calls `work(worker, chunk)` on `options.jobs`
// threads, `worker` being the thread's number from 0, so that it can keep
// scratch space of its own; `work` must fill `chunk.result` from the lines
// alone, as it meets each chunk in no set order. Calls `emit(chunk)` on the
// calling thread for every chunk, in input order. At most jobs * chunksPerJob
// chunks exist at once, reused as they are emitted.
//
// An exception from `work`, `emit` or the reading stops the run: the threads
// are joined and the first exception is thrown again. Chunks after the failing
// one may not be emitted.
template <typename Result, typename Work, typename Emit>
void RunOrdered(std::istream& in, const OrderedRunOptions& options, Work&& work, Emit&& emit) {
  const std::size_t jobs = options.jobs < 1 ? 1 : static_cast<std::size_t>(options.jobs);
  const std::size_t chunkLines = options.chunkLines < 1 ? 1 : options.chunkLines;
  const std::size_t window = jobs * (options.chunksPerJob < 1 ? 1 : options.chunksPerJob);

  struct Slot {
    LineChunk<Result> chunk;
    bool ready = false;
  };
  std::vector<Slot> slots(window);

  // `inputMutex` keeps the reading in sequence; `stateMutex` guards the rest.
  std::mutex inputMutex;
  std::mutex stateMutex;
  std::condition_variable slotFreed;
  std::condition_variable chunkReady;
  long long nextLine = 1;
  std::size_t nextRead = 0;
  std::size_t nextEmit = 0;
  std::size_t total = 0;  // the number of chunks, once the input has ended
  bool ended = false;
  bool failed = false;
  std::exception_ptr failure;

  const auto fail = [&](std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!failed) failure = error;
    failed = true;
    slotFreed.notify_all();
    chunkReady.notify_all();
  };

  const auto worker = [&](int index) {
    try {
      for (;;) {
        std::size_t sequence = 0;
        Slot* slot = nullptr;
        {
          std::lock_guard<std::mutex> reading(inputMutex);
          {
            std::unique_lock<std::mutex> lock(stateMutex);
            slotFreed.wait(lock, [&] { return failed || ended || nextRead < nextEmit + window; });
            if (failed || ended) return;
            sequence = nextRead;
            slot = &slots[sequence % window];
          }
          LineChunk<Result>& chunk = slot->chunk;
          chunk.firstLine = nextLine;
          chunk.count = 0;
          chunk.bytes = 0;
          while (chunk.count < chunkLines) {
            if (chunk.lines.size() == chunk.count) chunk.lines.emplace_back();
            std::string& line = chunk.lines[chunk.count];
            if (!std::getline(in, line)) break;
            chunk.bytes += line.size() + (in.eof() ? 0 : 1);
            ++chunk.count;
          }
          if (in.bad()) throw std::ios_base::failure("the input could not be read");
          nextLine += static_cast<long long>(chunk.count);
          std::lock_guard<std::mutex> lock(stateMutex);
          if (chunk.count == 0) {
            ended = true;
            total = sequence;
            slotFreed.notify_all();
            chunkReady.notify_all();
            return;
          }
          nextRead = sequence + 1;
        }
        work(index, slot->chunk);
        std::lock_guard<std::mutex> lock(stateMutex);
        slot->ready = true;
        if (sequence == nextEmit) chunkReady.notify_all();
      }
    } catch (...) {
      fail(std::current_exception());
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(jobs);
  try {
    for (std::size_t i = 0; i < jobs; ++i) threads.emplace_back(worker, static_cast<int>(i));
  } catch (...) {
    fail(std::current_exception());
  }

  try {
    for (;;) {
      Slot* slot = nullptr;
      {
        std::unique_lock<std::mutex> lock(stateMutex);
        chunkReady.wait(lock, [&] {
          return failed || slots[nextEmit % window].ready || (ended && nextEmit == total);
        });
        if (failed || !slots[nextEmit % window].ready) break;
        slot = &slots[nextEmit % window];
      }
      // The slot stays ours until `nextEmit` moves past it, so no lock is
      // needed while the caller looks at it.
      emit(slot->chunk);
      std::lock_guard<std::mutex> lock(stateMutex);
      slot->ready = false;
      ++nextEmit;
      slotFreed.notify_all();
    }
  } catch (...) {
    fail(std::current_exception());
  }

  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace grilex

#endif  // GRILEX_ORDERED_RUN_H_
