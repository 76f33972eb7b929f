// Operating points, battery drain, protections and transients of the simulated load.
#include <gtest/gtest.h>

#include "sim/load_physics.h"
#include "sim/operating_point.h"
#include "sim/transient_program.h"

namespace {

using loadsim::Demand;
using loadsim::Mode;
using loadsim::SourceLine;

// One operating-point case with its expected voltage, current and flags. Unless a case says
// otherwise, the load allows 30 A and 2000 W and is not shorted.
struct PointCase {
  const char* name;
  SourceLine source;
  Mode mode;
  double setpoint;
  double voltage;
  double current;
  bool regulating;
  bool overCurrent;
  bool overPower;
  double maxCurrent = 30;
  double maxPower = 2000;
  bool shorted = false;
};

TEST(OperatingPoint, TableOfCases) {
  const SourceLine stiff{24, 0.05, 20};   // the default supply
  const SourceLine soft{24, 1.0, 100};    // a weak supply without current limit
  const double rOn = 0.05;                // the input fully on
  // Worked numbers: 24 − 5 × 0.05 = 23.75 V. On the soft supply, 24 / (1 + 0.05) ≈ 22.86 A flows
  // with the input fully on. CV at 12 V draws (24 − 12) / 1 = 12 A. CW at 80 W settles at 4 A and
  // 20 V. CR at 0.5 ohm would need 24 / 0.55 ≈ 43.6 A, so the 20 A limit holds it at 10 V. A short
  // with an 8 A maximum gives 24 − 8 = 16 V.
  const PointCase cases[] = {
      {"CC within capability", stiff, Mode::Cc, 5, 23.75, 5, true, false, false},
      {"CC beyond the current limit", stiff, Mode::Cc, 25, 20 * rOn, 20, false, false, false},
      {"CC beyond what the voltage allows", soft, Mode::Cc, 25, 24 / 1.05 * rOn, 24 / 1.05, false, false, false},
      {"CV below the open voltage", soft, Mode::Cv, 12, 12, 12, true, false, false},
      {"CV against the current limit", stiff, Mode::Cv, 12, 12, 20, true, false, false},
      {"CV above the open voltage", stiff, Mode::Cv, 30, 24, 0, false, false, false},
      {"CW within capability", soft, Mode::Cw, 80, 20, 4, true, false, false},
      {"CW beyond the source", soft, Mode::Cw, 200, 24 / 1.05 * rOn, 24 / 1.05, false, false, false},
      {"CR", soft, Mode::Cr, 5, 20, 4, true, false, false},
      {"CR against the current limit", stiff, Mode::Cr, 0.5, 10, 20, true, false, false},
      {"CV held at maximum current", soft, Mode::Cv, 12, 14, 10, false, true, false, 10},
      {"CC held at maximum power", soft, Mode::Cc, 10, 20, 4, false, false, true, 30, 80},
      {"short draws the maximum current", soft, Mode::Cc, 0, 16, 8, false, false, false, 8, 2000, true},
  };
  for (const PointCase& c : cases) {
    Demand d;
    d.mode = c.mode;
    d.setpoint = c.setpoint;
    d.maxCurrent = c.maxCurrent;
    d.maxPower = c.maxPower;
    d.fullyOnResistance = rOn;
    d.shorted = c.shorted;
    const loadsim::OperatingPoint p = loadsim::SolveOperatingPoint(c.source, d);
    EXPECT_NEAR(p.voltage, c.voltage, 1e-6) << c.name;
    EXPECT_NEAR(p.current, c.current, 1e-6) << c.name;
    EXPECT_EQ(p.regulating, c.regulating) << c.name;
    EXPECT_EQ(p.overCurrent, c.overCurrent) << c.name;
    EXPECT_EQ(p.overPower, c.overPower) << c.name;
  }
}

// A CC demand on a load allowing 30 A and 300 W, whose input has 0.05 ohm when fully on.
Demand CcDemand(double amps) {
  Demand d;
  d.mode = Mode::Cc;
  d.setpoint = amps;
  d.maxCurrent = 30;
  d.maxPower = 300;
  d.fullyOnResistance = 0.05;
  return d;
}

// Noise is switched off so that readings can be compared exactly.
loadsim::PhysicsSettings Quiet() {
  loadsim::PhysicsSettings s;
  s.noiseFraction = 0;
  return s;
}

TEST(LoadPhysics, BatteryDrainedAtTwoAmperesForAnHourGivesTwoAmpereHours) {
  // The cell is 10 Ah, 12.6 V full, 10.5 V empty, with 0.05 ohm. The last argument of `Update` is
  // the load's maximum voltage, 150 V here.
  loadsim::LoadPhysics physics(loadsim::Source(loadsim::BatteryCell{10, 12.6, 10.5, 0.05}), 300, Quiet());
  // Charge is counted between calls: 2 A from 0 s to 3600 s is 2 Ah. The voltage must fall by more
  // than 0.2 V but stay above the empty 10.5 V.
  const loadsim::Readings start = physics.Update(0, CcDemand(2), true, 150);
  const loadsim::Readings end = physics.Update(3600, CcDemand(2), true, 150);
  EXPECT_NEAR(physics.source().DrawnAh(), 2.0, 1e-9);
  EXPECT_NEAR(end.current, 2.0, 1e-9);
  EXPECT_TRUE(end.regulating);
  EXPECT_LT(end.voltage, start.voltage - 0.2);
  EXPECT_GT(end.voltage, 10.5);
}

TEST(LoadPhysics, BatteryClockRunsFasterWithSpeed) {
  loadsim::PhysicsSettings fast = Quiet();
  fast.batterySpeed = 60;
  loadsim::LoadPhysics physics(loadsim::Source(loadsim::BatteryCell{}), 300, fast);
  physics.Update(0, CcDemand(2), true, 150);
  // At speed 60, 60 s of real time is 3600 s of battery time, so 2 A again draws 2 Ah.
  physics.Update(60, CcDemand(2), true, 150);  // one real minute is an hour of battery time
  EXPECT_NEAR(physics.source().DrawnAh(), 2.0, 1e-9);
}

TEST(LoadPhysics, EmptyBatteryCollapses) {
  // Drawing 2 Ah from a 1 Ah cell empties it. The voltage collapses below 1 V and the load can no
  // longer regulate.
  loadsim::LoadPhysics physics(loadsim::Source(loadsim::BatteryCell{1, 12.6, 10.5, 0.05}), 300, Quiet());
  physics.Update(0, CcDemand(2), true, 150);
  const loadsim::Readings r = physics.Update(3600, CcDemand(2), true, 150);
  EXPECT_FALSE(r.regulating);
  EXPECT_LT(r.voltage, 1.0);
}

TEST(LoadPhysics, ProtectionsRaiseTheirFlags) {
  // Reverse polarity: nothing flows, the flag is up.
  loadsim::LoadPhysics reversed(loadsim::Source(loadsim::DcSupply{-12, 0.05, 20}), 300, Quiet());
  const loadsim::Readings rv = reversed.Update(0, CcDemand(1), true, 150);
  EXPECT_TRUE(rv.reverseVoltage);
  EXPECT_EQ(rv.current, 0);

  // Over voltage: the supply is above the load's maximum voltage.
  loadsim::LoadPhysics high(loadsim::Source(loadsim::DcSupply{60, 0.05, 20}), 300, Quiet());
  // A 60 V supply trips a 50 V maximum but not a 150 V one.
  EXPECT_TRUE(high.Update(0, CcDemand(1), true, 50).overVoltage);
  EXPECT_FALSE(high.Update(0, CcDemand(1), true, 150).overVoltage);

  // Over power from the default supply: 20 A would be 460 W on a 300 W load.
  loadsim::LoadPhysics hot(loadsim::Source(), 300, Quiet());
  const loadsim::Readings op = hot.Update(0, CcDemand(20), true, 150);
  EXPECT_TRUE(op.overPower);
  EXPECT_NEAR(op.power, 300, 1e-6);
}

TEST(LoadPhysics, OverTemperatureTripsInAHotRoomAndClearsWhenCooled) {
  loadsim::PhysicsSettings hotRoom = Quiet();
  hotRoom.ambient = 60;
  loadsim::LoadPhysics physics(loadsim::Source(), 300, hotRoom);
  // 300 / 23 ≈ 13.04 A is about 300 W at the roughly 23 V the default supply keeps. The loop steps
  // one second at a time for up to 600 s until the load trips.
  const Demand full = CcDemand(300.0 / 23.0);  // about rated power
  int trippedAt = -1;
  for (int t = 0; t <= 600 && trippedAt < 0; ++t) {
    const loadsim::Readings r = physics.Update(t, full, true, 150);
    if (r.overTemperature) {
      trippedAt = t;
      EXPECT_EQ(r.current, 0) << "the load stops sinking while too hot";
    }
  }
  ASSERT_GT(trippedAt, 0);
  EXPECT_GE(physics.Temperature(), loadsim::ThermalModel::kTripTemperature);
  // After the trip the input goes off, and 600 s later the load must be below the clear
  // temperature, which lies below the trip temperature.
  physics.Update(trippedAt, full, false, 150);  // input off
  const loadsim::Readings cooled = physics.Update(trippedAt + 600, full, false, 150);
  EXPECT_FALSE(cooled.overTemperature);
  EXPECT_LT(physics.Temperature(), loadsim::ThermalModel::kClearTemperature);
}

TEST(LoadPhysics, NoiseIsSmallAndRepeatable) {
  loadsim::PhysicsSettings noisy;
  noisy.seed = 3;
  // Both copies share seed 3, so their noisy readings must match exactly. They must stay within
  // 0.3 % of 5 A and must not all equal 5.
  loadsim::LoadPhysics a(loadsim::Source(), 300, noisy), b(loadsim::Source(), 300, noisy);
  bool varied = false;
  for (int i = 0; i < 50; ++i) {
    const loadsim::Readings x = a.Update(i, CcDemand(5), true, 150);
    const loadsim::Readings y = b.Update(i, CcDemand(5), true, 150);
    EXPECT_EQ(x.current, y.current);
    EXPECT_NEAR(x.current, 5, 5 * 0.003);
    varied |= x.current != 5;
  }
  EXPECT_TRUE(varied);
}

TEST(TransientProgram, ContinuousAlternatesByWidths) {
  loadsim::TransientProgram t;
  // The program starts at 10 s with level 1 for 0.5 s, then level 2 for 1.0 s, and repeats. So
  // 10.4 gives 1, 10.6 and 11.4 give 2, and 11.6 gives 1 again.
  t.Start({1, 0.5, 2, 1.0, loadsim::TransientKind::Continuous}, 10);
  const double times[] = {10.0, 10.4, 10.6, 11.4, 11.6, 11.8};
  const double levels[] = {1, 1, 2, 2, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.Level(times[i]), levels[i]) << times[i];
  EXPECT_FALSE(t.WaitingForTrigger(10));
}

TEST(TransientProgram, PulseAndToggleActOnTriggers) {
  // A pulse holds level 1 until it is triggered. It then holds 2 for the 1.0 s width and goes back
  // to waiting at 6.1. A toggle flips level on each trigger, whatever the time between triggers.
  loadsim::TransientProgram pulse;
  pulse.Start({1, 0.5, 2, 1.0, loadsim::TransientKind::Pulse}, 0);
  EXPECT_EQ(pulse.Level(5), 1);
  EXPECT_TRUE(pulse.WaitingForTrigger(5));
  pulse.Trigger(5);
  EXPECT_EQ(pulse.Level(5.5), 2);
  EXPECT_FALSE(pulse.WaitingForTrigger(5.5));
  EXPECT_EQ(pulse.Level(6.1), 1);
  EXPECT_TRUE(pulse.WaitingForTrigger(6.1));

  loadsim::TransientProgram toggle;
  toggle.Start({1, 0.5, 2, 1.0, loadsim::TransientKind::Toggle}, 0);
  EXPECT_EQ(toggle.Level(100), 1);
  toggle.Trigger(100);
  EXPECT_EQ(toggle.Level(200), 2);
  toggle.Trigger(200);
  EXPECT_EQ(toggle.Level(300), 1);
  EXPECT_TRUE(toggle.WaitingForTrigger(300));
}

}  // namespace
