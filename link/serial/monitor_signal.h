// Wakes a port's monitor thread out of its waits and tells it why: a stop request or a write
// request. The flags are plain atomics; the wake-up handle is the platform's (an eventfd here).
#pragma once

#include <atomic>
#include <chrono>

namespace loadlink::detail {

class MonitorSignal {
 public:
  MonitorSignal();
  ~MonitorSignal();
  MonitorSignal(const MonitorSignal&) = delete;
  MonitorSignal& operator=(const MonitorSignal&) = delete;

  void RequestStop() {
    stop_ = true;
    Raise();
  }
  void RequestWrite() {
    write_ = true;
    Raise();
  }
  bool StopRequested() const { return stop_; }
  bool WritePending() const { return write_; }
  // Consumes a pending write request; true when there was one.
  bool TakeWriteRequest() { return write_.exchange(false); }
  // Forgets both requests and any pending wake-up (before a monitor thread starts).
  void Reset() {
    stop_ = false;
    write_ = false;
    Clear();
  }

  // Consumes pending wake-ups; the monitor calls it before it looks at the flags.
  void Clear();
  // Waits up to `timeout` for a wake-up; true when one is pending.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  // Sleeps for `duration` unless a stop is requested meanwhile; false when stopped.
  bool SleepUnlessStopped(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    for (;;) {
      if (stop_) return false;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      if (WaitFor(left)) Clear();
    }
  }

  int Handle() const { return handle_; }

 private:
  void Raise();

  std::atomic<bool> stop_{false};
  std::atomic<bool> write_{false};
  int handle_ = -1;
};

}  // namespace loadlink::detail
