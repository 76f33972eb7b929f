// The internal resistance every N minutes: the interval as typed, when a measurement falls due,
// and the measurements left out because the discharge ends (or its list moves on) within one.
#include "app/battery/resistance_schedule.h"

#include <gtest/gtest.h>

namespace veldar {
namespace {

TEST(ResistanceSchedule, TakesAPlainNumberOfMinutesAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<double> minutes;
  } cases[] = {
      {"", 0.0},          {"  ", 0.0},        {"0", 0.0},           {"10", 10.0},        {"0.1", 0.1},
      {".5", 0.5},        {"1e6", {}},        {"1000000", 1e6},     {"abc", {}},         {"-1", {}},
      {"NaN", {}},        {"inf", {}},        {"5 min", {}},        {"0.05", {}},        {"1.2.3", {}},
  };
  for (const auto& c : cases) {
    const ResistanceEvery every = CheckResistanceEvery(QString::fromLatin1(c.text));
    EXPECT_EQ(every.minutes, c.minutes) << c.text;
    EXPECT_EQ(every.problem.isEmpty(), c.minutes.has_value()) << c.text;
  }
}

TEST(ResistanceSchedule, FallsDueAtEachMultipleOfTheIntervalAfterTheLastOne) {
  EXPECT_EQ(NextResistanceDueMs(0, 1), 60000);
  EXPECT_EQ(NextResistanceDueMs(59999, 1), 60000);
  EXPECT_EQ(NextResistanceDueMs(60000, 1), 120000);
  // A discharge continued after 2.5 intervals measures at the third.
  EXPECT_EQ(NextResistanceDueMs(15000, 0.1), 18000);
  // A late reading does not make the next one come sooner than its own multiple.
  EXPECT_EQ(NextResistanceDueMs(13500, 0.1), 18000);
}

TEST(ResistanceSchedule, LeavesAMeasurementOutWhenTheEndOrTheNextStepComesWithinIt) {
  auto settings = [](EndCondition end) {
    BatterySettings s;
    s.endCondition = end;
    s.hours = 0;
    s.minutes = 1;
    s.seconds = 0;
    s.capacityLimitAh = 1.0;
    return s;
  };
  // 5 A, 12 V, the minimum at 10 V, nothing falling: each case moves one thing near its limit.
  const DischargeOutlook calm{30000, 0.5, 5.0, 12.0, 0.0, 10.0, -1};
  const qint64 measurement = 3000;
  const struct {
    const char* name;
    EndCondition end;
    DischargeOutlook now;
    bool leftOut;
  } cases[] = {
      {"voltage end far", EndCondition::SafetyVoltage, calm, false},
      {"time end in 2 s", EndCondition::Time, {58000, 0.5, 5.0, 12.0, 0.0, 10.0, -1}, true},
      {"time end in 4 s", EndCondition::Time, {56000, 0.5, 5.0, 12.0, 0.0, 10.0, -1}, false},
      // 5 A for 3 s is 0.0042 Ah.
      {"capacity in 0.003 Ah", EndCondition::Capacity, {30000, 0.997, 5.0, 12.0, 0.0, 10.0, -1}, true},
      {"capacity in 0.005 Ah", EndCondition::Capacity, {30000, 0.995, 5.0, 12.0, 0.0, 10.0, -1}, false},
      // 1 mV/ms from 12 V reaches 10 V in 2 s; 0.5 mV/ms only in 4 s.
      {"minimum in 2 s", EndCondition::SafetyVoltage, {30000, 0.5, 5.0, 12.0, 0.001, 10.0, -1}, true},
      {"minimum in 4 s", EndCondition::SafetyVoltage, {30000, 0.5, 5.0, 12.0, 0.0005, 10.0, -1}, false},
      {"minimum with a time end", EndCondition::Time, {1000, 0.5, 5.0, 12.0, 0.001, 10.0, -1}, true},
      {"no minimum", EndCondition::Time, {1000, 0.5, 5.0, 12.0, 0.001, 0.0, -1}, false},
      {"next step in 2 s", EndCondition::SafetyVoltage, {30000, 0.5, 5.0, 12.0, 0.0, 10.0, 2000}, true},
      {"next step in 4 s", EndCondition::SafetyVoltage, {30000, 0.5, 5.0, 12.0, 0.0, 10.0, 4000}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResistanceLeftOut(settings(c.end), c.now, measurement).has_value(), c.leftOut) << c.name;
}

}  // namespace
}  // namespace veldar
