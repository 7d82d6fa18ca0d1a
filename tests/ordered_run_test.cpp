#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrderedRun.h"

namespace grilex {
namespace {

struct Upper {
  std::vector<std::string> lines;
};

std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Work that takes uneven time, so that later chunks often finish first.
void unevenWork(int worker, LineChunk<Upper>& chunk) {
  chunk.result.lines.clear();
  for (std::size_t i = 0; i < chunk.count; ++i) {
    std::string line = chunk.lines[i];
    for (char& c : line) c = static_cast<char>(c == 'l' ? 'L' : c);
    chunk.result.lines.push_back(std::to_string(chunk.firstLine + static_cast<long long>(i)) + ":" +
                                 line);
  }
  if ((chunk.firstLine + worker) % 3 == 0)
    std::this_thread::sleep_for(std::chrono::microseconds(300));
}

TEST(RunOrderedTest, HandsBackEveryLineInOrderForAnyJobsAndChunks) {
  const int lineCount = 1000;
  const std::string input = numberedLines(lineCount);
  for (const int jobs : {1, 2, 3, 8, 16}) {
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
      ASSERT_EQ(out.size(), static_cast<std::size_t>(lineCount))
          << jobs << " jobs, chunks of " << chunkLines;
      for (int i = 1; i <= lineCount; ++i) {
        ASSERT_EQ(out[static_cast<std::size_t>(i - 1)],
                  std::to_string(i) + ":Line " + std::to_string(i))
            << jobs << " jobs, chunks of " << chunkLines;
      }
      EXPECT_EQ(bytes, input.size());
    }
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
        mostInFlight = std::max(mostInFlight, started.load() - emitted + 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      });
  EXPECT_EQ(emitted, 300);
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
        chunk.result.assign(chunk.lines.begin(),
                            chunk.lines.begin() + static_cast<std::ptrdiff_t>(chunk.count));
      },
      [&](LineChunk<std::vector<std::string>>& chunk) {
        bytes += chunk.bytes;
        lines.insert(lines.end(), chunk.result.begin(), chunk.result.end());
      });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "", "c"}));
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
                       lastEmitted = chunk.firstLine;
                       if (chunk.firstLine > 100) throw std::logic_error("emit failed");
                     }),
                 std::logic_error);
    EXPECT_EQ(lastEmitted, 101);
  }
}

}  // namespace
}  // namespace grilex
