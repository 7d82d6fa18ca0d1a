/*
 * Waits for input in short polls rather than in a blocking read, so that a cancellation from
 * another thread is noticed between polls even when no input comes.
 */
#include "InputBuffer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace grilex {

namespace {

// How long one wait for input lasts before the buffer looks whether it has
// been cancelled.
constexpr int kWaitMilliseconds = 100;

}  // namespace

InputBuffer::InputBuffer(int fd) : fd_(fd), buffer_(std::size_t{1} << 16) {}

InputBuffer::int_type InputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    // Checked before each poll, but only once the buffered bytes are used up. Relaxed order is
    // enough, as the flag publishes no other data.
    if (cancelled_.load(std::memory_order_relaxed)) return traits_type::eof();
    pollfd waiting{fd_, POLLIN, 0};
    const int ready = poll(&waiting, 1, kWaitMilliseconds);
    if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
    // A timeout or an interrupting signal goes round again to the check above.
    if (ready <= 0) continue;
    const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw std::system_error(errno, std::generic_category());
    }
    if (got == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }
}

}  // namespace grilex
