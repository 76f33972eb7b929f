// The simulator's trace: one line per frame a load received or sent, "COMn > AA 00 20 ..." for a
// request and "COMn < ..." for a reply (as sent, faults included), in hexadecimal, flushed at once
// so that a test can read what went over the line while the simulator runs. Shared by all loads
// of a simulator; lines of several loads never mix.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>

namespace loadsim {

class FrameTrace {
 public:
  // Throws std::runtime_error when the file cannot be made.
  explicit FrameTrace(const std::filesystem::path& path);
  ~FrameTrace();
  FrameTrace(const FrameTrace&) = delete;
  FrameTrace& operator=(const FrameTrace&) = delete;

  void Record(const std::string& port, bool request, std::span<const std::uint8_t> bytes);

 private:
  std::mutex mutex_;
  std::FILE* file_;
};

}  // namespace loadsim
