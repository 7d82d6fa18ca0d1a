/*
 * Redraws a one-line status bar in place. Update stores the latest counts and, when enough time
 * has passed, has draw turn them into text with ProgressLine and write it over the old bar.
 * Message and Hide first blank the line with clear; only Message puts the bar back.
 */
#include "Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <utility>

namespace grilex {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Rounds before the unit is chosen, so 59.6 seconds gives "1m00s", not "60s"; 3725 gives "1h02m",
// its seconds dropped.
std::string formatSeconds(double seconds) {
  const long long whole = std::llround(seconds);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lldh%02lldm", whole / 3600, whole / 60 % 60);
  } else if (whole >= 60) {
    std::snprintf(text, sizeof text, "%lldm%02llds", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%llds", whole);
  }
  return text;
}

}  // namespace

std::string ProgressLine(long long boards, double seconds, double fraction) {
  std::string line;
  if (fraction >= 0) {
    // A fraction above 1 would make the count of dots below negative, and its cast to an unsigned
    // length huge.
    const double done = fraction > 1 ? 1 : fraction;
    const int filled = static_cast<int>(done * kBarWidth);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    char percent[16];
    std::snprintf(percent, sizeof percent, "] %3d%% ", static_cast<int>(done * 100));
    line += percent;
  }
  line += std::to_string(boards) + (boards == 1 ? " board" : " boards");
  if (seconds > 0) {
    const long long rate = std::llround(static_cast<double>(boards) / seconds);
    line += ", " + std::to_string(rate) + (rate == 1 ? " board/s" : " boards/s");
  }
  if (fraction > 0 && fraction < 1 && seconds > 0) {
    // Takes the rest to go at the average speed so far: 10 seconds for a quarter of the input
    // gives 10 * 0.75 / 0.25, "30s left".
    line += ", " + formatSeconds(seconds * (1 - fraction) / fraction) + " left";
  }
  return line;
}

// Members are initialised as declared, `now` before `start` before `lastDraw`, so each is ready
// for the next. The first bar also waits for kRedrawEvery.
Progress::Progress(std::ostream& stream, bool on, std::uintmax_t inputBytes, Clock clock,
                   bool escapeCodes)
    : out(stream),
      enabled(on),
      now(std::move(clock)),
      totalBytes(inputBytes),
      start(now()),
      lastDraw(start),
      escapes(escapeCodes) {}

void Progress::Update(long long boardsDone, std::uintmax_t bytes) {
  boards = boardsDone;
  bytesDone = bytes;
  if (!enabled) return;
  const auto time = now();
  if (time - lastDraw < kRedrawEvery) return;
  lastDraw = time;
  draw();
}

void Progress::Message(const std::string& text) {
  clear();
  out << text << std::flush;
  // `drawn` stays set through clear, so a bar that was showing comes back, while one hidden or
  // never drawn stays away.
  if (drawn) draw();
}

void Progress::Hide() {
  clear();
  drawn = false;
}

double Progress::Seconds() const { return std::chrono::duration<double>(now() - start).count(); }

void Progress::clear() {
  if (!enabled || !drawn) return;
  if (escapes) {
    out << "\r\x1b[K";
  } else {
    out << '\r' << std::string(drawnLength, ' ') << '\r';
  }
}

void Progress::draw() {
  const double fraction =
      totalBytes == 0 ? -1 : static_cast<double>(bytesDone) / static_cast<double>(totalBytes);
  const std::string line = ProgressLine(boards, Seconds(), fraction);
  if (escapes) {
    out << "\r\x1b[K" << line;
  } else {
    // Spaces over what is left of a longer bar drawn before.
    out << '\r' << line << std::string(drawnLength - std::min(drawnLength, line.size()), ' ');
  }
  out << std::flush;
  // Never shrinks, so the spaces cover the longest bar drawn so far.
  drawnLength = std::max(drawnLength, line.size());
  drawn = true;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool TakesEscapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace grilex
