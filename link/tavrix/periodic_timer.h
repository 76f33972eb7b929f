// A thread that runs one function at a fixed period until it is destroyed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrix {

class PeriodicTimer {
 public:
  // Starts the thread; throws std::system_error when it cannot be started.
  PeriodicTimer(std::chrono::milliseconds period, std::function<void()> tick);
  ~PeriodicTimer();  // stops the thread; a tick in progress finishes first
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

 private:
  void Run();

  const std::chrono::milliseconds period_;
  const std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable stopRequested_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavrix
