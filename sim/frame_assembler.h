// Cuts the byte stream from the PC into 26-byte request frames. A partial frame followed by
// 50 ms of silence is dropped: the PC purges its port before each request, which can cut one.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/wire_format.h"

namespace loadsim {

class FrameAssembler {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kPartialTimeout{50};

  // Adds bytes received at `now`; returns the frames they complete.
  std::vector<Frame> Add(std::span<const std::uint8_t> bytes, Clock::time_point now);
  // Drops a partial frame that has been silent for the timeout; true when one was dropped.
  bool ExpireStale(Clock::time_point now);
  std::size_t Pending() const { return pending_.size(); }

 private:
  std::vector<std::uint8_t> pending_;
  Clock::time_point lastByte_{};
};

}  // namespace loadsim
