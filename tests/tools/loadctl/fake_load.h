// A load that answers every request on its pseudo-terminal from a thread, the way a real one
// would: settings get a status reply, reads get their values.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "link/protocol/frame_codec.h"
#include "tests/link/tavrix/scripted_load.h"

namespace loadctltest {

class FakeLoad {
 public:
  struct Behaviour {
    double volts = 12.0, amperes = 2.0, watts = 24.0;
    std::uint8_t operation = 0x0C;  // PC control, input on
    std::uint16_t query = 0x0040;   // regulating in CC
    std::uint8_t status = 0x80;     // the status of every setting
    bool silent = false;
  };

  explicit FakeLoad(Behaviour behaviour);
  ~FakeLoad();

  const std::string& DevicePath() const { return pty_.DevicePath(); }
  int LineSpeed() const { return pty_.LineSpeed(); }
  std::vector<loadlink::Frame> Requests();  // every request seen so far

 private:
  void Serve();
  std::optional<loadlink::Frame> ReplyTo(const loadlink::Frame& request);

  tavrixtest::ScriptedLoad pty_;
  Behaviour behaviour_;
  std::uint8_t mode_ = 0;
  std::array<double, 4> setpoints_{};
  std::mutex mutex_;
  std::vector<loadlink::Frame> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace loadctltest
