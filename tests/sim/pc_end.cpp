/*
 * Plays the PC's end of a simulated load's serial line for tests. The device is opened raw and
 * non-blocking, and `poll` does all the waiting. `Send` purges both directions and then writes the
 * whole frame. `ReadChunk` gathers bytes into one chunk until the line stays quiet for
 * `kSilenceMs`. `HungUp` polls until the line reports a hangup or the wait runs out.
 */
#include "tests/sim/pc_end.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace simtest {

namespace {
// The quiet gap, in milliseconds, that ends a chunk once its first byte has arrived.
constexpr int kSilenceMs = 100;
}

PcEnd::PcEnd(const std::string& device) {
  // With O_NONBLOCK, `read` and `write` return at once and `poll` does the waiting. O_NOCTTY keeps
  // the device from becoming the test's controlling terminal.
  fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open " + device);
  termios tio{};
  tcgetattr(fd_, &tio);
  // Raw mode passes bytes unchanged, with no line editing, echo or character translation.
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tcsetattr(fd_, TCSANOW, &tio);
}

PcEnd::~PcEnd() { ::close(fd_); }

void PcEnd::Send(const loadsim::Frame& frame) {
  // The purge discards bytes left over from an earlier reply, so the next chunk holds only the
  // answer to this frame.
  tcflush(fd_, TCIOFLUSH);
  Write(frame);
}

void PcEnd::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  // The loop handles partial writes. On EAGAIN or EINTR it waits up to 100 ms for room, and any
  // other failure or zero-byte write throws.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      throw std::runtime_error("write to the load failed");
    }
  }
}

std::vector<std::uint8_t> PcEnd::ReadChunk(std::chrono::milliseconds wait) {
  std::vector<std::uint8_t> chunk;
  // The first byte may take up to `wait`. After it arrives, each further wait is only
  // `kSilenceMs`.
  int timeout = static_cast<int>(wait.count());
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout, a poll error or no readable data, as on hangup, ends the chunk with what has been
    // collected so far.
    if (::poll(&p, 1, timeout) <= 0 || !(p.revents & POLLIN)) return chunk;
    std::uint8_t buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return chunk;
    chunk.insert(chunk.end(), buffer, buffer + n);
    timeout = kSilenceMs;
  }
}

std::vector<std::uint8_t> PcEnd::Ask(const loadsim::Frame& frame) {
  Send(frame);
  return ReadChunk();
}

// Polls in steps of 50 ms until `wait` runs out. POLLHUP, POLLERR, a zero-byte read or EIO count
// as hung up. Data that does arrive is read and thrown away.
bool PcEnd::HungUp(std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      if (p.revents & (POLLHUP | POLLERR)) return true;
      std::uint8_t buffer[64];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno == EIO)) return true;
    }
  }
  return false;
}

}  // namespace simtest
