// A stream buffer that reads a file descriptor and can be told, from another
// thread, to stop waiting for input.
//
// Tested by tests/ordered_run_test.cpp.
#ifndef GRILEX_INPUT_BUFFER_H_
#define GRILEX_INPUT_BUFFER_H_

#include <atomic>
#include <streambuf>
#include <vector>

namespace grilex {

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
