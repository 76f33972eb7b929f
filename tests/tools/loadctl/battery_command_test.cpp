// loadctl battery run as a program against the load simulator on a pseudo-terminal, its load
// sinking from a simulated battery: output, records and exit status.
#include "app/sequencers/parameter_file.h"
#include "tests/tools/loadctl/loadctl_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using loadctltest::ReadAll;
using loadctltest::Spawn;
using loadctltest::Wait;

// A simulated load on COM3 fed by a small battery, for the life of the test.
class BatteryCommand : public ::testing::Test {
 protected:
  BatteryCommand() : dir_(std::filesystem::path(::testing::TempDir()) / ("loadctl-battery-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(std::filesystem::path(DATA_DIR) / "LoadType.dat", dir_ / "LoadType.dat");
    StartSimulator({"--source", "battery:0.01Ah,12.6V-10.5V,0.05ohm"});
  }
  ~BatteryCommand() override {
    StopSimulator();
    std::filesystem::remove_all(dir_);
  }

  // The simulated load on COM3 with `options` (its source, its faults).
  void StartSimulator(std::vector<std::string> options) {
    StopSimulator();
    std::vector<std::string> args = {LOADSIM_PATH, "--data-dir", dir_.string(), "--load", "COM3"};
    args.insert(args.end(), options.begin(), options.end());
    sim_ = Spawn(std::move(args), dir_ / "sim.out", dir_ / "sim.err");
    // Serving once it has written its port into the ports map.
    for (int i = 0; i < 400 && ReadAll(dir_ / "Ports.map").find("COM3=") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void StopSimulator() {
    if (sim_ <= 0) return;
    kill(sim_, SIGTERM);
    Wait(sim_);
    sim_ = -1;
  }

  // loadctl on the simulated load with any other command; its standard output.
  std::string Loadctl(std::vector<std::string> args) {
    args.insert(args.begin(), {LOADCTL_PATH, "--data-dir", dir_.string(), "--port", "COM3"});
    EXPECT_EQ(Wait(Spawn(std::move(args), dir_ / "cmd.out", dir_ / "cmd.err")), 0) << ReadAll(dir_ / "cmd.err");
    return ReadAll(dir_ / "cmd.out");
  }

  pid_t Start(std::vector<std::string> args) {
    args.insert(args.begin(), {LOADCTL_PATH, "--data-dir", dir_.string(), "--port", "COM3", "battery", "run"});
    return Spawn(std::move(args), dir_ / "out.txt", dir_ / "err.txt");
  }
  std::string Out() const { return ReadAll(dir_ / "out.txt"); }
  std::string Err() const { return ReadAll(dir_ / "err.txt"); }
  const std::filesystem::path& dir() const { return dir_; }
  void LoseTheLinkMidRun(const char* fault);

 private:
  std::filesystem::path dir_;
  pid_t sim_ = -1;
};

TEST_F(BatteryCommand, EndsOnTheMinimumVoltageWithProgressLinesAndRecords) {
  ASSERT_EQ(Wait(Start({"--current", "5", "--end", "voltage:11.5", "--recorder", "Cell1", "--sample", "100",
                        "--safety", "--rated", "0.01"})),
            0)
      << Err();
  const std::string out = Out();
  EXPECT_NE(out.find("state of health "), std::string::npos) << out;
  EXPECT_NE(out.find("ended: minimum voltage reached"), std::string::npos) << out;
  EXPECT_NE(out.find(" V "), std::string::npos) << out;
  EXPECT_NE(out.find(" Ah "), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(dir() / "BatteryRecorder" / "Cell1.db"));
}

TEST_F(BatteryCommand, RunsTheDischargeListOfAParameterFile) {
  veldar::ParameterFileContents contents;
  contents.batterySteps = {{2.0, 300}, {3.0, 300}};  // milliseconds
  contents.block.setBatteryTimeUnit(0);
  QString error;
  const std::string par = (dir() / "Cells.Par").string();
  ASSERT_TRUE(veldar::SaveParamFile(QString::fromStdString(par), contents, error)) << error.toStdString();
  ASSERT_EQ(Wait(Start({"--list", par, "--end", "time:00:00:01", "--min-voltage", "10", "--rated", "0.01"})), 0) << Err();
  EXPECT_NE(Out().find("ended: time limit reached"), std::string::npos) << Out();
  // A time end tells nothing of the battery's health: no grade.
  EXPECT_EQ(Out().find("state of health "), std::string::npos) << Out();
  EXPECT_NE(Out().find("no state of health"), std::string::npos) << Out();
  EXPECT_EQ(Wait(Start({"--list", (dir() / "missing.Par").string(), "--end", "time:00:00:01"})), 2);

  // A step given beside the file's list keeps its seconds: 4 A for 5 s, not 5 ms before the list.
  ASSERT_EQ(Wait(Start({"--step", "4:5", "--list", par, "--end", "time:00:00:03", "--min-voltage", "10"})), 0) << Err();
  const std::string out = Out();
  const auto line = out.find("00:00:01 ");
  ASSERT_NE(line, std::string::npos) << out;
  const auto volts = out.find(" V ", line);
  EXPECT_NEAR(std::stod(out.substr(volts + 3, out.find(" A ", volts) - volts - 3)), 4.0, 0.1) << out;
}

TEST_F(BatteryCommand, RefusesValuesOutsideTheRangeBeforeSendingAndExitsTwoOnAUsageError) {
  // A minimum voltage or a current the load cannot take is named with the range; nothing starts.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } outside[] = {
      {{"--current", "1", "--end", "voltage:500", "--safety"}, "minimum voltage: 500 V is outside the CV range 0 to 150 V"},
      {{"--current", "1000000", "--end", "time:00:00:01", "--no-safety"},
       "discharge step 1: 1000000 A is outside the CC range 0 to 30 A"},
      {{"--current", "1", "--end", "time:00:00:01"}, "the load's own protection needs the battery's minimum"},
      // A minimum that is no plain number above 0 and below the battery's 12.6 V discharges nothing.
      {{"--current", "5", "--end", "voltage:abc", "--safety"},
       "Setting Voltage Error! the minimum voltage \"abc\" is not a number"},
      {{"--current", "5", "--end", "voltage:"}, "Setting Voltage Error! the minimum voltage is empty"},
      {{"--current", "5", "--end", "voltage:-11"}, "Setting Voltage Error! the minimum voltage \"-11\" is not a number"},
      {{"--current", "5", "--end", "voltage:0"}, "Setting Voltage Error! the minimum voltage must be above 0 V"},
      {{"--current", "5", "--end", "time:00:00:05", "--min-voltage", "x"},
       "Setting Voltage Error! the minimum voltage \"x\" is not a number"},
      {{"--current", "5", "--end", "voltage:13"},
       "Setting Voltage Error! the minimum voltage 13 V is not below the battery's present 12.6"},
      // A current, a time or a charge that is no number, or nothing, is refused, not read as some
      // other number ("-1" as 0.1 A, "abc" as 0 A).
      {{"--current", "abc", "--end", "voltage:10"}, "--current needs a number, got \"abc\""},
      {{"--current", "-1", "--end", "voltage:10"}, "--current needs a number above 0, got \"-1\""},
      {{"--current", "0", "--end", "voltage:10"}, "--current needs a number above 0, got \"0\""},
      {{"--current", "nan", "--end", "voltage:10"}, "--current needs a number, got \"nan\""},
      {{"--step", "1:-5", "--end", "voltage:10"}, "--step needs a number above 0, got \"-5\""},
      {{"--current", "1", "--end", "capacity:-1", "--min-voltage", "10"},
       "--end capacity: needs a number above 0, got \"-1\""},
      {{"--current", "1", "--end", "voltage:10", "--recorder", "R", "--sample", "0.5"},
       "--sample needs whole milliseconds from 1 to 86400000, got \"0.5\""},
      {{"--current", "1", "--end", "voltage:10", "--rated", "abc"}, "--rated needs a number, got \"abc\""},
  };
  for (const auto& c : outside) {
    EXPECT_EQ(Wait(Start(c.args)), 2) << Out();
    EXPECT_NE(Err().find(c.error), std::string::npos) << Err();
    EXPECT_EQ(Out().find(" Ah "), std::string::npos) << "a discharge ran: " << Out();
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--current", "1"}, {"--current", "1", "--end", "time:1:2"}, {"--end", "capacity:1"},
           {"--current", "1", "--end", "voltage:10", "--recorder", "../x"}}) {
    EXPECT_EQ(Wait(Start(args)), 2) << args.back();
  }
}

// A current written with an exponent is that current: 2.5e-1 A is 0.25 A, not 2.51 A.
TEST_F(BatteryCommand, TakesACurrentWrittenWithAnExponent) {
  ASSERT_EQ(Wait(Start({"--current", "2.5e-1", "--end", "time:00:00:02", "--no-safety"})), 0) << Err();
  const std::string out = Out();
  const auto line = out.find("00:00:01 ");
  ASSERT_NE(line, std::string::npos) << out;
  const auto volts = out.find(" V ", line);
  EXPECT_NEAR(std::stod(out.substr(volts + 3, out.find(" A ", volts) - volts - 3)), 0.25, 0.005) << out;
}

TEST_F(BatteryCommand, TheLoadsProtectionIsSetReadBackAndTakenOffAndAPlainRunSeesTheLoadCutItsInput) {
  Loadctl({"control", "pc"});
  Loadctl({"raw", "78", "3"});  // the battery minimum a previous test left
  ASSERT_EQ(Wait(Start({"--current", "1", "--end", "time:00:00:02", "--min-voltage", "10", "--recorder", "Net"})), 0)
      << Err();
  EXPECT_NE(Out().find("ended: time limit reached"), std::string::npos) << Out();
  // Taken off again: the minimum as it was, the timer off.
  EXPECT_NE(Loadctl({"raw", "79"}).find("battery-min-voltage: 3.000"), std::string::npos);
  EXPECT_EQ(Loadctl({"raw", "83"}).find("load-on-state: 1"), std::string::npos);
  const std::string input = Loadctl({"read"});
  EXPECT_NE(input.find("input: off"), std::string::npos) << input;

  // A timer left armed by something else cuts a plain discharge short: the run says so at once.
  Loadctl({"raw", "80", "3"});
  Loadctl({"raw", "82", "1"});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Wait(Start({"--current", "1", "--end", "time:00:01:00", "--no-safety"})), 1) << Out() << Err();
  EXPECT_NE(Out().find("ended: the load cut off at 12."), std::string::npos) << Out();
  EXPECT_NE(Out().find(": input switched off at the load"), std::string::npos) << Out();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  Loadctl({"raw", "82", "0"});
}

TEST_F(BatteryCommand, ALinkLostMidRunSwitchesTheInputOffWhenTheLoadAnswersAgainAndCanBeResumed) {
  // The load is silent, or its port is gone, from 5 s to 11 s after it started: about 4 s into the
  // discharge.
  for (const char* fault : {"silence=6s@5s", "vanish=6s@5s"}) {
    SCOPED_TRACE(fault);
    LoseTheLinkMidRun(fault);
  }
}

void BatteryCommand::LoseTheLinkMidRun(const char* fault) {
  std::filesystem::remove_all(dir() / "BatteryRecorder");
  StartSimulator({"--source", "battery:10Ah,12.6V-10.5V,0.05ohm", "--faults", fault});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Wait(Start({"--current", "2", "--end", "time:00:02:00", "--min-voltage", "10", "--recorder", "Lost",
                        "--sample", "200"})),
            1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(40)) << "it waited for the bound";
  EXPECT_NE(Out().find("note: the link to the load was lost at 0.00"), std::string::npos) << Out();
  EXPECT_NE(Out().find("trying to reach it for 60 s"), std::string::npos) << Out();
  EXPECT_NE(Err().find("discharge ended: the link to the load was lost; it answered again and its input was switched off"),
            std::string::npos)
      << Err();
  EXPECT_NE(Loadctl({"read"}).find("input: off"), std::string::npos);
  EXPECT_EQ(Loadctl({"raw", "83"}).find("load-on-state: 1"), std::string::npos) << "the load-on timer is off";
  // The run is continued where it was lost.
  ASSERT_EQ(Wait(Start({"--current", "2", "--end", "time:00:00:12", "--min-voltage", "10", "--recorder", "Lost",
                        "--resume"})),
            0)
      << Err();
  EXPECT_NE(Out().find("continuing the interrupted discharge at 0.00"), std::string::npos) << Out();
  // Its progress starts with its first reading, not with an empty one while the load is prepared.
  EXPECT_EQ(Out().find("   0.000 V "), std::string::npos) << Out();
  EXPECT_NE(Out().find("ended: time limit reached"), std::string::npos) << Out();
}

TEST_F(BatteryCommand, TwoProcessesOnOneRecorderDoNotMixTheirRuns) {
  StartSimulator({"--load", "COM4", "--source", "battery:10Ah,12.6V-10.5V,0.05ohm"});
  // Long enough to outlast both refusals on a busy machine; stopped by hand once they are checked.
  const pid_t first = Start({"--current", "1", "--end", "time:00:10:00", "--min-voltage", "10", "--recorder", "Line1"});
  for (int i = 0; i < 400 && Out().find(" Ah ") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The second rig, on COM4, names the same recorder: refused, nothing discharged there.
  const std::vector<std::string> second = {LOADCTL_PATH, "--data-dir", dir().string(), "--port", "COM4", "battery", "run",
                                           "--current", "1", "--end", "time:00:00:02", "--min-voltage", "10",
                                           "--recorder", "Line1"};
  for (const bool resume : {false, true}) {
    std::vector<std::string> args = second;
    if (resume) args.push_back("--resume");
    EXPECT_EQ(Wait(Spawn(args, dir() / "second.out", dir() / "second.err")), 1);
    const std::string err = ReadAll(dir() / "second.err");
    EXPECT_NE(err.find("the recorder Line1 is in use by a discharge of process " + std::to_string(first) + " on COM3"),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadAll(dir() / "second.out").find(" Ah "), std::string::npos);
  }
  // The first run went on untouched until its own operator stops it.
  EXPECT_EQ(Out().find("interrupted"), std::string::npos) << Out();
  kill(first, SIGINT);
  EXPECT_EQ(Wait(first), 1);
  EXPECT_NE(Err().find("stopped"), std::string::npos) << Err();
  EXPECT_EQ(Out().find("interrupted"), std::string::npos) << Out();
}

TEST_F(BatteryCommand, CtrlCStopsTheDischarge) {
  const pid_t loadctl = Start({"--current", "0.5", "--end", "time:00:10:00", "--no-safety"});
  for (int i = 0; i < 400 && Out().find(" Ah ") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(loadctl, SIGINT);
  EXPECT_EQ(Wait(loadctl), 1);
  EXPECT_NE(Err().find("stopped"), std::string::npos) << Err();
}

}  // namespace
