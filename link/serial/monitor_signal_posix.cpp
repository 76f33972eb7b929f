/*
 * Implements the monitor wake-up with an eventfd. Raise adds one to the counter, which makes the
 * descriptor readable, and Clear reads the counter back to zero. WaitFor polls the descriptor for
 * readability. The descriptor is non-blocking, so Clear returns at once when nothing is pending.
 */
#include "link/serial/monitor_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace loadlink::detail {

MonitorSignal::MonitorSignal() : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (handle_ < 0) throw std::runtime_error("eventfd failed");
}

MonitorSignal::~MonitorSignal() { ::close(handle_); }

void MonitorSignal::Raise() {
  const std::uint64_t one = 1;
  // A full counter (EAGAIN) still leaves the descriptor readable, which is all a wake-up needs.
  [[maybe_unused]] const ssize_t written = ::write(handle_, &one, sizeof one);
}

void MonitorSignal::Clear() {
  std::uint64_t count = 0;
  // On an empty counter the read fails with EAGAIN, which simply means there was no wake-up to
  // consume.
  [[maybe_unused]] const ssize_t read = ::read(handle_, &count, sizeof count);
}

bool MonitorSignal::WaitFor(std::chrono::milliseconds timeout) const {
  pollfd wake{handle_, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&wake, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace loadlink::detail
