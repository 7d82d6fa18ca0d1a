// A progress bar for long runs, drawn over and over on one terminal line.
//
// Tested by tests/progress_test.cpp.
#ifndef GRILEX_PROGRESS_H_
#define GRILEX_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace grilex {

// The text of the bar after `boards` boards in `seconds`, with `fraction`
// (0 to 1) of the input done, or a negative fraction when the size of the
// input is not known: then there is no bar and no time left.
std::string ProgressLine(long long boards, double seconds, double fraction);

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Draws on `stream` only when `on`; `inputBytes` is the size of the input,
  // or 0 when not known. The time comes from `clock`, read once now for the
  // start and then at every Update. Without `escapeCodes` (a terminal that takes
  // none, see TakesEscapes) the bar is drawn over with spaces, not cleared
  // with an escape code.
  Progress(std::ostream& stream, bool on, std::uintmax_t inputBytes,
           Clock clock = std::chrono::steady_clock::now, bool escapeCodes = true);

  // Redraws the bar when it was last drawn long enough ago.
  void Update(long long boards, std::uintmax_t bytesDone);
  // Writes `text` (whole lines) above the bar.
  void Message(const std::string& text);
  // Clears the bar, leaving the line free for what follows, until the next
  // Update draws it again.
  void Hide();
  void Finish() { Hide(); }

  double Seconds() const;

 private:
  void clear();
  void draw();

  std::ostream& out;
  bool enabled;
  Clock now;
  std::uintmax_t totalBytes;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point lastDraw;
  long long boards = 0;
  std::uintmax_t bytesDone = 0;
  bool drawn = false;
  bool escapes;
  // The length of the bar last drawn, for the spaces that clear it.
  std::size_t drawnLength = 0;
};

// True when file descriptor `fd` (0, 1 or 2) is a terminal.
bool IsTerminal(int fd);

// True unless TERM is unset, empty or "dumb": a terminal that takes the
// escape code that clears a line.
bool TakesEscapes();

}  // namespace grilex

#endif  // GRILEX_PROGRESS_H_
