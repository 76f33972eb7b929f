// The discharge test against a simulated battery: the batches frame by frame, the end conditions,
// the charge and energy against what the simulated battery gave, the load's own protection, and
// the settings that refuse a start, and the run lock-out it takes.
#include "tests/app/battery/battery_fixture.h"

#include "link/protocol/frame_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veldar {
namespace {

using testing::BatteryBench;
namespace code = loadlink::code;

// A battery large enough that a short test hardly lowers its voltage.
constexpr loadsim::BatteryCell kLargeBattery{10.0, 12.6, 10.5, 0.05};

BatterySettings TimeLimit(int seconds) {
  BatterySettings s;
  s.endCondition = EndCondition::Time;
  s.minutes = 0;
  s.seconds = seconds;
  return s;
}

TEST(BatteryController, SendsTheStartNextStepAndStopBatchesInOrder) {
  BatteryBench bench(kLargeBattery);
  BatteryController& battery = bench.battery();
  struct Case {
    bool close;  // close the window instead of pressing Stop
    std::vector<int> tail;
  } cases[] = {
      {false, {code::InputState, code::ReadInputs}},
      {true, {code::SetMode, code::InputState, code::ReadInputs}},
  };
  for (const Case& c : cases) {
    const std::size_t from = bench.requestCount();
    BatterySettings settings = TimeLimit(600);
    settings.unit = DurationUnit::Milliseconds;
    ASSERT_EQ(battery.Start(settings, {{1.0, 400}, {2.0, 400}}), StartOutcome::Started);
    ASSERT_TRUE(bench.waitFor([&] { return battery.listPosition() == 1 && bench.load().settings().setpoints[0] == 2.0; }));
    EXPECT_TRUE(bench.load().settings().inputOn);
    // Repeat off: the last current stays after its duration.
    bench.settle(600);
    EXPECT_EQ(battery.listPosition(), 1);
    c.close ? battery.Close() : battery.Stop();
    EXPECT_FALSE(battery.running());
    ASSERT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; }));
    ASSERT_TRUE(bench.waitFor([&] { return bench.requestsSince(from).back() == code::ReadInputs &&
                                                   bench.requestsSince(from).size() >= 6 + c.tail.size(); }));
    std::vector<int> expected = {code::SetMode, code::SetCcCurrent, code::InputState, code::ReadInputs,
                                 code::SetCcCurrent, code::ReadInputs};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(bench.requestsSince(from), expected) << c.close;
    // The list keeps the window's unit, whether the test was stopped or the window closed.
    EXPECT_EQ(battery.steps(), (QVector<DischargeStep>{{1.0, 400}, {2.0, 400}})) << c.close;
  }
}

TEST(BatteryController, EndsOnEachConditionAndSwitchesTheInputOff) {
  struct Case {
    const char* name;
    loadsim::BatteryCell cell;
    BatterySettings settings;
    BatteryEnd end;
  } cases[] = {
      // 5 A from 0.01 Ah: the voltage under load falls through 11.5 V within seconds.
      {"voltage", {0.01, 12.6, 10.5, 0.05}, [] { BatterySettings s; s.minimumVoltageText = "11.5"; return s; }(),
       BatteryEnd::MinimumVoltage},
      {"time", kLargeBattery, TimeLimit(1), BatteryEnd::TimeLimit},
      {"time zero", kLargeBattery, TimeLimit(0), BatteryEnd::TimeLimit},
      {"capacity", kLargeBattery,
       [] { BatterySettings s; s.endCondition = EndCondition::Capacity; s.capacityLimitAh = 0.001; return s; }(),
       BatteryEnd::CapacityLimit},
  };
  for (const Case& c : cases) {
    BatteryBench bench(c.cell);
    BatteryController& battery = bench.battery();
    ASSERT_EQ(battery.Start(c.settings, {{5.0, 1}}), StartOutcome::Started) << c.name;
    ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); })) << c.name;
    EXPECT_EQ(battery.lastEnd(), c.end) << c.name;
    EXPECT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; })) << c.name;
    if (c.end == BatteryEnd::MinimumVoltage) {
      EXPECT_LE(battery.lastReading().volts, 11.5);
    } else if (c.end == BatteryEnd::CapacityLimit) {
      EXPECT_GE(battery.totals().ampereHours, 0.001);
    }
  }
}

TEST(BatteryController, ChargeAndEnergyAgreeWithWhatTheBatteryGave) {
  BatteryBench bench(kLargeBattery);
  BatteryController& battery = bench.battery();
  ASSERT_EQ(battery.Start(TimeLimit(5), {{5.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }));
  ASSERT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; }));
  const double drawn = bench.load().source().DrawnAh();
  const DischargeTotals& totals = battery.totals();
  EXPECT_NEAR(totals.ampereHours, drawn, 0.02 * drawn);
  EXPECT_NEAR(totals.ampereHours, 5.0 * totals.elapsedMs / 3.6e6, 0.02 * totals.ampereHours);
  // The battery's voltage under 5 A hardly moves from 12.6 V - 5 A x 0.05 ohm in 5 s.
  EXPECT_NEAR(totals.wattHours, drawn * 12.35, 0.02 * drawn * 12.35);
}

TEST(BatteryController, DischargesAtConstantCurrentPowerOrResistance) {
  struct Case {
    DischargeMode mode;
    double setpoint;
    int setCode;
    double amps;  // what the battery then gives, near 12.35 V
  } cases[] = {
      {DischargeMode::ConstantCurrent, 5.0, code::SetCcCurrent, 5.0},
      {DischargeMode::ConstantPower, 61.75, code::SetCwPower, 5.0},
      {DischargeMode::ConstantResistance, 2.47, code::SetCrResistance, 5.0},
  };
  for (const Case& c : cases) {
    BatteryBench bench(kLargeBattery);
    BatteryController& battery = bench.battery();
    BatterySettings settings = TimeLimit(1);
    settings.mode = c.mode;
    const std::size_t from = bench.requestCount();
    ASSERT_EQ(battery.Start(settings, {{c.setpoint, 1}}), StartOutcome::Started);
    ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }));
    EXPECT_EQ(bench.requestsSince(from)[1], c.setCode) << ModeName(c.mode).toStdString();
    EXPECT_NEAR(battery.lastReading().amps, c.amps, 0.05) << ModeName(c.mode).toStdString();
  }
}

TEST(BatteryController, MeasuresTheInternalResistanceByAStepOfTheCurrentAndReturnsToIt) {
  BatteryBench bench(kLargeBattery);  // 0.05 ohm
  BatteryController& battery = bench.battery();
  BatterySettings settings = TimeLimit(3);
  settings.measureResistance = true;
  ASSERT_EQ(battery.Start(settings, {{4.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return battery.internalResistance().has_value(); }));
  EXPECT_NEAR(*battery.internalResistance(), 0.05, 0.005);
  ASSERT_TRUE(bench.waitFor([&] { return bench.load().settings().setpoints[0] == 4.0; }));
  battery.Stop();
}

TEST(BatteryController, SetsTheLoadsOwnProtectionFirstAndRefusesWhenTheLoadRefusesIt) {
  struct Case {
    int refused;  // request code the load refuses, 0 none
  } cases[] = {{0}, {code::BatteryMinVoltage}, {code::LoadOnValue}, {code::LoadOnState}};
  for (const Case& c : cases) {
    BatteryBench bench(kLargeBattery);
    BatteryController& battery = bench.battery();
    BatterySettings settings = TimeLimit(100);
    settings.minimumVoltageText = "10";
    settings.safetyNet = true;
    if (c.refused) bench.loads().answerWithStatus(1, c.refused, 0xA0);
    const std::size_t from = bench.requestCount();
    ASSERT_EQ(battery.Start(settings, {{2.0, 1}}), StartOutcome::Started);
    if (c.refused) {
      ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); })) << c.refused;
      EXPECT_EQ(battery.lastEnd(), BatteryEnd::Refused);
      EXPECT_FALSE(battery.message().isEmpty());
      bench.settle(200);
      EXPECT_FALSE(bench.load().settings().inputOn);
      const std::vector<int> expected = {code::BatteryMinVoltage, code::LoadOnValue, code::LoadOnState, code::ReadInputs};
      EXPECT_EQ(bench.requestsSince(from), expected) << c.refused;
      continue;
    }
    ASSERT_TRUE(bench.waitFor([&] { return bench.requestsSince(from).size() >= 8; }));
    EXPECT_TRUE(bench.load().settings().inputOn);
    EXPECT_NEAR(bench.load().settings().batteryMinVoltage, 9.8, 1e-6);
    EXPECT_EQ(bench.load().settings().loadOnSeconds, 110);
    EXPECT_TRUE(bench.load().settings().loadOnTimerEnabled);
    const std::vector<int> expected = {code::BatteryMinVoltage, code::LoadOnValue, code::LoadOnState, code::ReadInputs,
                                       code::SetMode, code::SetCcCurrent, code::InputState, code::ReadInputs};
    EXPECT_EQ(bench.requestsSince(from), expected);
    battery.Stop();
  }
}

TEST(BatteryController, TheLoadEndsTheDischargeItselfWhenTheProgramNoLongerDoes) {
  BatteryBench bench({0.01, 12.6, 10.5, 0.05});
  BatteryController& battery = bench.battery();
  BatterySettings settings = TimeLimit(0);
  settings.endCondition = EndCondition::Capacity;
  settings.capacityLimitAh = 100;  // never reached
  settings.minimumVoltageText = "11.5";
  settings.safetyNet = true;
  ASSERT_EQ(battery.Start(settings, {{5.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return bench.load().settings().inputOn; }));
  // Nothing more goes to the load from the program: its own minimum voltage switches it off.
  bench.loads().setAnswering(1, false);
  ASSERT_TRUE(bench.waitFor([&] {
    bench.load().Measure();
    return !bench.load().settings().inputOn;
  }));
  // Off under load at 98 % of 11.5 V, the battery recovers above that.
  EXPECT_GT(bench.load().Measure().voltage, 11.27);
  EXPECT_LT(bench.load().source().DrawnAh(), 0.01);
}

TEST(BatteryController, StartsOnlyWithTheRunLockOutFreeAndKeepsItsListWhileItRuns) {
  BatteryBench bench(kLargeBattery);
  BatteryController& battery = bench.battery();
  RunLockout& lockout = bench.engine().lockout();
  ASSERT_TRUE(lockout.take(RunProcedure::GoNgRun));
  const std::size_t from = bench.requestCount();
  EXPECT_EQ(battery.Start(TimeLimit(600), {{1.0, 1}}), StartOutcome::Busy);
  EXPECT_EQ(battery.message(), QStringLiteral("A GO/NG run is running: this can be changed once it has ended."));
  EXPECT_FALSE(battery.running());
  bench.settle(500);
  const std::vector<int> since = bench.requestsSince(from);
  EXPECT_EQ(std::count(since.begin(), since.end(), code::InputState), 0) << "the refused test sent its input";

  lockout.release(RunProcedure::GoNgRun);
  ASSERT_EQ(battery.Start(TimeLimit(600), {{1.0, 1}}), StartOutcome::Started);
  EXPECT_EQ(lockout.holder(), RunProcedure::BatteryTest);
  EXPECT_FALSE(battery.setSteps({{2.0, 5}}));
  EXPECT_EQ(battery.steps(), (QVector<DischargeStep>{{1.0, 1}}));
  battery.Stop();
  EXPECT_FALSE(lockout.locked());
  EXPECT_TRUE(battery.setSteps({{2.0, 5}}));
}

TEST(BatteryController, RefusesAnUnreadableMinimumVoltageAndIgnoresAnEmptyList) {
  BatteryBench bench(kLargeBattery);
  BatterySettings settings;
  settings.minimumVoltageText = "9999999999999999";  // beyond the integer digits a number may have
  EXPECT_EQ(bench.battery().Start(settings, {{1.0, 1}}), StartOutcome::VoltageError);
  EXPECT_EQ(bench.battery().message(), QStringLiteral("Setting Voltage Error!"));
  settings.minimumVoltageText = "10";
  EXPECT_EQ(bench.battery().Start(settings, {}), StartOutcome::EmptyList);
  EXPECT_FALSE(bench.battery().running());
}

}  // namespace
}  // namespace veldar
