/*
 * Opens a raw pseudo-terminal pair for tests and reads and writes bytes on its master side. The
 * master is non-blocking, so write() and read() loop around poll() to wait, retry and honour time
 * limits. The slave end stays open so lineSpeed() can report the baud rate set on it. The
 * destructor closes both ends.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

// cfmakeraw keeps the terminal from echoing or rewriting bytes. Close-on-exec keeps child
// processes from holding either end open.
PtyPair::PtyPair() {
  char name[256] = {};
  termios tio{};
  cfmakeraw(&tio);
  if (openpty(&master_, &slave_, name, &tio, nullptr) != 0) throw std::runtime_error("openpty failed");
  device_ = name;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  closeMaster();
  closeSlave();
}

// Partial writes continue from where they stopped. EAGAIN or EINTR waits up to 100 ms for room,
// and any other error throws.
void PtyPair::write(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      throw std::runtime_error("pty write failed");
    }
  }
}

// Returns at most `count` bytes, or fewer when the deadline passes, the other side closes, or a
// read error occurs. The remaining wait is recomputed on each pass.
std::vector<std::uint8_t> PtyPair::read(std::size_t count, std::chrono::milliseconds timeout) {
  std::vector<std::uint8_t> out;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (out.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    std::uint8_t buf[512];
    const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
    if (n > 0) out.insert(out.end(), buf, buf + n);
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
  }
  return out;
}

// Resetting to -1 makes a repeated close, including the one in the destructor, do nothing.
void PtyPair::closeMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

// Returns 0 when the slave is closed, tcgetattr fails, or the speed is not in this list.
int PtyPair::lineSpeed() const {
  termios tio{};
  if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) return 0;
  switch (cfgetospeed(&tio)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

void PtyPair::closeSlave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

}  // namespace testsupport
