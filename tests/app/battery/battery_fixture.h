// A battery discharge against a simulated load in the test process: the headless poll engine
// polls the load with fast polling, the readings go to the controller as the window passes them
// on, and the load sinks from a simulated battery.
#pragma once

#include "app/battery/battery_controller.h"
#include "tests/app/core/headless_rig.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace veldar::testing {

// A clock the test can speed up and whose wall-clock part can jump.
struct TestClock {
  double speed = 1.0;
  qint64 wallJumpMs = 0;
  BatteryClock clock();
};

class BatteryBench {
 public:
  // One load on COM1 sinking from `battery`, identified and polled; the controller reads `clock`.
  explicit BatteryBench(const loadsim::BatteryCell& battery, BatteryClock clock = BatteryClock::System());

  BatteryController& battery() { return *battery_; }
  PollEngine& engine() { return rig_.engine(); }
  InProcessLoads& loads() { return rig_.loads(); }
  loadsim::LoadState& load() { return rig_.load(); }
  // Processes events until `done` (or 20 s); returns `done()`.
  bool waitFor(const std::function<bool()>& done, int ms = 20000) { return rig_.WaitFor(done, ms); }
  // Processes events for `ms` milliseconds.
  void settle(int ms) { rig_.WaitFor([] { return false; }, ms); }
  // The records folder of this bench.
  QString recordsFolder() const { return dir_.filePath(QStringLiteral("BatteryRecorder")); }
  std::size_t requestCount() const { return rig_.requests().size(); }
  // The requests sent from index `from` on, with repeated readings requests counted once.
  std::vector<int> requestsSince(std::size_t from) const;

 private:
  QTemporaryDir dir_;
  HeadlessRig rig_;
  std::unique_ptr<BatteryController> battery_;
};

}  // namespace veldar::testing
