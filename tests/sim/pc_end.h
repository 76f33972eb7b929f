// The PC's end of a simulated load's line for tests: opens the device raw and reads replies the
// way the PC does, as chunks that end after 100 ms of silence.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/wire_format.h"

namespace simtest {

class PcEnd {
 public:
  explicit PcEnd(const std::string& device);  // throws std::runtime_error when it cannot be opened
  ~PcEnd();
  PcEnd(const PcEnd&) = delete;
  PcEnd& operator=(const PcEnd&) = delete;

  // Purges both directions, as the PC does before each request, then writes the frame.
  void Send(const loadsim::Frame& frame);
  void Write(std::span<const std::uint8_t> bytes);
  // The next chunk: bytes until 100 ms of silence, or nothing when no byte comes within `wait`.
  std::vector<std::uint8_t> ReadChunk(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
  // Sends and reads one chunk.
  std::vector<std::uint8_t> Ask(const loadsim::Frame& frame);
  // Whether the line has hung up (the load vanished), waiting up to `wait`.
  bool HungUp(std::chrono::milliseconds wait);

 private:
  int fd_ = -1;
};

}  // namespace simtest
