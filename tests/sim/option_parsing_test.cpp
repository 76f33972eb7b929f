// The text forms of sources, faults and the loadsim command line.
#include <gtest/gtest.h>

#include <vector>

#include "sim/fault_plan.h"
#include "sim/loadsim_options.h"
#include "sim/source_model.h"

namespace {

// A source is "kind:terms", and each comma-separated term is told apart by its unit (V, ohm, A or
// Ah). The kind ignores case, as "DC" shows.
TEST(SourceOption, ParsesSuppliesAndBatteries) {
  std::string error;
  const auto dc = loadsim::ParseSource("dc:30V,0.1ohm,5A", error);
  ASSERT_TRUE(dc) << error;
  EXPECT_FALSE(dc->IsBattery());
  EXPECT_DOUBLE_EQ(dc->OpenCircuitVoltage(), 30);
  EXPECT_DOUBLE_EQ(dc->InternalResistance(), 0.1);
  EXPECT_DOUBLE_EQ(dc->CurrentLimit(), 5);

  const auto reversed = loadsim::ParseSource("DC:-12V", error);
  ASSERT_TRUE(reversed) << error;
  EXPECT_DOUBLE_EQ(reversed->OpenCircuitVoltage(), -12);
  // `dc:-12V` gives no current limit, so the 20 A default is kept.
  EXPECT_DOUBLE_EQ(reversed->CurrentLimit(), 20) << "missing terms keep their defaults";

  // Battery terms may come in any order. The voltage range is written full-empty, and a fresh
  // battery opens at its full voltage.
  const auto battery = loadsim::ParseSource("battery:0.05ohm,12.6V-10.5V,10Ah", error);
  ASSERT_TRUE(battery) << error;
  EXPECT_TRUE(battery->IsBattery());
  EXPECT_NEAR(battery->OpenCircuitVoltage(), 12.6, 1e-6);
  EXPECT_DOUBLE_EQ(battery->InternalResistance(), 0.05);
}

TEST(SourceOption, RejectsNonsense) {
  // The rejected texts are: an unknown kind, a number without a unit, an empty term, a zero
  // current limit, a full voltage below the empty one, a negative capacity, an empty voltage of 0,
  // a non-number and an empty text. Each must also fill `error`.
  const char* bad[] = {"ac:230V", "dc:24", "dc:24V,,20A", "dc:0A", "battery:10.5V-12.6V", "battery:-1Ah",
                       "battery:12V-0V", "dc:xV", ""};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(loadsim::ParseSource(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// Fractions go from 0 to 1. A window is duration@start, in s or ms, or as a bare number of seconds
// like "1.5". `Covers` includes the start and excludes the end, so [30, 40) holds 35 but not 40.
TEST(FaultSettings, ParsesFractionsAndWindows) {
  std::string error;
  const auto parsed =
      loadsim::ParseFaults("drop=0.1,corrupt=0.05,split=0.2,stray=1,silence=10s@30s,vanish=500ms@1.5", error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_DOUBLE_EQ(parsed->drop, 0.1);
  EXPECT_DOUBLE_EQ(parsed->corrupt, 0.05);
  EXPECT_DOUBLE_EQ(parsed->split, 0.2);
  EXPECT_DOUBLE_EQ(parsed->stray, 1);
  EXPECT_DOUBLE_EQ(parsed->silence.duration, 10);
  EXPECT_DOUBLE_EQ(parsed->silence.start, 30);
  EXPECT_TRUE(parsed->silence.Covers(35));
  EXPECT_FALSE(parsed->silence.Covers(40));
  EXPECT_DOUBLE_EQ(parsed->vanish.duration, 0.5);
  EXPECT_DOUBLE_EQ(parsed->vanish.start, 1.5);
  // An empty fault list is valid and means no faults.
  EXPECT_TRUE(loadsim::ParseFaults("", error));
}

TEST(FaultSettings, WindowsRepeatEveryPeriod) {
  struct Case {
    const char* text;
    std::vector<double> inside, outside;
  };
  const Case cases[] = {
      {"silence=10s@60s/300s", {60, 69.99, 360, 365, 660, 3060}, {0, 59.99, 70, 200, 359.99, 370, 3070}},
      {"silence=10s@60s", {60, 69.99}, {59.99, 70, 360, 365}},
      {"vanish=500ms@0/2", {0, 0.49, 2, 2.3, 4000.1}, {0.5, 1.99, 2.5, 4001}},
      {"vanish=5@1e3/1e3", {1000, 2000, 2004.9}, {999, 1005, 1999}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto parsed = loadsim::ParseFaults(c.text, error);
    ASSERT_TRUE(parsed) << c.text << ": " << error;
    // Each case sets only one window; the one with a nonzero duration is checked.
    const loadsim::FaultWindow& window = parsed->silence.duration > 0 ? parsed->silence : parsed->vanish;
    for (const double t : c.inside) EXPECT_TRUE(window.Covers(t)) << c.text << " at " << t;
    for (const double t : c.outside) EXPECT_FALSE(window.Covers(t)) << c.text << " at " << t;
  }
  std::string error;
  const auto repeating = loadsim::ParseFaults("silence=10s@60s/300s", error);
  ASSERT_TRUE(repeating);
  // `Occurrence` gives the index of the repeat that holds t, or -1 outside any window. 665 lies in
  // 660 to 670, which is 60 + 2 × 300, so the index is 2.
  EXPECT_EQ(repeating->silence.Occurrence(65), 0);
  EXPECT_EQ(repeating->silence.Occurrence(665), 2);
  EXPECT_EQ(repeating->silence.Occurrence(100), -1);
}

TEST(FaultSettings, RejectsNonsense) {
  // The rejected texts are: fractions above 1 or below 0, a missing value, an unknown fault, a
  // window without a start, non-numbers, a trailing comma and an empty period. Also rejected: a
  // period equal to or shorter than the duration, a negative or NaN period, and a period written
  // before the start.
  const char* bad[] = {"drop=2",         "drop=-0.1",          "drop",           "flood=0.1",
                       "silence=10s",    "vanish=a@b",         "split=0.1,",     "silence=10s@60s/",
                       "silence=10s@60s/10s", "silence=10s@60s/5s", "vanish=5s@1/abc", "vanish=5s@1/-300",
                       "vanish=5s@1/nan", "silence=10s/300s@60s"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(loadsim::ParseFaults(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(FaultDice, SameSeedSameFaults) {
  std::string error;
  const auto parsed = loadsim::ParseFaults("drop=0.3,corrupt=0.3,split=0.3,stray=0.3", error);
  // Two dice with the same settings and seed 7 must roll identical sequences.
  loadsim::FaultDice a(*parsed, 7), b(*parsed, 7);
  int drops = 0;
  for (int i = 0; i < 1000; ++i) {
    const auto x = a.Roll();
    const auto y = b.Roll();
    EXPECT_EQ(x.drop, y.drop);
    EXPECT_EQ(x.strayBytes, y.strayBytes);
    drops += x.drop;
  }
  // With drop=0.3, 1000 rolls should give about 300 drops, so 200 to 400 is accepted.
  EXPECT_GT(drops, 200);
  EXPECT_LT(drops, 400);
}

// A load is written as COMn[:model[:serial]], and the model stays empty when it is left out.
// `--delay 0` is accepted.
TEST(ProgramOptions, ParsesTheCommandLine) {
  std::string error;
  const auto options = loadsim::ParseProgramOptions(
      {"--data-dir", "/tmp/x", "--load", "COM3", "--load", "COM12:VM30B:SN12", "--baud", "19200", "--address", "5",
       "--source", "battery:5Ah", "--speed", "60", "--faults", "drop=0.5", "--seed", "9", "--delay", "0"},
      error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->dataDir, "/tmp/x");
  ASSERT_EQ(options->loads.size(), 2u);
  EXPECT_EQ(options->loads[0].com, 3);
  EXPECT_TRUE(options->loads[0].model.empty());
  EXPECT_EQ(options->loads[1].com, 12);
  EXPECT_EQ(options->loads[1].model, "VM30B");
  EXPECT_EQ(options->loads[1].serial, "SN12");
  EXPECT_EQ(options->baud, 19200);
  EXPECT_EQ(options->address, 5);
  EXPECT_TRUE(options->source.IsBattery());
  EXPECT_DOUBLE_EQ(options->speed, 60);
  EXPECT_DOUBLE_EQ(options->faults.drop, 0.5);
  EXPECT_EQ(options->seed, 9u);
  EXPECT_EQ(options->delayMs, 0);
}

TEST(ProgramOptions, RejectsBadCommandLines) {
  // Rejected: no arguments (so no load), a missing value, COM0 and COM100, a non-COM port, an
  // unknown model, an overlong serial, a repeated port, baud 0, address 256, a negative speed, and
  // bad source or fault texts. An unknown option is rejected too.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--load"},
      {"--load", "COM0"},
      {"--load", "COM100"},
      {"--load", "LPT1"},
      {"--load", "COM1:NOPE1"},
      {"--load", "COM1:VL150:TOOLONGSERIAL"},
      {"--load", "COM1", "--load", "COM1"},
      {"--load", "COM1", "--baud", "0"},
      {"--load", "COM1", "--address", "256"},
      {"--load", "COM1", "--speed", "-1"},
      {"--load", "COM1", "--source", "dc:"},
      {"--load", "COM1", "--faults", "drop=5"},
      {"--load", "COM1", "--bogus", "1"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(loadsim::ParseProgramOptions(args, error)) << (args.empty() ? "" : args.back());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
