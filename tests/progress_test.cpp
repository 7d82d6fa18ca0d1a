#include "Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace grilex {
namespace {

TEST(ProgressLineTest, ShowsWhatIsKnown) {
  struct Case {
    long long boards;
    double seconds;
    double fraction;
    const char* expected;
  } cases[] = {
      // The size of the input unknown: no bar, no time left.
      {0, 0, -1, "0 boards"},
      {5000, 2, -1, "5000 boards, 2500 boards/s"},
      {1, 4, -1, "1 board, 0 boards/s"},
      {1, 1, -1, "1 board, 1 board/s"},
      {3, 2, -1, "3 boards, 2 boards/s"},
      // A known size.
      {0, 0, 0, "[..............................]   0% 0 boards"},
      {500, 2, 0.25, "[#######.......................]  25% 500 boards, 250 boards/s, 6s left"},
      {90000, 30, 0.2,
       "[######........................]  20% 90000 boards, 3000 boards/s, 2m00s left"},
      {10, 1800, 0.1, "[###...........................]  10% 10 boards, 0 boards/s, 4h30m left"},
      {7, 1, 1, "[##############################] 100% 7 boards, 7 boards/s"},
      // More bytes than the size first seen: the input grew.
      {7, 1, 1.5, "[##############################] 100% 7 boards, 7 boards/s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine(c.boards, c.seconds, c.fraction), c.expected)
        << c.boards << " boards, " << c.seconds << " s, fraction " << c.fraction;
  }
}

TEST(ProgressTest, SilentWhenOff) {
  std::ostringstream out;
  Progress progress(out, false, 100);
  progress.Update(10, 50);
  progress.Finish();
  EXPECT_EQ(out.str(), "");
}

// A clock that moves only when told to.
struct FakeClock {
  std::chrono::steady_clock::time_point time{};
  Progress::Clock Reader() {
    return [this] { return time; };
  }
};

TEST(ProgressTest, DrawsNoMoreOftenThanItShouldAndClearsWhatItDrew) {
  const std::string clear = "\r\x1b[K";
  std::ostringstream out;
  FakeClock clock;
  Progress progress(out, true, 1000, clock.Reader());
  progress.Update(5, 100);
  EXPECT_EQ(out.str(), "") << "drawn before any time has passed";

  clock.time += std::chrono::seconds(2);
  progress.Update(10, 250);
  const std::string bar = clear + ProgressLine(10, 2, 0.25);
  EXPECT_EQ(out.str(), bar);

  // A redraw so soon after the last is skipped.
  clock.time += std::chrono::milliseconds(10);
  progress.Update(11, 260);
  EXPECT_EQ(out.str(), bar);

  // A message clears the bar, goes above it, and the bar comes back.
  progress.Message("line 3: bad\n");
  const std::string withMessage =
      bar + clear + "line 3: bad\n" + clear + ProgressLine(11, 2.01, 0.26);
  EXPECT_EQ(out.str(), withMessage);

  progress.Finish();
  EXPECT_EQ(out.str(), withMessage + clear);
  EXPECT_DOUBLE_EQ(progress.Seconds(), 2.01);

  // Once hidden, a message is written alone.
  progress.Message("line 9: bad\n");
  EXPECT_EQ(out.str(), withMessage + clear + "line 9: bad\n");
}

// A terminal that takes no escape codes has the bar drawn over with spaces
// as long as the longest drawn, and cleared with them.
TEST(ProgressTest, WithoutEscapesSpacesDrawOverTheBar) {
  std::ostringstream out;
  FakeClock clock;
  Progress progress(out, true, 0, clock.Reader(), false);
  clock.time += std::chrono::seconds(1);
  progress.Update(12345, 0);
  const std::string first = "\r" + ProgressLine(12345, 1, -1);
  EXPECT_EQ(out.str(), first);
  clock.time += std::chrono::seconds(1);
  progress.Update(12346, 0);
  const std::string second = "\r" + ProgressLine(12346, 2, -1);
  ASSERT_LT(second.size(), first.size());
  const std::string padding(first.size() - second.size(), ' ');
  EXPECT_EQ(out.str(), first + second + padding);
  progress.Message("line 3: bad\n");
  const std::string blank = "\r" + std::string(first.size() - 1, ' ') + "\r";
  EXPECT_EQ(out.str(), first + second + padding + blank + "line 3: bad\n" + "\r" +
                           ProgressLine(12346, 2, -1) + padding);
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
}

TEST(ProgressTest, MessagesWithoutABarAreWrittenAlone) {
  std::ostringstream out;
  Progress progress(out, true, 0);
  progress.Message("line 3: bad\n");
  EXPECT_EQ(out.str(), "line 3: bad\n");
  progress.Finish();
  EXPECT_EQ(out.str(), "line 3: bad\n");
}

}  // namespace
}  // namespace grilex
