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
    sim_ = Spawn({LOADSIM_PATH, "--data-dir", dir_.string(), "--load", "COM3", "--source",
                  "battery:0.01Ah,12.6V-10.5V,0.05ohm"},
                 dir_ / "sim.out", dir_ / "sim.err");
    // Serving once it has written its port into the ports map.
    for (int i = 0; i < 400 && ReadAll(dir_ / "Ports.map").find("COM3=") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~BatteryCommand() override {
    if (sim_ > 0) {
      kill(sim_, SIGTERM);
      Wait(sim_);
    }
    std::filesystem::remove_all(dir_);
  }

  pid_t Start(std::vector<std::string> args) {
    args.insert(args.begin(), {LOADCTL_PATH, "--data-dir", dir_.string(), "--port", "COM3", "battery", "run"});
    return Spawn(std::move(args), dir_ / "out.txt", dir_ / "err.txt");
  }
  std::string Out() const { return ReadAll(dir_ / "out.txt"); }
  std::string Err() const { return ReadAll(dir_ / "err.txt"); }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  pid_t sim_ = -1;
};

TEST_F(BatteryCommand, EndsOnTheMinimumVoltageWithProgressLinesAndRecords) {
  ASSERT_EQ(Wait(Start({"--current", "5", "--end", "voltage:11.5", "--recorder", "Cell1", "--sample", "100",
                        "--safety"})),
            0)
      << Err();
  const std::string out = Out();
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
  ASSERT_EQ(Wait(Start({"--list", par, "--end", "time:00:00:01"})), 0) << Err();
  EXPECT_NE(Out().find("ended: time limit reached"), std::string::npos) << Out();
  EXPECT_EQ(Wait(Start({"--list", (dir() / "missing.Par").string(), "--end", "time:00:00:01"})), 2);
}

TEST_F(BatteryCommand, RefusesValuesOutsideTheRangeBeforeSendingAndExitsTwoOnAUsageError) {
  // A minimum voltage or a current the load cannot take is named with the range; nothing starts.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } outside[] = {
      {{"--current", "1", "--end", "voltage:500", "--safety"}, "minimum voltage: 500 V is outside the CV range 0 to 150 V"},
      {{"--current", "1000000", "--end", "time:00:00:01"}, "discharge step 1: 1000000 A is outside the CC range 0 to 30 A"},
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

TEST_F(BatteryCommand, CtrlCStopsTheDischarge) {
  const pid_t loadctl = Start({"--current", "0.5", "--end", "time:00:10:00"});
  for (int i = 0; i < 400 && Out().find(" Ah ") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(loadctl, SIGINT);
  EXPECT_EQ(Wait(loadctl), 1);
  EXPECT_NE(Err().find("stopped"), std::string::npos) << Err();
}

}  // namespace
