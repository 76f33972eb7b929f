// A run-later queue for hosts without an event loop (tests, command-line tools): other threads post
// functions, the host runs them on its own thread with RunPending or RunUntil.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace loadlink {

class HostDispatcher {
 public:
  using Task = std::function<void()>;

  // Thread-safe.
  void Post(Task task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }

  // A post function to hand to a control; valid while this dispatcher lives.
  std::function<void(Task)> Poster() {
    return [this](Task task) { Post(std::move(task)); };
  }

  // How many tasks wait to be run.
  std::size_t PendingCount() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

  // Runs every task posted so far (and those they post) and returns how many ran.
  std::size_t RunPending() {
    std::size_t ran = 0;
    while (Task task = TakeNext()) {
      task();
      ++ran;
    }
    return ran;
  }

  // Runs posted tasks as they come until `done` holds or `timeout` has passed; true when `done`
  // held. `done` is checked after every task: between tasks the host sleeps until the next post or
  // the deadline. A `done` that watches state no task changes (a flag set by a signal, a file)
  // names a `recheck` period at which it is also checked.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::optional<std::chrono::milliseconds> recheck = std::nullopt) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      RunPending();
      if (done()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      const auto until = recheck ? std::min(deadline, now + *recheck) : deadline;
      std::unique_lock lock(mutex_);
      posted_.wait_until(lock, until, [this] { return !tasks_.empty(); });
    }
  }

 private:
  Task TakeNext() {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return {};
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Task> tasks_;
};

}  // namespace loadlink
