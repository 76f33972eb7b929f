/*
 * Writes a text trace of frames that several callers can share. The constructor opens the file for
 * writing, and Record builds one hexadecimal line outside the lock, then appends and flushes it
 * under the mutex so that lines from concurrent callers never interleave.
 */
#include "sim/frame_trace.h"

#include <stdexcept>

namespace loadsim {

FrameTrace::FrameTrace(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "w")) {
  if (!file_) throw std::runtime_error("cannot write the trace " + path.string());
}

FrameTrace::~FrameTrace() { std::fclose(file_); }

void FrameTrace::Record(const std::string& port, bool request, std::span<const std::uint8_t> bytes) {
  std::string line = port + (request ? " >" : " <");
  char hex[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", byte);
    line += hex;
  }
  line += '\n';
  const std::lock_guard lock(mutex_);
  std::fputs(line.c_str(), file_);
  std::fflush(file_);
}

}  // namespace loadsim
