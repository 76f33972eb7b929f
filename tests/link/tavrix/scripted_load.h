// A load on the far end of a pseudo-terminal whose answers the test scripts: it reads the request
// frames the control writes and sends back whatever reply bytes the test gives it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/protocol/frame_codec.h"
#include "tests/support/pty_pair.h"

namespace tavrixtest {

class ScriptedLoad {
 public:
  const std::string& DevicePath() const { return pty_.devicePath(); }
  int LineSpeed() const { return pty_.lineSpeed(); }  // as the control configured the line

  // The next request frame the control wrote, or nothing when none came within the timeout.
  std::optional<loadlink::Frame> NextRequest(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Sends raw bytes towards the control (a reply, a part of one, garbage).
  void Send(const std::vector<std::uint8_t>& bytes) { pty_.write(bytes); }
  void Send(const loadlink::Frame& frame) { pty_.write({frame.begin(), frame.end()}); }

 private:
  testsupport::PtyPair pty_;
};

}  // namespace tavrixtest
