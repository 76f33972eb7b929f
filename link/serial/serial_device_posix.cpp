#include "link/serial/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "link/serial/serial_log.h"

namespace loadlink::detail {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::pair<int, speed_t> kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedFor(int baud, speed_t& speed) {
  for (const auto& [rate, code] : kSpeeds) {
    if (rate == baud) {
      speed = code;
      return true;
    }
  }
  return false;
}

// A transfer that ends early; the bytes moved so far are kept.
IoResult EndedBy(IoResult result, IoOutcome outcome, int error = 0) {
  result.outcome = outcome;
  result.error = error;
  return result;
}

// A transfer ended by a failed system call: after some errors the device is gone altogether.
IoResult FailedWith(IoResult result, int error) {
  const bool vanished = error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
  return EndedBy(result, vanished ? IoOutcome::Vanished : IoOutcome::Failed, error);
}

bool HungUp(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

int MillisecondsUntil(Clock::time_point end) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Polls the device for `events` and the monitor signal together, retrying on EINTR.
int PollWithSignal(int device, short events, const MonitorSignal& signal, int timeoutMs, pollfd (&fds)[2]) {
  fds[0] = {signal.Handle(), POLLIN, 0};
  fds[1] = {device, events, 0};
  int ready;
  do {
    ready = ::poll(fds, 2, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

// A raised signal during a transfer: consumed, and the transfer stops only for a stop request.
bool StopAfterSignal(MonitorSignal& signal) {
  signal.Clear();
  return signal.StopRequested();
}

}  // namespace

std::unique_ptr<SerialDevice> SerialDevice::OpenExclusive(const std::string& path, int port) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // flock keeps out every other exclusive opener (root included); TIOCEXCL keeps out plain opens.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SerialDevice>(new SerialDevice(fd, port));
}

SerialDevice::~SerialDevice() {
  // The exclusive flag belongs to the terminal, not to this descriptor: clear it for the next opener.
  ::ioctl(handle_, TIOCNXCL);
  ::close(handle_);
}

void SerialDevice::Configure(int baud) {
  termios settings{};
  if (::tcgetattr(handle_, &settings) != 0) {
    serial_log::ReportFailure("GetCommState()", errno, port_);
    return;
  }
  cfmakeraw(&settings);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  speed_t speed = B9600;
  const bool knownRate = SpeedFor(baud, speed);
  if (knownRate) {
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
  } else {
    serial_log::ReportFailure("SetCommState()", EINVAL, port_);
  }
  if (::tcsetattr(handle_, TCSANOW, &settings) != 0) serial_log::ReportFailure("SetCommState()", errno, port_);

  // A pseudo-terminal has no modem lines and rejects the request; that is expected.
  int rts = TIOCM_RTS;
  if (::ioctl(handle_, TIOCMBIS, &rts) != 0 && errno != ENOTTY && errno != EINVAL) {
    serial_log::ReportFailure("SetCommState()", errno, port_);
  }
}

void SerialDevice::Purge() { ::tcflush(handle_, TCIOFLUSH); }

Readiness SerialDevice::Wait(const MonitorSignal& signal, bool block) {
  pollfd fds[2];
  const int ready = PollWithSignal(handle_, POLLIN, signal, block ? -1 : 0, fds);
  // A failing poll cannot be waited on again without spinning: treat the device as gone.
  if (ready < 0) return Readiness::Vanished;
  if (fds[0].revents != 0) return Readiness::Signalled;
  if (HungUp(fds[1].revents)) return Readiness::Vanished;
  if ((fds[1].revents & POLLIN) != 0) return Readiness::Input;
  return Readiness::Idle;
}

IoResult SerialDevice::ReadChunk(std::uint8_t* buffer, int capacity, std::chrono::milliseconds settle,
                                 std::chrono::milliseconds silence, MonitorSignal& signal, const ChunkEnd& end) {
  IoResult result;
  if (!signal.SleepUnlessStopped(settle)) return EndedBy(result, IoOutcome::Stopped);
  auto silentUntil = Clock::now() + silence;
  while (result.count < capacity) {
    const ssize_t n = ::read(handle_, buffer + result.count, static_cast<std::size_t>(capacity - result.count));
    if (n > 0) {
      result.count += static_cast<int>(n);
      silentUntil = Clock::now() + silence;
      const int whole = end ? end(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(result.count))) : 0;
      if (whole > 0) {
        result.count = whole;
        return result;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return FailedWith(result, errno);
    // Nothing waiting (a raw terminal with VMIN=0 reads 0 bytes): wait for more or for the silence.
    const int left = MillisecondsUntil(silentUntil);
    if (left == 0) break;
    pollfd fds[2];
    const int ready = PollWithSignal(handle_, POLLIN, signal, left, fds);
    if (ready == 0) break;
    if (ready < 0) return EndedBy(result, IoOutcome::Failed, errno);
    if (fds[0].revents != 0 && StopAfterSignal(signal)) return EndedBy(result, IoOutcome::Stopped);
    // Bytes still waiting are read first; the read itself then reports the hang-up.
    if (HungUp(fds[1].revents) && (fds[1].revents & POLLIN) == 0) return EndedBy(result, IoOutcome::Vanished, EIO);
  }
  return result;
}

IoResult SerialDevice::Write(const std::uint8_t* bytes, int count, std::chrono::milliseconds limit,
                             MonitorSignal& signal) {
  IoResult result;
  const auto deadline = Clock::now() + limit;
  while (result.count < count) {
    const ssize_t n = ::write(handle_, bytes + result.count, static_cast<std::size_t>(count - result.count));
    if (n > 0) {
      result.count += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return FailedWith(result, errno);
    const int left = MillisecondsUntil(deadline);
    if (left == 0) return EndedBy(result, IoOutcome::TimedOut, ETIMEDOUT);
    pollfd fds[2];
    const int ready = PollWithSignal(handle_, POLLOUT, signal, left, fds);
    if (ready < 0) return EndedBy(result, IoOutcome::Failed, errno);
    if (ready > 0 && fds[0].revents != 0 && StopAfterSignal(signal)) return EndedBy(result, IoOutcome::Stopped);
    if (HungUp(fds[1].revents)) return EndedBy(result, IoOutcome::Vanished, EIO);
  }
  return result;
}

void LowerCurrentThreadPriority() {
  // On Linux each thread has its own nice value, addressed by its thread id.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
}

}  // namespace loadlink::detail
