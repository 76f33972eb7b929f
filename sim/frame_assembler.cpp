/*
 * Cuts received bytes into whole frames of kFrameLength bytes. The remainder is kept between calls
 * and dropped once no byte has come for kPartialTimeout.
 */
#include "sim/frame_assembler.h"

#include <algorithm>

namespace loadsim {

std::vector<Frame> FrameAssembler::Add(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  // Expiry runs before the new bytes are added, so a stale partial frame never joins fresh bytes.
  ExpireStale(now);
  // A call with no bytes does not refresh the timer.
  if (!bytes.empty()) lastByte_ = now;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<Frame> frames;
  std::size_t used = 0;
  while (pending_.size() - used >= loadlink::kFrameLength) {
    Frame frame{};
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(used), frame.size(), frame.begin());
    frames.push_back(frame);
    used += frame.size();
  }
  // Only whole frames are removed; a partial tail waits for more bytes.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  return frames;
}

bool FrameAssembler::ExpireStale(Clock::time_point now) {
  if (pending_.empty() || now - lastByte_ < kPartialTimeout) return false;
  pending_.clear();
  return true;
}

}  // namespace loadsim
