/*
 * Sets up a battery discharge test: a clock the test can control, and a bench that wires the poll
 * engine's shown readings into a battery controller and then starts the rig.
 */
#include "tests/app/battery/battery_fixture.h"

#include "link/protocol/frame_codec.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace veldar::testing {

// The lambdas capture `this`, so the TestClock must outlive the clock it returns. Changes to
// `speed` or `wallJumpMs` take effect on the next read.
BatteryClock TestClock::clock() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  const QDateTime wallStart = QDateTime::currentDateTime();
  return {[this, timer] { return static_cast<qint64>(static_cast<double>(timer->elapsed()) * speed); },
          [this, wallStart, timer] { return wallStart.addMSecs(timer->elapsed() + wallJumpMs); }};
}

BatteryBench::BatteryBench(const loadsim::BatteryCell& battery, BatteryClock clock) {
  rig_.load().SetSource(loadsim::Source(battery));
  rig_.engine().SetFastPolling(true, 2);
  battery_ = std::make_unique<BatteryController>(rig_.engine(), std::move(clock));
  // The controller must exist before this callback can fire, which is why it is created first.
  rig_.poll().readingsShown = [this](const LoadReadings& shown) {
    battery_->ReadingStep(shown);
  };
  EXPECT_TRUE(rig_.Start());
}

std::vector<int> BatteryBench::requestsSince(std::size_t from) const {
  std::vector<int> out;
  for (int code : rig_.requestsSince(from))
    if (out.empty() || code != loadlink::code::ReadInputs || out.back() != code) out.push_back(code);
  return out;
}

}  // namespace veldar::testing
