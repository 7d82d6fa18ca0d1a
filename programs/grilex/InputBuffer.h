// A stream buffer that reads a file descriptor and can be told, from another
// thread, to stop waiting for input.
//
// Tested by tests/ordered_run_test.cpp.
#ifndef GRILEX_INPUT_BUFFER_H_
#define GRILEX_INPUT_BUFFER_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <streambuf>
#include <vector>

namespace grilex {

// Copies into `buffer` at most `size` bytes of `source`: what it holds
// already, or else what one read brings, so that input typed or piped in
// slowly is taken as it comes rather than once a block is full. Returns the
// bytes copied, 0 at the end of the input; what the buffer throws on a read
// error goes through.
inline std::size_t ReadReady(std::streambuf& source, char* buffer, std::size_t size) {
  using Traits = std::streambuf::traits_type;
  std::streamsize ready = source.in_avail();
  if (ready <= 0) {
    if (Traits::eq_int_type(source.sgetc(), Traits::eof())) return 0;
    ready = std::max<std::streamsize>(source.in_avail(), 1);
  }
  ready = std::min(ready, static_cast<std::streamsize>(size));
  const std::streamsize got = source.sgetn(buffer, ready);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// A run that has already failed (its output cannot be written, say) must not
// wait for the rest of a pipe or a terminal that may be slow to come: after
// Cancel the buffer finds the end of input within a fraction of a second,
// even in a read that is waiting. A read error throws std::system_error
// with its errno.
class InputBuffer : public std::streambuf {
 public:
  // Reads `fd`, which stays open and owned by the caller.
  explicit InputBuffer(int fd);

  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::atomic<bool> cancelled_{false};
  std::vector<char> buffer_;
};

}  // namespace grilex

#endif  // GRILEX_INPUT_BUFFER_H_
