// A run of this program in a child process whose standard output is read through a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace killsweep {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& arguments);  // runs /proc/self/exe with them
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The next byte of its output, waiting at most `timeout`; nothing at the end or on timeout.
  std::optional<char> readByte(std::chrono::milliseconds timeout);
  // The rest of its output, until it ends.
  std::string readRest();
  void kill();
  // Waits for the end; the exit code, or -1 when it ended by a signal.
  int wait();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

}  // namespace killsweep
