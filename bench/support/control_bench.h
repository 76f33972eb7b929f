// Helpers of the link controls' benchmark programs: a host that runs a control on a dispatcher and
// notes its notifications, process CPU time, and a one-line spread of measured times.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "link/serial/host_dispatcher.h"

namespace benchsupport {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
inline constexpr std::chrono::seconds kWait{10};

// A control created with a dispatcher's post function; every ReceiveData is counted and timed.
template <typename Control>
struct ControlHost {
  loadlink::HostDispatcher dispatcher;
  Control ctrl{dispatcher.Poster()};
  std::size_t notifications = 0;
  Clock::time_point notifiedAt;

  ControlHost() {
    ctrl.SetReceiveDataCallback([this] {
      notifiedAt = Clock::now();
      ++notifications;
    });
  }
  bool WaitFor(std::size_t count) { return dispatcher.RunUntil([&] { return notifications >= count; }, kWait); }
};

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline void PrintSpread(const char* what, std::vector<double> ms) {
  if (ms.empty()) return void(std::printf("%s: no samples\n", what));
  std::sort(ms.begin(), ms.end());
  std::printf("%s: n=%zu min %.1f ms, median %.1f ms, max %.1f ms\n", what, ms.size(), ms.front(), ms[ms.size() / 2],
              ms.back());
}

}  // namespace benchsupport
