// Prints how long a simulated load takes to answer over its pseudo-terminal at several baud rates
// (request written to last reply byte read), and what one request costs the load's state machine.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "sim/load_state.h"
#include "sim/simulated_port.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace code = loadlink::code;

// The request goes to address 0 with no payload.
loadsim::Frame ReadingsRequest() { return loadsim::BuildFrame(0, code::ReadInputs, {}); }

// Milliseconds from writing one request to reading the 26th reply byte; negative on failure.
double RoundTrip(int fd) {
  const loadsim::Frame request = ReadingsRequest();
  const auto start = Clock::now();
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return -1;
  std::size_t got = 0;
  // Reads up to 64 bytes at a time, so bytes beyond the 26th in the same read are counted but do
  // not delay the result.
  while (got < loadlink::kFrameLength) {
    pollfd p{fd, POLLIN, 0};
    // A timeout or error after 2000 ms gives -1, so a silent load costs 2 s instead of blocking.
    if (::poll(&p, 1, 2000) <= 0) return -1;
    std::uint8_t buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return -1;
    got += static_cast<std::size_t>(n);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void MeasureBaud(int baud) {
  loadsim::SimulatedPortOptions options;
  options.baud = baud;
  loadsim::SimulatedPort load(options);
  const int fd = ::open(load.devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  tcgetattr(fd, &tio);
  // Raw mode passes bytes unchanged, with no echo or line buffering that would alter the frame or
  // hold reads back.
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  std::vector<double> times;
  for (int i = 0; i < 40; ++i) {
    const double ms = RoundTrip(fd);
    // Failed round trips are dropped, and the printed request count shows how many succeeded.
    if (ms >= 0) times.push_back(ms);
  }
  ::close(fd);
  if (times.empty()) return (void)std::printf("%7d baud: no replies\n", baud);
  std::sort(times.begin(), times.end());
  // Each byte is 10 bits on the wire (start, 8 data, stop). At 9600 baud, 26 × 10 × 1000 / 9600 =
  // 27.1 ms; at 115200 baud it is 2.3 ms.
  const double wire = 26.0 * 10 * 1000 / baud;
  std::printf("%7d baud: reply in %.1f ms median (min %.1f, max %.1f) for %zu requests; wire time %.1f ms + %d ms delay\n",
              baud, times[times.size() / 2], times.front(), times.back(), times.size(), wire,
              static_cast<int>(options.processingDelay.count()));
}

void MeasureStateMachine() {
  double now = 0;
  // The clock lambda returns now, which the loop advances 0.15 s per request, so the load sees
  // poll-rate time pass without waiting.
  loadsim::LoadState state(loadsim::BuiltInModels().front(), "VLA1000001", 0, loadsim::Source(), {},
                           [&now] { return now; });
  const loadsim::Frame request = ReadingsRequest();
  constexpr int kRequests = 200000;
  const auto start = Clock::now();
  std::size_t replies = 0;
  for (int i = 0; i < kRequests; ++i) {
    now += 0.15;
    // Counts requests that produced a reply, so the printed total shows whether all 200000 were
    // answered.
    replies += state.Handle(request).has_value();
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRequests;
  std::printf("state machine: %.2f us per readings request (%zu replies)\n", us, replies);
}

}  // namespace

int main() {
  for (const int baud : {9600, 19200, 115200}) MeasureBaud(baud);
  MeasureStateMachine();
}
