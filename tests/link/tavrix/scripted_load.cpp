/*
 * Turns the next kFrameLength bytes from the pseudo-terminal into one request frame.
 */
#include "tests/link/tavrix/scripted_load.h"

#include <algorithm>

namespace tavrixtest {

std::optional<loadlink::Frame> ScriptedLoad::NextRequest(std::chrono::milliseconds timeout) {
  const std::vector<std::uint8_t> bytes = pty_.read(loadlink::kFrameLength, timeout);
  // Any read shorter than a whole frame, as when the timeout passes, gives nullopt rather than a
  // partly filled frame.
  if (bytes.size() != loadlink::kFrameLength) return std::nullopt;
  loadlink::Frame frame{};
  std::copy(bytes.begin(), bytes.end(), frame.begin());
  return frame;
}

}  // namespace tavrixtest
