#include "link/tavrix/periodic_timer.h"

#include <algorithm>

namespace tavrix {

PeriodicTimer::PeriodicTimer(std::chrono::milliseconds period, std::function<void()> tick)
    : period_(period), tick_(std::move(tick)), thread_([this] { Run(); }) {}

PeriodicTimer::~PeriodicTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopRequested_.notify_all();
  thread_.join();
}

void PeriodicTimer::Run() {
  auto next = std::chrono::steady_clock::now() + period_;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopRequested_.wait_until(lock, next, [this] { return stopping_; })) return;
    lock.unlock();
    tick_();
    lock.lock();
    // A late tick does not try to catch up with the ticks it missed.
    next = std::max(next + period_, std::chrono::steady_clock::now());
  }
}

}  // namespace tavrix
