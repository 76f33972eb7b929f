// The control's optional wire log. It is on only while the marker file orvex.txt exists in the
// per-user state directory ($XDG_STATE_HOME/orvex, else ~/.local/state/orvex); the log is then
// debug_f.txt beside the marker, one line per frame written or chunk received: " %.2x" for each
// byte, then "\r\n"; a frame that could not be written is logged with "dropped:" before it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>

namespace senvoro {

class DebugLog {
 public:
  // The log for a port object being created: nullptr without the marker file. All open port
  // objects share one log; the first of them creates (empties) the file and the last one to go
  // closes it, so two ports never write over each other.
  static std::shared_ptr<DebugLog> ForNewPort();
  // The folder of the marker and the log.
  static std::filesystem::path Directory();

  ~DebugLog();
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  // Thread-safe: lines from the host's thread and the monitor threads are written whole.
  void WriteBytes(std::span<const std::uint8_t> bytes);
  // A frame that was not written: "dropped:" and then the frame's bytes as above.
  void WriteDropped(std::span<const std::uint8_t> frame);

 private:
  void WriteLine(const char* prefix, std::span<const std::uint8_t> bytes);
  explicit DebugLog(std::FILE* file) : file_(file) {}

  std::mutex mutex_;
  std::FILE* file_;
};

}  // namespace senvoro
