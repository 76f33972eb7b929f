// The discharge test against a simulated battery: the batches frame by frame, the end conditions,
// the charge and energy against what the simulated battery gave, the load's own protection, and
// the settings that refuse a start, and the run lock-out it takes.
#include "tests/app/battery/battery_fixture.h"

#include "app/battery/battery_records.h"
#include "app/battery/internal_resistance.h"
#include "app/battery/load_cut_off.h"
#include "app/battery/safety_net.h"
#include "app/records/recorder_name.h"
#include "app/core/load_lamps.h"
#include "link/protocol/frame_codec.h"
#include "sim/wire_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veldar {
namespace {

using testing::BatteryBench;
namespace code = loadlink::code;

// A battery large enough that a short test hardly lowers its voltage.
constexpr loadsim::BatteryCell kLargeBattery{10.0, 12.6, 10.5, 0.05};

// A Time end whose limit is exactly `seconds`; minutes are zeroed so nothing else adds to it.
BatterySettings TimeLimit(int seconds) {
  BatterySettings s;
  s.endCondition = EndCondition::Time;
  s.minutes = 0;
  s.seconds = seconds;
  return s;
}

// Runs the same two-step list twice on one bench, ending once with Stop and once with Close. Each
// time it compares every request sent from the start onwards with the expected batches.
TEST(BatteryController, SendsTheStartNextStepAndStopBatchesInOrder) {
  BatteryBench bench(kLargeBattery);
  BatteryController& battery = bench.battery();
  struct Case {
    bool close;  // close the window instead of pressing Stop
    std::vector<int> tail;
  } cases[] = {
      {false, {code::InputState, code::ReadInputs}},
      {true, {code::InputState, code::SetMode, code::ReadInputs}},  // input off first, always
  };
  for (const Case& c : cases) {
    // The bench and its request log outlive each case, so each comparison starts from the count
    // taken here.
    const std::size_t from = bench.requestCount();
    BatterySettings settings = TimeLimit(600);
    // Under this unit the steps' 400 are read as milliseconds, so the list reaches its second step
    // in under a second.
    settings.unit = DurationUnit::Milliseconds;
    ASSERT_EQ(battery.Start(settings, {{1.0, 400}, {2.0, 400}}), StartOutcome::Started);
    // Waits both for the controller's position and for the load to hold 2 A, so the second
    // SetCcCurrent has really arrived before the input is checked.
    ASSERT_TRUE(bench.waitFor([&] { return battery.listPosition() == 1 && bench.load().settings().setpoints[0] == 2.0; }));
    EXPECT_TRUE(bench.load().settings().inputOn);
    // Repeat off: the last current stays after its duration.
    bench.settle(600);
    EXPECT_EQ(battery.listPosition(), 1);
    // Either call must leave the controller not running as soon as it returns.
    c.close ? battery.Close() : battery.Stop();
    EXPECT_FALSE(battery.running());
    ASSERT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; }));
    // Waiting for a trailing ReadInputs and for the full count keeps the comparison from running
    // while the ending batch is still on its way.
    ASSERT_TRUE(bench.waitFor([&] { return bench.requestsSince(from).back() == code::ReadInputs &&
                                                   bench.requestsSince(from).size() >= 6 + c.tail.size(); }));
    // The start batch (mode, current, input on, reading), then the next step's current and a
    // reading; no other request is expected in between.
    std::vector<int> expected = {code::SetMode, code::SetCcCurrent, code::InputState, code::ReadInputs,
                                 code::SetCcCurrent, code::ReadInputs};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(bench.requestsSince(from), expected) << c.close;
    // The list keeps the window's unit, whether the test was stopped or the window closed.
    EXPECT_EQ(battery.steps(), (QVector<DischargeStep>{{1.0, 400}, {2.0, 400}})) << c.close;
  }
}

// Each end condition runs on a fresh bench with one 5 A step, and the input must be off afterwards
// whichever condition ended it.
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
    // In the voltage case, 5 A through 0.05 ohm drops 0.25 V, so the open-circuit voltage must
    // fall under 11.75 V. DischargeCurve reaches that near a state of charge of 0.55, after about
    // 0.0045 Ah, some 3.2 s at 5 A. The capacity case takes 0.001 Ah, about 0.7 s at 5 A. A zero
    // time limit must still end as TimeLimit.
    BatteryBench bench(c.cell);
    BatteryController& battery = bench.battery();
    ASSERT_EQ(battery.Start(c.settings, {{5.0, 1}}), StartOutcome::Started) << c.name;
    ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); })) << c.name;
    EXPECT_EQ(battery.lastEnd(), c.end) << c.name;
    EXPECT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; })) << c.name;
    // Only the voltage and capacity ends leave a figure to check: the last reading at or under the
    // minimum, or the charge at or past the limit.
    if (c.end == BatteryEnd::MinimumVoltage) {
      EXPECT_LE(battery.lastReading().volts, 11.5);
    } else if (c.end == BatteryEnd::CapacityLimit) {
      EXPECT_GE(battery.totals().ampereHours, 0.001);
    }
  }
}

// Compares the controller's integrated charge and energy with the ampere-hours the simulated
// battery itself counted, within 2 %.
TEST(BatteryController, ChargeAndEnergyAgreeWithWhatTheBatteryGave) {
  BatteryBench bench(kLargeBattery);
  BatteryController& battery = bench.battery();
  ASSERT_EQ(battery.Start(TimeLimit(5), {{5.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }));
  ASSERT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; }));
  // Read only once the input is off, so the battery has stopped losing charge. 5 A for 5 s is
  // about 0.0069 Ah, under 0.1 % of the 10 Ah.
  const double drawn = bench.load().source().DrawnAh();
  const DischargeTotals& totals = battery.totals();
  EXPECT_NEAR(totals.ampereHours, drawn, 0.02 * drawn);
  // The battery's voltage under 5 A hardly moves from 12.6 V - 5 A x 0.05 ohm in 5 s.
  EXPECT_NEAR(totals.wattHours, drawn * 12.35, 0.02 * drawn * 12.35);
}

// Each mode's setpoint is chosen to give 5 A near 12.35 V: 61.75 W = 12.35 V × 5 A, and 2.47 ohm =
// 12.35 V / 5 A.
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
    QStringList notices;
    battery.notice = [&](const QString& text) { notices << text; };
    BatterySettings settings = TimeLimit(1);
    settings.mode = c.mode;
    settings.resistanceEveryMinutes = 0.1;  // said to be left out but in CC
    const std::size_t from = bench.requestCount();
    ASSERT_EQ(battery.Start(settings, {{c.setpoint, 1}}), StartOutcome::Started);
    ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }));
    // Index 1 is the request after SetMode, the one that carries the mode's setpoint.
    EXPECT_EQ(bench.requestsSince(from)[1], c.setCode) << ModeName(c.mode).toStdString();
    EXPECT_NEAR(battery.lastReading().amps, c.amps, 0.05) << ModeName(c.mode).toStdString();
    // Resistance measuring is requested in every mode; the notice must appear exactly when the
    // mode is not CC.
    EXPECT_EQ(notices.contains(QStringLiteral("the internal resistance is measured at constant current only: not in "
                                              "this discharge")),
              c.mode != DischargeMode::ConstantCurrent)
        << ModeName(c.mode).toStdString();
  }
}

// With sampling on and a 4 A step, the estimate must come out near the battery's 0.05 ohm and be
// stored with its spread in the records file.
TEST(BatteryController, MeasuresTheInternalResistanceByAStepOfTheCurrentAndReturnsToIt) {
  BatteryBench bench(kLargeBattery);  // 0.05 ohm
  BatteryController& battery = bench.battery();
  BatterySettings settings = TimeLimit(5);
  settings.measureResistance = true;
  settings.sampling = true;
  settings.samplePeriodMs = 100;
  settings.recordsFolder = bench.recordsFolder();
  ASSERT_EQ(battery.Start(settings, {{4.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return battery.internalResistance().has_value(); }));
  // Within 3 mohm of the cell's resistance, i.e. 0.047 to 0.053 ohm.
  EXPECT_NEAR(*battery.internalResistance(), 0.05, 0.003);
  // Several readings at each current: their spread brackets the average.
  const std::optional<ResistanceEstimate> estimate = battery.resistanceEstimate();
  ASSERT_TRUE(estimate.has_value());
  EXPECT_LE(estimate->lowOhms, estimate->ohms);
  EXPECT_GE(estimate->highOhms, estimate->ohms);
  // After the step of the current, the load must be back at the step's full 4 A.
  ASSERT_TRUE(bench.waitFor([&] { return bench.load().settings().setpoints[0] == 4.0; }));
  battery.Stop();
  RecordsDatabase db;
  QString error;
  // The records file for the sample named Sample1 in the bench's folder; the stored spread must
  // equal the estimate's bounds exactly.
  ASSERT_TRUE(db.Open(RecordsFilePath(bench.recordsFolder(), QStringLiteral("Sample1")), error));
  const QVector<BatteryRunInfo> runs = ReadBatteryRuns(db.db(), error);
  ASSERT_EQ(runs.size(), 1) << error.toStdString();
  ASSERT_TRUE(runs[0].resistanceSpread.has_value());
  EXPECT_EQ(runs[0].resistanceSpread->first, estimate->lowOhms);
  EXPECT_EQ(runs[0].resistanceSpread->second, estimate->highOhms);
}

// Worked for the noisy case: the full readings are all 12.0 V at 4 A, and the half readings
// average 12.102 V at 2 A, so ohms = 0.102 / 2 = 0.051. The pairs give 0.1 / 2 = 0.05 four times
// and 0.11 / 2 = 0.055 once, which are the low and the high.
TEST(InternalResistance, AveragesEachLevelAndGivesTheSpreadOfThePairs) {
  struct Case {
    const char* name;
    QVector<Reading> full, half;
    std::optional<ResistanceEstimate> expected;
  } cases[] = {
      // 4 A and 2 A through 0.05 ohm, one half-current reading 10 mV high: the average moves by a
      // fifth of what that one pair says.
      {"noisy",
       {{12.0, 4.0, 0}, {12.0, 4.0, 0}, {12.0, 4.0, 0}, {12.0, 4.0, 0}, {12.0, 4.0, 0}},
       {{12.1, 2.0, 0}, {12.11, 2.0, 0}, {12.1, 2.0, 0}, {12.1, 2.0, 0}, {12.1, 2.0, 0}},
       ResistanceEstimate{0.051, 0.05, 0.055}},
      {"no step of the current", {{12.0, 2.0, 0}}, {{12.1, 2.0, 0}}, std::nullopt},
      {"no readings", {}, {{12.1, 2.0, 0}}, std::nullopt},
  };
  // Equal currents leave nothing to divide by and an empty level leaves nothing to average; both
  // must give no estimate.
  for (const Case& c : cases) {
    const std::optional<ResistanceEstimate> got = EstimateResistance(c.full, c.half);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_NEAR(got->ohms, c.expected->ohms, 1e-9) << c.name;
    EXPECT_NEAR(got->lowOhms, c.expected->lowOhms, 1e-9) << c.name;
    EXPECT_NEAR(got->highOhms, c.expected->highOhms, 1e-9) << c.name;
  }
}

// The load's battery minimum as a previous test left it.
void SetLoadMinimum(loadsim::LoadState& load, double volts) {
  // Millivolts as a 32-bit little-endian value at the start of the data, so 7.5 V goes out as
  // 7500. The frame goes straight to LoadState::Handle, not through the link.
  loadsim::FrameData data{};
  loadsim::PutU32(data, 0, static_cast<std::uint32_t>(std::lround(volts * 1000)));
  load.Handle(loadsim::BuildFrame(load.address(), code::BatteryMinVoltage, data));
}

TEST(BatteryController, SetsTheLoadsOwnProtectionReadsEachBackAndTakesItOffAtTheEnd) {
  // Arming reads the load's present minimum before replacing it, then reads back each value it
  // sets: the minimum, the load-on time and the load-on timer state, followed by a reading.
  const std::vector<int> arming = {code::ReadBatteryMinVoltage, code::BatteryMinVoltage, code::ReadBatteryMinVoltage,
                                   code::LoadOnValue,           code::ReadLoadOnValue,   code::LoadOnState,
                                   code::ReadLoadOnState,       code::ReadInputs};
  // Disarming: input off, timer off, the earlier minimum written back, then a reading.
  const std::vector<int> disarming = {code::InputState, code::LoadOnState, code::BatteryMinVoltage, code::ReadInputs};
  struct Case {
    const char* name;
    std::function<void(testing::InProcessLoads&)> misbehave;
    const char* problem;  // empty: the discharge starts
  } cases[] = {
      {"accepted", {}, ""},
      {"minimum refused", [](auto& loads) { loads.answerWithStatus(1, code::BatteryMinVoltage, 0xA0); },
       "the load refused its battery minimum voltage"},
      {"not supported", [](auto& loads) { loads.answerWithStatus(1, code::LoadOnValue, 0xB0); },
       "the load refused its load-on time"},
      {"timer refused", [](auto& loads) { loads.answerWithStatus(1, code::LoadOnState, 0xC0); },
       "the load refused its load-on timer state"},
      {"time read back different", [](auto& loads) { loads.answerWithByte(1, code::ReadLoadOnValue, 5); },
       "the load read back its load-on time as 5 s instead of 110 s"},
      {"timer read back off", [](auto& loads) { loads.answerWithByte(1, code::ReadLoadOnState, 0); },
       "the load read back its load-on timer off instead of armed"},
  };
  for (const Case& c : cases) {
    BatteryBench bench(kLargeBattery);
    BatteryController& battery = bench.battery();
    // 7.5 V stands for a minimum left by an earlier test; it must be back at 7.5 V once the run
    // has ended.
    SetLoadMinimum(bench.load(), 7.5);
    BatterySettings settings = TimeLimit(100);
    settings.minimumVoltageText = "10";
    settings.safetyNet = true;
    // Set up before Start so the misbehaviour hits this run's arming requests.
    if (c.misbehave) c.misbehave(bench.loads());
    const std::size_t from = bench.requestCount();
    // Start still reports Started when arming later fails; the refusal shows as lastEnd Refused.
    ASSERT_EQ(battery.Start(settings, {{2.0, 1}}), StartOutcome::Started) << c.name;
    if (*c.problem) {
      ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); })) << c.name;
      EXPECT_EQ(battery.lastEnd(), BatteryEnd::Refused) << c.name;
      EXPECT_TRUE(battery.message().contains(QString::fromUtf8(c.problem))) << battery.message().toStdString();
      // Even when the first value is refused, the whole arming sequence is expected before
      // disarming, with no mode, current or input-on request in between.
      ASSERT_TRUE(bench.waitFor([&] { return bench.requestsSince(from).size() >= arming.size() + disarming.size(); }));
      std::vector<int> expected = arming;
      expected.insert(expected.end(), disarming.begin(), disarming.end());
      EXPECT_EQ(bench.requestsSince(from), expected) << c.name;
    } else {
      ASSERT_TRUE(bench.waitFor([&] { return bench.requestsSince(from).size() >= arming.size() + 4; }));
      // Armed as read back: 98 % of the minimum, the time limit and a margin.
      EXPECT_NEAR(bench.load().settings().batteryMinVoltage, 9.8, 1e-6);
      EXPECT_EQ(bench.load().settings().loadOnSeconds, 110);
      EXPECT_TRUE(bench.load().settings().loadOnTimerEnabled);
      std::vector<int> expected = arming;
      expected.insert(expected.end(), {code::SetMode, code::SetCcCurrent, code::InputState, code::ReadInputs});
      EXPECT_EQ(bench.requestsSince(from), expected);
      // From here only the requests caused by Stop are compared.
      const std::size_t before = bench.requestCount();
      battery.Stop();
      ASSERT_TRUE(bench.waitFor([&] { return bench.requestsSince(before).size() >= disarming.size(); }));
      EXPECT_EQ(bench.requestsSince(before), disarming);
    }
    // Whichever way it ended: input off, timer off, the minimum as it was before.
    ASSERT_TRUE(bench.waitFor([&] { return !bench.load().settings().loadOnTimerEnabled &&
                                           std::abs(bench.load().settings().batteryMinVoltage - 7.5) < 1e-6; }))
        << c.name << ": " << bench.load().settings().batteryMinVoltage;
    EXPECT_FALSE(bench.load().settings().inputOn) << c.name;
  }
}

// Five ways of ending, each with a safety net armed over a load minimum of 3 V. After every one
// the timer must be off, the minimum back at 3 V and the input off.
TEST(BatteryController, TakesTheProtectionOffAfterEveryEnd) {
  auto withMinimum = [](BatterySettings s) {
    s.minimumVoltageText = "10";
    s.safetyNet = true;
    return s;
  };
  BatterySettings capacity;
  capacity.endCondition = EndCondition::Capacity;
  capacity.capacityLimitAh = 0.001;
  // withMinimum turns the safety net on; the minimum it writes is then replaced by 11.5.
  BatterySettings voltage = withMinimum({});
  voltage.minimumVoltageText = "11.5";
  struct Case {
    const char* name;
    loadsim::BatteryCell cell;
    BatterySettings settings;
    std::function<void(BatteryController&)> end;  // nothing: the end condition ends it
  } cases[] = {
      {"voltage", {0.01, 12.6, 10.5, 0.05}, voltage, {}},
      {"time", kLargeBattery, withMinimum(TimeLimit(1)), {}},
      {"capacity", kLargeBattery, withMinimum(capacity), {}},
      {"closed", kLargeBattery, withMinimum(TimeLimit(100)), [](BatteryController& b) { b.Close(); }},
      {"stopped", kLargeBattery, withMinimum(TimeLimit(100)), [](BatteryController& b) { b.Stop(); }},
  };
  for (const Case& c : cases) {
    BatteryBench bench(c.cell);
    SetLoadMinimum(bench.load(), 3);
    BatteryController& battery = bench.battery();
    ASSERT_EQ(battery.Start(c.settings, {{5.0, 1}}), StartOutcome::Started) << c.name;
    // Either the input has come on, or a quick end has already stopped the run, before Stop or
    // Close is called.
    ASSERT_TRUE(bench.waitFor([&] { return bench.load().settings().inputOn || !battery.running(); })) << c.name;
    if (c.end) c.end(battery);
    ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); })) << c.name;
    ASSERT_TRUE(bench.waitFor([&] { return !bench.load().settings().loadOnTimerEnabled &&
                                           std::abs(bench.load().settings().batteryMinVoltage - 3) < 1e-6 &&
                                           !bench.load().settings().inputOn; }))
        << c.name;
  }
}

TEST(SafetyNet, ArmsTheTimerForTheTimeOrTheCapacityItTakesAndSaysWhenItCannot) {
  struct Case {
    const char* name;
    EndCondition end;
    int hours, minutes, seconds;
    double capacityAh;
    DischargeMode mode;
    double level;
    std::optional<int> timer;  // armed seconds
    const char* note;
  } cases[] = {
      {"voltage", EndCondition::SafetyVoltage, 0, 0, 0, 0, DischargeMode::ConstantCurrent, 2, std::nullopt, ""},
      {"time", EndCondition::Time, 0, 1, 40, 0, DischargeMode::ConstantCurrent, 2, 110, ""},
      {"time at the range", EndCondition::Time, 18, 12, 5, 0, DischargeMode::ConstantCurrent, 2, 65535, ""},
      {"time beyond", EndCondition::Time, 18, 12, 6, 0, DischargeMode::ConstantCurrent, 2, std::nullopt,
       "the load-on timer (at most 18:12:15) cannot cover the time limit 18:12:06; the load guards only the battery minimum"},
      {"capacity CC", EndCondition::Capacity, 0, 0, 0, 1, DischargeMode::ConstantCurrent, 2, 2040, ""},
      {"capacity CP", EndCondition::Capacity, 0, 0, 0, 1, DischargeMode::ConstantPower, 24, 2040, ""},
      {"capacity CR", EndCondition::Capacity, 0, 0, 0, 1, DischargeMode::ConstantResistance, 5, 2040, ""},
      {"capacity beyond", EndCondition::Capacity, 0, 0, 0, 100, DischargeMode::ConstantCurrent, 1, std::nullopt,
       "cannot cover the 100 Ah at 1 A"},
  };
  for (const Case& c : cases) {
    BatterySettings s;
    s.endCondition = c.end;
    s.hours = c.hours;
    s.minutes = c.minutes;
    s.seconds = c.seconds;
    s.capacityLimitAh = c.capacityAh;
    s.mode = c.mode;
    // Every plan arms 98 % of the 10 V minimum, 9.8 V. The time cases fit the limit plus 10 s:
    // 1:40 gives 110 s, and 18:12:05 (65525 s) gives 65535 s, the most the timer holds (18:12:15),
    // so 18:12:06 cannot be armed.
    const SafetyNetPlan plan = PlanSafetyNet(s, 10, {{c.level, 1}}, {}, 12.0);
    EXPECT_DOUBLE_EQ(plan.settings.minimumVoltage, 9.8) << c.name;
    EXPECT_EQ(plan.settings.timerArmed, c.timer.has_value()) << c.name;
    if (c.timer) {
      // The capacity cases fit 1 Ah at 2 A, 1800 s, plus 10 % and 60 s: 2040 s. CP 24 W makes 2 A
      // at 12 V, and CR 5 ohm makes 2 A at 10 V.
      EXPECT_EQ(plan.settings.loadOnSeconds, *c.timer) << c.name;
    }
    EXPECT_TRUE(plan.timerNote.contains(QString::fromUtf8(c.note))) << c.name << ": " << plan.timerNote.toStdString();
    // A note is expected exactly when the timer cannot cover the end. The plan's text must name
    // either the armed seconds or the timer off.
    EXPECT_EQ(plan.timerNote.isEmpty(), !*c.note) << c.name;
    EXPECT_TRUE(SafetyNetText(plan).contains(c.timer ? QStringLiteral("SafetyNetLoadOnSeconds=%1").arg(*c.timer)
                                                     : QStringLiteral("SafetyNetLoadOnTimer=off")))
        << SafetyNetText(plan).toStdString();
  }
  // A resumed discharge arms what is left.
  BatterySettings s;
  s.endCondition = EndCondition::Time;
  s.minutes = 10;
  // A Time end of 10 min with 400 s (400000 ms) already run leaves 200 s, armed as 210 s.
  EXPECT_EQ(PlanSafetyNet(s, 10, {{1, 1}}, {0, 0, 400000}, 12.0).settings.loadOnSeconds, 210);
  // The internal resistance measured every N minutes holds half the current for up to 10 s each
  // time, so 1 Ah at 2 A takes longer: the timer covers it, and cuts nothing short.
  s.endCondition = EndCondition::Capacity;
  s.capacityLimitAh = 1;
  s.resistanceEveryMinutes = 0.1;  // half the current all the time at most: 1 A
  // Measuring all the time at half current means 1 A, so 3600 s, and 3600 × 1.1 + 60 = 4020.
  EXPECT_EQ(PlanSafetyNet(s, 10, {{2, 1}}, {}, 12.0).settings.loadOnSeconds, 4020);
  s.resistanceEveryMinutes = 1;    // 10 s of every 60 at half: 1.8333 A
  // Once a minute: 50 s at 2 A and 10 s at 1 A average 1.8333 A, which is 1963.6 s for 1 Ah and
  // about 2220 s with the same margin.
  EXPECT_NEAR(PlanSafetyNet(s, 10, {{2, 1}}, {}, 12.0).settings.loadOnSeconds, 2220, 1);
}

// A small 0.01 Ah cell, a capacity limit it cannot reach and a safety net: once the link goes
// silent, only the load's own minimum can stop it.
TEST(BatteryController, TheLoadsOwnMinimumEndsTheDischargeWhileTheLinkIsLost) {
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
  // The armed minimum is 98 % of 11.5 V, i.e. 11.27 V. Under 5 A that is an open-circuit 11.52 V,
  // reached near a state of charge of 0.43, so about 0.0057 Ah of the cell's 0.01 Ah has been
  // drawn.
  EXPECT_LT(bench.load().source().DrawnAh(), 0.01);
  EXPECT_TRUE(battery.running()) << "waiting for the load";
  // The load answers again: the program switches the input off too and ends as a lost link.
  bench.loads().setAnswering(1, true);
  // Allows up to 10 s for the program to notice the answers and end.
  ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }, 10000));
  EXPECT_EQ(battery.lastEnd(), BatteryEnd::LinkLost);
  EXPECT_LT(bench.load().source().DrawnAh(), 0.01);
}

// While another procedure holds the run lock-out, Start must return Busy and send nothing. Once
// the lock-out is free, the battery test takes it, refuses list edits while running, and gives
// both back on Stop.
TEST(BatteryController, StartsOnlyWithTheRunLockOutFreeAndKeepsItsListWhileItRuns) {
  BatteryBench bench(kLargeBattery);
  BatteryController& battery = bench.battery();
  RunLockout& lockout = bench.engine().lockout();
  ASSERT_TRUE(lockout.take(RunProcedure::GoNgRun));
  const std::size_t from = bench.requestCount();
  EXPECT_EQ(battery.Start(TimeLimit(600), {{1.0, 1}}), StartOutcome::Busy);
  EXPECT_EQ(battery.message(), QStringLiteral("A GO/NG run is running: this can be changed once it has ended."));
  EXPECT_FALSE(battery.running());
  // Gives any stray request half a second to arrive before the log is checked for InputState.
  bench.settle(500);
  const std::vector<int> since = bench.requestsSince(from);
  EXPECT_EQ(std::count(since.begin(), since.end(), code::InputState), 0) << "the refused test sent its input";

  lockout.release(RunProcedure::GoNgRun);
  ASSERT_EQ(battery.Start(TimeLimit(600), {{1.0, 1}}), StartOutcome::Started);
  EXPECT_EQ(lockout.holder(), RunProcedure::BatteryTest);
  // setSteps is refused while the run holds the lock-out, and the list stays as started.
  EXPECT_FALSE(battery.setSteps({{2.0, 5}}));
  EXPECT_EQ(battery.steps(), (QVector<DischargeStep>{{1.0, 1}}));
  battery.Stop();
  EXPECT_FALSE(lockout.locked());
  EXPECT_TRUE(battery.setSteps({{2.0, 5}}));
}

// Two cut-offs are made at the load while a 2 A step runs: the input switched off as if by its
// panel, and the supply swapped for −12 V reversed polarity. Each must end the run as LoadCutOff
// within 3 s.
TEST(BatteryController, EndsAtOnceWithTheReasonWhenTheLoadCutsItsInputOrProtectsItself) {
  struct Case {
    const char* name;
    std::function<void(loadsim::LoadState&)> cut;
    const char* reason;
  } cases[] = {
      {"input off at the panel",
       [](loadsim::LoadState& load) {
         load.Handle(loadsim::BuildFrame(load.address(), code::InputState, loadsim::FrameData{}));
       },
       "input switched off at the load"},
      {"reversed", [](loadsim::LoadState& load) { load.SetSource(loadsim::Source(loadsim::DcSupply{-12.0})); },
       "protection: reverse voltage"},
  };
  for (const Case& c : cases) {
    BatteryBench bench(kLargeBattery);
    BatteryController& battery = bench.battery();
    BatterySettings settings = TimeLimit(50);
    settings.sampling = true;
    settings.samplePeriodMs = 100;
    settings.recordsFolder = bench.recordsFolder();
    ASSERT_EQ(battery.Start(settings, {{2.0, 1}}), StartOutcome::Started) << c.name;
    // Half a second of running first, so the controller has readings from before the cut.
    ASSERT_TRUE(bench.waitFor([&] { return battery.totals().elapsedMs > 500; })) << c.name;
    c.cut(bench.load());
    ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }, 3000)) << c.name << ": the discharge went on";
    EXPECT_EQ(battery.lastEnd(), BatteryEnd::LoadCutOff) << c.name;
    // 12.5 is the voltage before the cut: 12.6 V less 2 A × 0.05 ohm.
    EXPECT_TRUE(battery.message().startsWith(QStringLiteral("the load cut off at 12.5"))) << battery.message().toStdString();
    EXPECT_TRUE(battery.message().endsWith(QString::fromUtf8(c.reason))) << battery.message().toStdString();
    EXPECT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; })) << c.name;
    // The record says how it ended.
    RecordsDatabase db;
    QString error;
    ASSERT_TRUE(db.Open(RecordsFilePath(bench.recordsFolder(), QStringLiteral("Sample1")), error));
    const QVector<BatteryRunInfo> runs = ReadBatteryRuns(db.db(), error);
    ASSERT_EQ(runs.size(), 1);
    // The run's record stores the same end message the controller shows.
    EXPECT_EQ(runs[0].ended, battery.message()) << c.name;
  }
}

// The load takes the first step's current, then its maximum is lowered at its panel: the next
// step's setpoint is refused, and the discharge ends at once saying so, in the record too.
TEST(BatteryController, ASetpointTheLoadRefusesEndsTheDischargeWithTheReason) {
  BatteryBench bench(kLargeBattery);
  BatteryController& battery = bench.battery();
  BatterySettings settings = TimeLimit(30);
  settings.sampling = true;
  settings.samplePeriodMs = 100;
  settings.recordsFolder = bench.recordsFolder();
  ASSERT_EQ(battery.Start(settings, {{2.0, 1}, {3.0, 1}}), StartOutcome::Started);
  // About 0.3 s in, still on the first 2 A step.
  ASSERT_TRUE(bench.waitFor([&] { return battery.totals().elapsedMs > 300; }));
  loadsim::FrameData maximum{};
  // The load's maximum current drops to 2.5 A, below the next step's 3 A, so that setpoint must be
  // refused.
  loadsim::PutU32(maximum, 0, static_cast<std::uint32_t>(2.5 * loadlink::kTenthMilliFactor));
  bench.load().Handle(loadsim::BuildFrame(bench.load().address(), code::SetMaxCurrent, maximum));
  ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }, 5000)) << "the discharge went on";
  EXPECT_EQ(battery.lastEnd(), BatteryEnd::Refused);
  EXPECT_EQ(battery.message(), QStringLiteral("the load refused the setpoint 3 A"));
  // Ends long before the 30 s limit.
  EXPECT_LT(battery.totals().elapsedMs, 3000);
  EXPECT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; }));
  RecordsDatabase db;
  QString error;
  ASSERT_TRUE(db.Open(RecordsFilePath(bench.recordsFolder(), QStringLiteral("Sample1")), error));
  const QVector<BatteryRunInfo> runs = ReadBatteryRuns(db.db(), error);
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].ended, battery.message());
}

TEST(LoadCutOff, TellsTheReasonFromTheStateBitsAndWhatWasArmed) {
  // Readings with the given input state and at most one lamp lit.
  auto readings = [](bool inputOn, std::optional<Lamp> lit) {
    LoadReadings r;
    r.lamps.inputOn = inputOn;
    if (lit) r.lamps.lit[static_cast<int>(*lit)] = true;
    return r;
  };
  // Armed as for an 11.5 V minimum: 98 % of it, 11.27 V, and a 70 s load-on timer.
  const ArmedProtection armed{11.27, 70};
  struct Case {
    LoadReadings readings;
    double voltsBefore;
    qint64 unwatchedMs;
    qint64 onMs;
    ArmedProtection armed;
    std::optional<QString> reason;
  } cases[] = {
      {readings(true, {}), 11.0, 100, 90000, armed, std::nullopt},
      {readings(true, Lamp::OC), 12.0, 100, 1000, armed, std::nullopt},  // a limit while it regulates
      {readings(true, Lamp::OT), 12.0, 100, 1000, armed, QStringLiteral("protection: over temperature")},
      {readings(true, Lamp::OV), 12.0, 100, 1000, armed, QStringLiteral("protection: over voltage")},
      {readings(true, Lamp::RV), 12.0, 100, 1000, armed, QStringLiteral("protection: reverse voltage")},
      {readings(false, Lamp::OC), 12.0, 100, 1000, armed, QStringLiteral("protection: over current")},
      {readings(false, Lamp::OP), 12.0, 100, 1000, armed, QStringLiteral("protection: over power")},
      {readings(false, {}), 11.3, 100, 1000, armed, QStringLiteral("battery minimum reached")},
      {readings(false, {}), 12.0, 100, 69000, armed, QStringLiteral("load-on timer expired")},
      {readings(false, {}), 12.0, 100, 1000, armed, QStringLiteral("input switched off at the load")},
      {readings(false, {}), 11.3, 100, 90000, {}, QStringLiteral("input switched off at the load")},
      {readings(false, {}), 12.0, 5000, 9000, armed,
       QStringLiteral("cut off while the load could not be reached (its battery minimum or load-on timer)")},
      {readings(false, {}), 12.0, 5000, 9000, {}, QStringLiteral("input switched off at the load")},
  };
  // With the input on, only OT, OV and RV count as a cut; OC is a limit while the load regulates.
  // With the input off, a lamp names the protection. Otherwise 11.3 V, near the armed 11.27 V,
  // means the minimum, and 69 s on, near the 70 s timer, means its expiry. 5 s unwatched with
  // protection armed leaves the cause open, and with nothing armed an unlit input off reads as the
  // panel.
  for (const Case& c : cases)
    EXPECT_EQ(LoadCutOffReason(c.readings, c.voltsBefore, c.unwatchedMs, c.onMs, c.armed), c.reason)
        << c.voltsBefore << " " << c.onMs << " " << c.reason.value_or(QString()).toStdString();
}

// A 5 A run with a safety net loses its link after a second. A notice must come within 8 s while
// the run goes on. Once the load answers, the input is switched off and the run ends as LinkLost,
// resumable, with only the charge measured before the silence.
TEST(BatteryController, ALostLinkKeepsAskingForTheInputOffAndEndsResumablyWhenTheLoadAnswers) {
  BatteryBench bench(kLargeBattery);
  BatteryController& battery = bench.battery();
  QStringList notices;
  battery.notice = [&](const QString& text) { notices << text; };
  BatterySettings settings = TimeLimit(100);
  settings.minimumVoltageText = "10";
  settings.safetyNet = true;
  settings.sampling = true;
  settings.samplePeriodMs = 100;
  settings.recordsFolder = bench.recordsFolder();
  ASSERT_EQ(battery.Start(settings, {{5.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return battery.totals().elapsedMs > 1000; }));
  bench.loads().setAnswering(1, false);
  ASSERT_TRUE(bench.waitFor([&] { return !notices.isEmpty(); }, 8000));
  EXPECT_TRUE(notices.last().startsWith(QStringLiteral("the link to the load was lost at 0.00"))) << notices.last().toStdString();
  EXPECT_TRUE(notices.last().contains(QStringLiteral("trying to reach it for 60 s")));
  EXPECT_TRUE(notices.last().contains(QStringLiteral("(meanwhile its own battery minimum or load-on timer stops it)")))
      << notices.last().toStdString();
  EXPECT_TRUE(battery.running()) << "the run waits for the load";
  EXPECT_TRUE(bench.load().settings().inputOn);
  // The charge as of the notice; it must not change until the run ends.
  const double measured = battery.totals().ampereHours;
  bench.loads().setAnswering(1, true);
  ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }, 10000));
  EXPECT_EQ(battery.lastEnd(), BatteryEnd::LinkLost);
  EXPECT_TRUE(battery.message().contains(QStringLiteral("answered again and its input was switched off")))
      << battery.message().toStdString();
  EXPECT_DOUBLE_EQ(battery.totals().ampereHours, measured) << "no charge is made up for the time without readings";
  ASSERT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn && !bench.load().settings().loadOnTimerEnabled; }));
  // Recorded as "link lost" with its charge, and offered to be continued.
  const std::optional<BatteryRunInfo> lost = FindInterruptedRun(RecordsFilePath(bench.recordsFolder(), QStringLiteral("Sample1")));
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->ended, QStringLiteral("link lost"));
  EXPECT_NEAR(lost->totals.ampereHours, measured, 1e-9);
}

// Stopped, or its window closed, while the load cannot be reached: its input may still be on and
// the charge since is unknown, so the run ends as a lost link, to be continued, not as stopped.
TEST(BatteryController, StoppedOrClosedWhileTheLinkIsLostTheRunEndsResumably) {
  // Stop and Close are each tried on a fresh bench once the controller reports waitingForLink.
  for (const bool close : {false, true}) {
    BatteryBench bench(kLargeBattery);
    BatteryController& battery = bench.battery();
    BatterySettings settings = TimeLimit(100);
    settings.sampling = true;
    settings.samplePeriodMs = 100;
    settings.recordsFolder = bench.recordsFolder();
    ASSERT_EQ(battery.Start(settings, {{5.0, 1}}), StartOutcome::Started);
    ASSERT_TRUE(bench.waitFor([&] { return battery.totals().elapsedMs > 1000; }));
    bench.loads().setAnswering(1, false);
    ASSERT_TRUE(bench.waitFor([&] { return battery.waitingForLink(); }, 8000));
    close ? battery.Close() : battery.Stop();
    EXPECT_FALSE(battery.running());
    EXPECT_EQ(battery.lastEnd(), BatteryEnd::LinkLost) << close;
    EXPECT_TRUE(battery.message().contains(QStringLiteral("its input may still be on"))) << battery.message().toStdString();
    const std::optional<BatteryRunInfo> lost =
        FindInterruptedRun(RecordsFilePath(bench.recordsFolder(), QStringLiteral("Sample1")));
    ASSERT_TRUE(lost.has_value()) << close;
    EXPECT_EQ(lost->ended, QStringLiteral("link lost"));
    // After the run has ended, the input off is still requested; answering again must switch it
    // off within 10 s.
    bench.loads().setAnswering(1, true);
    EXPECT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; }, 10000)) << close;
  }
}

TEST(BatteryController, ALinkThatStaysLostEndsAfterItsBoundSayingTheInputMayStillBeOn) {
  testing::TestClock clock;
  clock.speed = 20;  // the 60 s bound in three seconds
  BatteryBench bench(kLargeBattery, clock.clock());
  BatteryController& battery = bench.battery();
  BatterySettings settings = TimeLimit(0);
  // A 30-minute limit, so only the 60 s bound of the lost link can end the run.
  settings.minutes = 30;
  ASSERT_EQ(battery.Start(settings, {{1.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return battery.totals().elapsedMs > 0; }));
  bench.loads().setAnswering(1, false);
  ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }, 15000));
  EXPECT_EQ(battery.lastEnd(), BatteryEnd::LinkLost);
  EXPECT_TRUE(battery.message().startsWith(QStringLiteral("the load could not be reached for 60 s: its input may still be on")))
      << battery.message().toStdString();
  // No safety net was set, so the message must say the load guards nothing itself.
  EXPECT_TRUE(battery.message().contains(QStringLiteral("the load guards nothing itself")));
  // The engine goes on asking for the input off: once the load answers, it is off.
  bench.loads().setAnswering(1, true);
  EXPECT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; }, 10000));
}

// Only a plain unsigned decimal strictly below the present 12.600 V is accepted. Signs, exponents,
// decimal commas, units and nan are not numbers, and zero, 16-digit values and values at or above
// the battery's voltage are refused.
TEST(BatteryController, RefusesAMinimumVoltageThatIsNoPlainNumberBelowTheBatteryAndSendsNothing) {
  BatteryBench bench(kLargeBattery);  // 12.6 V open circuit
  struct Case {
    const char* text;
    const char* reason;  // part of the message after "Setting Voltage Error!"
  } cases[] = {
      {"", "is empty"},
      {"   ", "is empty"},
      {"abc", "\"abc\" is not a number"},
      {"V", "\"V\" is not a number"},
      {"-11", "\"-11\" is not a number"},
      {"+11", "\"+11\" is not a number"},
      {"1e1", "\"1e1\" is not a number"},
      {"1.2.3", "\"1.2.3\" is not a number"},
      {"10,5", "\"10,5\" is not a number"},
      {"11.5V", "\"11.5V\" is not a number"},
      {"nan", "\"nan\" is not a number"},
      {"0", "must be above 0 V"},
      {"0.000", "must be above 0 V"},
      {"9999999999999999", "is too large"},
      {"13", "13 V is not below the battery's present 12.600 V"},
      {"12.6", "12.6 V is not below the battery's present 12.600 V"},
  };
  // One starting count for all the cases, so every refused start is checked together below.
  const std::size_t from = bench.requestCount();
  for (const Case& c : cases) {
    BatterySettings settings;
    settings.minimumVoltageText = QString::fromUtf8(c.text);
    EXPECT_EQ(bench.battery().Start(settings, {{1.0, 1}}), StartOutcome::VoltageError) << c.text;
    EXPECT_TRUE(bench.battery().message().startsWith(QStringLiteral("Setting Voltage Error! "))) << c.text;
    EXPECT_TRUE(bench.battery().message().contains(QString::fromUtf8(c.reason)))
        << c.text << ": " << bench.battery().message().toStdString();
    EXPECT_FALSE(bench.battery().running());
  }
  // Nothing but readings went to the load, whose input stayed off.
  for (int code : bench.requestsSince(from)) EXPECT_EQ(code, code::ReadInputs);
  EXPECT_FALSE(bench.load().settings().inputOn);

  // The time and capacity ends take no minimum unless one is typed; one typed is checked as well.
  BatterySettings timed = TimeLimit(1);
  timed.minimumVoltageText = "-1";
  EXPECT_EQ(bench.battery().Start(timed, {{1.0, 1}}), StartOutcome::VoltageError);
  BatterySettings settings;
  settings.minimumVoltageText = "10";
  // A valid minimum with an empty step list is refused as EmptyList instead.
  EXPECT_EQ(bench.battery().Start(settings, {}), StartOutcome::EmptyList);
  EXPECT_FALSE(bench.battery().running());
  // The same settings with one step do start, so the earlier refusals came from the text and the
  // list.
  EXPECT_EQ(bench.battery().Start(settings, {{1.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return bench.load().settings().inputOn; }));
  bench.battery().Stop();
}

// At 5 A the small cell reaches the minimum after about 3.2 s, long before the 50 s limit, so
// MinimumVoltage must win.
TEST(BatteryController, AMinimumGivenWithATimeEndEndsTheDischargeThere) {
  BatteryBench bench({0.01, 12.6, 10.5, 0.05});
  BatterySettings settings = TimeLimit(50);
  settings.minimumVoltageText = "11.5";
  ASSERT_EQ(bench.battery().Start(settings, {{5.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return !bench.battery().running(); }));
  EXPECT_EQ(bench.battery().lastEnd(), BatteryEnd::MinimumVoltage);
  EXPECT_LE(bench.battery().lastReading().volts, 11.5);
}

}  // namespace
}  // namespace veldar
