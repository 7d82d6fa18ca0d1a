/*
 * Runs RunOrdered over small numbered inputs and checks what its emit callback sees: chunks in
 * input order, one at a time, with line numbers, byte counts and line lengths that match the
 * input. The work callback gets a chunk, possibly on several threads at once, and leaves its
 * outcome in chunk.result, which emit then reads. Emit callbacks therefore collect into plain
 * locals, while a counter raised from work is atomic. Further tests cover exceptions from either
 * callback, a stream tied to an output, and InputBuffer reads that are cancelled or fail.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "InputBuffer.h"
#include "OrderedRun.h"

namespace grilex {
namespace {

struct Upper {
  std::vector<std::string> lines;
};

// Numbers from 1, as firstLine does, so a line's text tells which number the run should give it.
std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Work that takes uneven time, so that later chunks often finish first.
void unevenWork(int worker, LineChunk<Upper>& chunk) {
  // Starts from an empty list, so a result already present in the chunk could not mix with this
  // one.
  chunk.result.lines.clear();
  for (std::size_t i = 0; i < chunk.count; ++i) {
    std::string line = chunk.lines[i];
    for (char& c : line) c = static_cast<char>(c == 'l' ? 'L' : c);
    chunk.result.lines.push_back(std::to_string(chunk.firstLine + static_cast<long long>(i)) + ":" +
                                 line);
  }
  // The worker number is added because firstLine alone may never vary here: with chunks of 3 it
  // always leaves remainder 1, and then just the workers whose number leaves 2 are slowed.
  if ((chunk.firstLine + worker) % 3 == 0)
    std::this_thread::sleep_for(std::chrono::microseconds(300));
}

TEST(RunOrderedTest, HandsBackEveryLineInOrderForAnyJobsAndChunks) {
  const int lineCount = 1000;
  const std::string input = numberedLines(lineCount);
  for (const int jobs : {1, 2, 3, 8, 16}) {
    // Chunks of 1 give the most handovers, 7 leaves a short last chunk of 6 lines, and 5000 puts
    // the whole input into one chunk.
    for (const std::size_t chunkLines : {1U, 7U, 64U, 5000U}) {
      std::istringstream in(input);
      std::vector<std::string> out;
      std::size_t bytes = 0;
      OrderedRunOptions options;
      options.jobs = jobs;
      options.chunkLines = chunkLines;
      RunOrdered<Upper>(in, options, unevenWork, [&](LineChunk<Upper>& chunk) {
        bytes += chunk.bytes;
        out.insert(out.end(), chunk.result.lines.begin(), chunk.result.lines.end());
      });
      // Stops the test on a wrong count, since the loop below indexes out up to lineCount.
      ASSERT_EQ(out.size(), static_cast<std::size_t>(lineCount))
          << jobs << " jobs, chunks of " << chunkLines;
      for (int i = 1; i <= lineCount; ++i) {
        ASSERT_EQ(out[static_cast<std::size_t>(i - 1)],
                  std::to_string(i) + ":Line " + std::to_string(i))
            << jobs << " jobs, chunks of " << chunkLines;
      }
      // The sum matches only if chunk.bytes includes the line feeds, which the lines themselves no
      // longer hold.
      EXPECT_EQ(bytes, input.size());
    }
  }
}

TEST(RunOrderedTest, EmitsOneChunkAtATimeInOrderFromWhicheverThreadFinishes) {
  const std::string input = numberedLines(2000);
  for (const int jobs : {2, 8}) {
    std::istringstream in(input);
    OrderedRunOptions options;
    options.jobs = jobs;
    options.chunkLines = 3;
    // Counts the callbacks now inside emit. It is atomic because an overlap, the very thing looked
    // for, would change it from two threads.
    std::atomic<int> emitting{0};
    int mostAtOnce = 0;
    long long expectedFirst = 1;
    const int threads = RunOrdered<Upper>(in, options, unevenWork, [&](LineChunk<Upper>& chunk) {
      mostAtOnce = std::max(mostAtOnce, ++emitting);
      EXPECT_EQ(chunk.firstLine, expectedFirst);
      expectedFirst += static_cast<long long>(chunk.count);
      // Stays inside emit a little longer, to give a second thread time to be caught there.
      // firstLine grows by 3, so this picks every seventh chunk: 1, 22, 43 and so on.
      if (chunk.firstLine % 7 == 1) std::this_thread::sleep_for(std::chrono::microseconds(100));
      --emitting;
    });
    EXPECT_EQ(threads, jobs);
    EXPECT_EQ(mostAtOnce, 1) << jobs << " jobs";
    // One past the last line: the 2000 lines make 666 chunks of 3 and one of 2.
    EXPECT_EQ(expectedFirst, 2001);
  }
}

TEST(RunOrderedTest, KeepsABoundedNumberOfChunksInFlight) {
  // The emitter is slow, so without a bound the readers would run far ahead.
  const std::string input = numberedLines(3000);
  std::istringstream in(input);
  std::atomic<int> started{0};
  int emitted = 0;
  int mostInFlight = 0;
  OrderedRunOptions options;
  options.jobs = 4;
  options.chunkLines = 10;
  options.chunksPerJob = 2;
  RunOrdered<int>(
      in, options, [&](int, LineChunk<int>& chunk) { chunk.result = ++started; },
      [&](LineChunk<int>&) {
        ++emitted;
        // emitted already includes the chunk at hand, which is still in flight, hence the + 1.
        // With 9 chunks started and the second being emitted, 9 - 2 + 1 gives 8.
        mostInFlight = std::max(mostInFlight, started.load() - emitted + 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      });
  EXPECT_EQ(emitted, 300);
  // The bound is jobs times chunksPerJob, 4 * 2.
  EXPECT_LE(mostInFlight, 8);
}

TEST(RunOrderedTest, CountsALastLineWithoutLineFeedAndEmptyLines) {
  std::istringstream in("a\n\nb\n\nc");
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  OrderedRunOptions options;
  options.jobs = 3;
  options.chunkLines = 2;
  RunOrdered<std::vector<std::string>>(
      in, options,
      [](int, LineChunk<std::vector<std::string>>& chunk) {
        // Copies count entries rather than all of chunk.lines. The last chunk here has one line
        // where the others have two.
        chunk.result.assign(chunk.lines.begin(),
                            chunk.lines.begin() + static_cast<std::ptrdiff_t>(chunk.count));
      },
      [&](LineChunk<std::vector<std::string>>& chunk) {
        bytes += chunk.bytes;
        lines.insert(lines.end(), chunk.result.begin(), chunk.result.end());
      });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "", "c"}));
  // Three letters and four line feeds; the missing one after "c" must not be counted.
  EXPECT_EQ(bytes, 7U);
}

TEST(RunOrderedTest, EmptyInputEmitsNothing) {
  for (const int jobs : {1, 4}) {
    std::istringstream in("");
    int emitted = 0;
    OrderedRunOptions options;
    options.jobs = jobs;
    RunOrdered<int>(
        in, options, [](int, LineChunk<int>&) {}, [&](LineChunk<int>&) { ++emitted; });
    // No input means no chunk at all, not one chunk with a count of 0.
    EXPECT_EQ(emitted, 0);
  }
}

TEST(RunOrderedTest, AFailureStopsTheRunAndIsThrownAgain) {
  const std::string input = numberedLines(2000);
  for (const int jobs : {1, 4}) {
    std::istringstream workIn(input);
    OrderedRunOptions options;
    options.jobs = jobs;
    options.chunkLines = 5;
    EXPECT_THROW(RunOrdered<int>(
                     workIn, options,
                     [](int, LineChunk<int>& chunk) {
                       if (chunk.firstLine > 500) throw std::runtime_error("work failed");
                     },
                     [](LineChunk<int>&) {}),
                 std::runtime_error);

    std::istringstream emitIn(input);
    long long lastEmitted = 0;
    EXPECT_THROW(RunOrdered<int>(
                     emitIn, options, [](int, LineChunk<int>&) {},
                     [&](LineChunk<int>& chunk) {
                       // Noted before the throw, so the check below also shows that no later chunk
                       // was emitted: chunk 96 passes, 101 throws, and another call would
                       // overwrite the value.
                       lastEmitted = chunk.firstLine;
                       if (chunk.firstLine > 100) throw std::logic_error("emit failed");
                     }),
                 std::logic_error);
    EXPECT_EQ(lastEmitted, 101);
  }
}

// Hands out its text one byte per read and says nothing of what is ready, as
// an unbuffered source would.
class TrickleBuffer : public std::streambuf {
 public:
  explicit TrickleBuffer(std::string text) : text_(std::move(text)) {}

 protected:
  // Runs whenever the get area is used up. Each call makes byte_ the whole area, so a reader must
  // piece every line together from single bytes.
  int_type underflow() override {
    if (next_ == text_.size()) return traits_type::eof();
    byte_ = text_[next_++];
    setg(&byte_, &byte_, &byte_ + 1);
    // to_int_type keeps a byte of 0xff distinct from eof, which a plain conversion of a signed
    // char would not.
    return traits_type::to_int_type(byte_);
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
  char byte_ = 0;
};

TEST(RunOrderedTest, LongLinesAreCutButCountedWhole) {
  const std::string longLine(100'000, 'x');
  const std::string input = "short\n" + longLine + "\nexactly10!\n" + longLine;
  for (const bool trickle : {false, true}) {
    TrickleBuffer trickled(input);
    std::istringstream whole(input);
    // The cast gives both branches one type, as rdbuf() of a string stream returns a
    // std::stringbuf pointer.
    std::istream in(trickle ? static_cast<std::streambuf*>(&trickled) : whole.rdbuf());
    std::vector<std::string> lines;
    std::vector<std::uint64_t> lengths;
    std::vector<bool> cut;
    std::uint64_t bytes = 0;
    OrderedRunOptions options;
    options.jobs = 2;
    options.chunkLines = 3;
    // "exactly10!" has just 10 bytes and so must come through uncut, while the long lines keep 10
    // bytes but report a length of 100'000.
    options.maxLineBytes = 10;
    RunOrdered<int>(
        in, options, [](int, LineChunk<int>&) {},
        [&](LineChunk<int>& chunk) {
          bytes += chunk.bytes;
          for (std::size_t i = 0; i < chunk.count; ++i) {
            lines.push_back(chunk.lines[i]);
            lengths.push_back(chunk.lengths[i]);
            cut.push_back(chunk.Cut(i));
          }
        });
    EXPECT_EQ(lines, (std::vector<std::string>{"short", "xxxxxxxxxx", "exactly10!", "xxxxxxxxxx"}));
    EXPECT_EQ(lengths, (std::vector<std::uint64_t>{5, 100'000, 10, 100'000}));
    EXPECT_EQ(cut, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(bytes, input.size());
  }
}

TEST(RunOrderedTest, ATiedStreamIsNotFlushedByTheReading) {
  // Reading a stream through its operators flushes the stream tied to it;
  // the run must not do that from its threads, where it would race with the
  // caller's own writes.
  class CountingBuffer : public std::streambuf {
   public:
    int syncs = 0;

   protected:
    // Flushing an ostream ends up here through pubsync, so syncs counts the flushes of tied.
    int sync() override {
      ++syncs;
      return 0;
    }
  } counting;
  std::ostream tied(&counting);
  std::istringstream in(numberedLines(500));
  in.tie(&tied);
  OrderedRunOptions options;
  options.jobs = 4;
  options.chunkLines = 3;
  int lines = 0;
  RunOrdered<int>(
      in, options, [](int, LineChunk<int>&) {},
      [&](LineChunk<int>& chunk) { lines += static_cast<int>(chunk.count); });
  EXPECT_EQ(lines, 500);
  EXPECT_EQ(counting.syncs, 0);
}

TEST(InputBufferTest, CancelEndsAReadThatWaitsForInput) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string lines = numberedLines(10);
  // These few bytes fit into the pipe's buffer, so write returns although nobody reads yet.
  ASSERT_EQ(write(ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  InputBuffer buffer(ends[0]);
  std::istream in(&buffer);
  OrderedRunOptions options;
  options.jobs = 2;
  options.chunkLines = 4;
  int emitted = 0;
  // The pipe stays open for writing, so without Cancel the run would wait
  // for ever for the rest of the third chunk.
  EXPECT_THROW(RunOrdered<int>(
                   in, options, [](int, LineChunk<int>&) {},
                   [&](LineChunk<int>&) {
                     if (++emitted == 2) {
                       // Must come before the throw, which leaves the callback; the run cannot end
                       // while its reader is still waiting.
                       buffer.Cancel();
                       throw std::runtime_error("output failed");
                     }
                   }),
               std::runtime_error);
  EXPECT_EQ(emitted, 2);
  close(ends[0]);
  close(ends[1]);
}

TEST(InputBufferTest, AReadErrorIsThrownWithItsReason) {
  // Opening a folder for reading succeeds; it is the read that fails, with EISDIR.
  const int folder = open("/", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  InputBuffer buffer(folder);
  std::istream in(&buffer);
  try {
    RunOrdered<int>(
        in, OrderedRunOptions{}, [](int, LineChunk<int>&) {}, [](LineChunk<int>&) {});
    ADD_FAILURE() << "reading a folder should fail";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EISDIR);
  }
  close(folder);
}

}  // namespace
}  // namespace grilex
