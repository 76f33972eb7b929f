// loadctl's procedures letting go of the load, run as a program against simulated loads on
// pseudo-terminals: whatever ends a sweep, a list, a GO/NG run or a discharge (Ctrl-C, SIGTERM,
// SIGHUP, an error found once the load is driven, a lost link, its normal end), the load is left
// with its input off and its short open as `loadctl read` shows, unless --leave-on keeps the state
// of a normal end; a load that no longer answers is reported and the exit status is not 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>

#include "app/gong/gong_table_file.h"
#include "app/sequencers/parameter_file.h"
#include "sim/simulated_port.h"
#include "tests/tools/loadctl/loadctl_process.h"
#include "tests/tools/loadctl/simulated_load_test.h"

namespace {

namespace fs = std::filesystem;
using loadctltest::Outcome;
using loadctltest::ReadAll;
using loadctltest::RunLoadctlIn;
using loadctltest::Spawn;
using loadctltest::Wait;

const char kUnconfirmed[] = "it may still be under load";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits up to `seconds` for `done`.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void WriteGoNgTable(const fs::path& path, const veldar::GoNgStep& step) {
  QString error;
  ASSERT_TRUE(veldar::WriteGoNgTableFile(QString::fromStdString(path.string()), {step}, error)) << error.toStdString();
}

void WriteList(const fs::path& path, double amperes, double seconds) {
  veldar::ParameterFileContents contents;
  contents.lists[0] = {{amperes, seconds}};
  QString error;
  ASSERT_TRUE(veldar::SaveParamFile(QString::fromStdString(path.string()), contents, error)) << error.toStdString();
}

// Each procedure at 1 A in CC, for a minute (`long`) or a moment.
enum class Procedure { Gong, Sweep, List, Battery };

const char* Name(Procedure p) {
  switch (p) {
    case Procedure::Gong: return "Gong";
    case Procedure::Sweep: return "Sweep";
    case Procedure::List: return "List";
    case Procedure::Battery: return "Battery";
  }
  return "";
}

void PrintTo(Procedure p, std::ostream* out) { *out << Name(p); }

// The command line of `procedure`, writing the files it needs into `dir`.
std::vector<std::string> ProcedureArgs(Procedure procedure, const fs::path& dir, bool longRun) {
  switch (procedure) {
    case Procedure::Gong:
      // CC 1 A with the input shorted, the current judged within [0, 100] A.
      WriteGoNgTable(dir / "short.gng", veldar::GoNgStep{2, 1.0, true, 2, 100, 0, longRun ? 60.0 : 0.5});
      return {"gong", "run", (dir / "short.gng").string()};
    case Procedure::Sweep:
      return {"sweep", "--mode", "cc", "--start", "1", "--stop", "2", "--step", "1", "--delay", longRun ? "60" : "2"};
    case Procedure::List:
      WriteList(dir / "list.Par", 1, longRun ? 60 : 0.5);
      return {"list", (dir / "list.Par").string(), "--mode", "cc"};
    case Procedure::Battery:
      return {"battery", "run", "--current", "1", "--end", longRun ? "time:00:01:00" : "time:00:00:01", "--no-safety"};
  }
  return {};
}

// A simulated load on a pseudo-terminal, under PC control, sinking from a 24 V supply limited to 20 A.
class SafeExit : public loadctltest::SimulatedLoadTest {
 protected:
  SafeExit() : SimulatedLoadTest("loadctl-safe-") {}

  Outcome Loadctl(std::vector<std::string> args) { return RunLoadctlIn(dir_, WithLoad(std::move(args))); }
  pid_t Start(std::vector<std::string> args) {
    args = WithLoad(std::move(args));
    args.insert(args.begin(), LOADCTL_PATH);
    return Spawn(std::move(args), dir_ / "run.out", dir_ / "run.err");
  }
  std::string RunErr() const { return ReadAll(dir_ / "run.err"); }

  // The load as an operator may have left it before a procedure: input on and shorted.
  void LeaveUnderLoad() {
    ASSERT_EQ(Loadctl({"input", "on"}).status, 0);
    ASSERT_EQ(Loadctl({"raw", "93", "1"}).status, 0);
    ASSERT_TRUE(load_->snapshot().settings.inputOn);
  }
  // The load's input and short as `loadctl read` and the simulated load itself report them.
  void ExpectState(bool on, const std::string& context) {
    const Outcome read = Loadctl({"read"});
    ASSERT_EQ(read.status, 0) << context << ": " << read.err;
    const std::string state = on ? "on" : "off";
    EXPECT_TRUE(Contains(read.out, "input: " + state + "\n")) << context << "\n" << read.out;
    EXPECT_TRUE(Contains(read.out, "short: " + state + "\n")) << context << "\n" << read.out;
    const loadsim::LoadSettings settings = load_->snapshot().settings;
    EXPECT_EQ(settings.inputOn, on) << context;
    EXPECT_EQ(settings.runMode == loadsim::RunMode::Short, on) << context;
  }
};

// A stop signal in the middle of a procedure's step.
class SafeExitOnSignal : public SafeExit, public ::testing::WithParamInterface<std::tuple<Procedure, int>> {};

TEST_P(SafeExitOnSignal, LeavesInputOffAndShortOpen) {
  const auto [procedure, signal] = GetParam();
  // A GO/NG step shorts the input itself; the others find the load on and shorted.
  if (procedure != Procedure::Gong) LeaveUnderLoad();
  const pid_t loadctl = Start(ProcedureArgs(procedure, dir_, true));
  ASSERT_TRUE(WaitFor(
      [&] {
        const loadsim::LoadSettings s = load_->snapshot().settings;
        return s.setpoints[0] == 1.0 && s.inputOn && s.runMode == loadsim::RunMode::Short;
      },
      20))
      << "the procedure never drove the load: " << RunErr();
  // 4 s into the minute-long shorted GO/NG step; the others a moment after their first setting.
  std::this_thread::sleep_for(std::chrono::milliseconds(procedure == Procedure::Gong && signal == SIGINT ? 4000 : 300));
  kill(loadctl, signal);
  // Another one while the load is being made safe does not cut that short.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(loadctl, signal);
  EXPECT_EQ(Wait(loadctl), 1) << "stopped, not killed: " << RunErr();
  EXPECT_FALSE(Contains(RunErr(), kUnconfirmed)) << RunErr();
  ExpectState(false, Name(procedure));
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, SafeExitOnSignal,
    ::testing::Combine(::testing::Values(Procedure::Gong, Procedure::Sweep, Procedure::List, Procedure::Battery),
                       ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
    [](const ::testing::TestParamInfo<std::tuple<Procedure, int>>& info) {
      const int signal = std::get<1>(info.param);
      return std::string(Name(std::get<0>(info.param))) + (signal == SIGINT ? "Int" : signal == SIGTERM ? "Term" : "Hup");
    });

// A load that takes requests but no longer answers when the procedure is stopped: loadctl cannot
// confirm the safe state and says so, but both settings have reached the load.
TEST_F(SafeExit, ASilentLoadStillGetsBothSettings) {
  const pid_t loadctl = Start(ProcedureArgs(Procedure::Gong, dir_, true));
  ASSERT_TRUE(WaitFor(
      [&] {
        const loadsim::LoadSettings s = load_->snapshot().settings;
        return s.inputOn && s.runMode == loadsim::RunMode::Short;
      },
      20))
      << "the procedure never drove the load: " << RunErr();
  load_->setAnswering(false);
  kill(loadctl, SIGINT);
  EXPECT_EQ(Wait(loadctl), 1);
  EXPECT_TRUE(Contains(RunErr(), kUnconfirmed)) << RunErr();
  const loadsim::LoadSettings settings = load_->snapshot().settings;
  EXPECT_FALSE(settings.inputOn);
  EXPECT_NE(settings.runMode, loadsim::RunMode::Short);
}

// The normal end: safe, or with --leave-on as the procedure left it (a GO/NG run: its last step's
// settings with the input on, as the window keeps them).
TEST_F(SafeExit, TheNormalEndLeavesTheLoadSafeUnlessLeaveOn) {
  const struct Case {
    Procedure procedure;
    bool leaveOn;
  } cases[] = {{Procedure::Gong, false}, {Procedure::Gong, true}, {Procedure::Sweep, false},
               {Procedure::List, false}, {Procedure::Battery, false}};
  for (const Case& c : cases) {
    const std::string context = std::string(Name(c.procedure)) + (c.leaveOn ? " --leave-on" : "");
    if (c.procedure != Procedure::Gong) LeaveUnderLoad();
    std::vector<std::string> args = ProcedureArgs(c.procedure, dir_, false);
    if (c.leaveOn) args.insert(args.begin(), "--leave-on");
    const Outcome run = Loadctl(args);
    EXPECT_EQ(run.status, 0) << context << ": " << run.err << run.out;
    ExpectState(c.leaveOn, context);
    if (c.leaveOn) {
      ASSERT_EQ(Loadctl({"input", "off"}).status, 0);
      ASSERT_EQ(Loadctl({"raw", "93", "0"}).status, 0);
    }
  }
}

// An error found once the load is driven is no normal end: --leave-on does not keep the load on.
TEST_F(SafeExit, ErrorsFoundOnTheLoadLeaveItSafe) {
  WriteGoNgTable(dir_ / "huge.gng", veldar::GoNgStep{2, 1e6, false, 2, 100, 0, 1});
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"battery", "run", "--current", "1000000", "--end", "time:00:00:01", "--no-safety"}, 2, "outside the CC range"},
      {{"gong", "run", (dir_ / "huge.gng").string()}, 1, "outside the CC range"},
  };
  for (const Case& c : cases) {
    LeaveUnderLoad();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--leave-on");
    const Outcome run = Loadctl(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    ExpectState(false, c.args.front());
  }
  // The plain commands do what they say and nothing else.
  EXPECT_EQ(Loadctl({"--leave-on", "input", "on"}).status, 2);
  ASSERT_EQ(Loadctl({"input", "on"}).status, 0);
  EXPECT_TRUE(load_->snapshot().settings.inputOn);
}

// Under nohup a hang-up is no stop: the run goes on, and a later stop still leaves the load safe.
TEST_F(SafeExit, AHangUpIgnoredFromTheStartStaysIgnored) {
  const std::string nohupPath = "/usr/bin/nohup";
  if (!fs::exists(nohupPath)) GTEST_SKIP() << "no " << nohupPath;
  LeaveUnderLoad();
  std::vector<std::string> args = WithLoad(ProcedureArgs(Procedure::List, dir_, true));
  args.insert(args.begin(), {nohupPath, LOADCTL_PATH});
  const pid_t nohup = Spawn(args, dir_ / "run.out", dir_ / "run.err");
  ASSERT_TRUE(WaitFor([&] { return load_->snapshot().settings.setpoints[0] == 1.0; }, 20)) << RunErr();
  kill(nohup, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int status = 0;
  EXPECT_EQ(waitpid(nohup, &status, WNOHANG), 0) << "ended by the hang-up: " << RunErr();
  EXPECT_TRUE(load_->snapshot().settings.inputOn);
  kill(nohup, SIGTERM);
  EXPECT_EQ(Wait(nohup), 1) << RunErr();
  ExpectState(false, "nohup");
}

// The operator took the load to its front panel: the load refuses the safe state, and loadctl says
// so instead of taking the control back.
TEST_F(SafeExit, ALoadThatRefusesTheSafeStateIsReported) {
  LeaveUnderLoad();
  const pid_t loadctl = Start(ProcedureArgs(Procedure::Sweep, dir_, true));
  ASSERT_TRUE(WaitFor([&] { return load_->snapshot().settings.setpoints[0] == 1.0; }, 20)) << RunErr();
  load_->setPcControl(false);
  kill(loadctl, SIGINT);
  EXPECT_EQ(Wait(loadctl), 1);
  EXPECT_TRUE(Contains(RunErr(), "the load refused to switch its input off or open its short within 3 s: " +
                                     std::string(kUnconfirmed)))
      << RunErr();
  EXPECT_TRUE(load_->snapshot().settings.inputOn);
}

// loadsim as a program whose pseudo-terminal vanishes during a minute-long shorted GO/NG step.
class SafeExitOnVanishingLoad : public ::testing::Test {
 protected:
  SafeExitOnVanishingLoad() : dir_(fs::path(::testing::TempDir()) / ("loadctl-vanish-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    fs::copy_file(fs::path(VELDAR_BUILT_DATA_DIR) / "LoadType.dat", dir_ / "LoadType.dat", fs::copy_options::overwrite_existing);
    WriteGoNgTable(dir_ / "short.gng", veldar::GoNgStep{2, 1.0, true, 2, 100, 0, 60});
  }
  ~SafeExitOnVanishingLoad() override {
    if (sim_ > 0) {
      kill(sim_, SIGTERM);
      Wait(sim_);
    }
    fs::remove_all(dir_);
  }

  void StartSimulator(const std::string& faults) {
    sim_ = Spawn({LOADSIM_PATH, "--data-dir", dir_.string(), "--load", "COM1:VL150", "--faults", faults},
                 dir_ / "sim.out", dir_ / "sim.err");
    ASSERT_TRUE(WaitFor([&] { return Contains(ReadAll(dir_ / "Ports.map"), "COM1="); }, 20)) << ReadAll(dir_ / "sim.err");
  }
  Outcome Loadctl(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", dir_.string(), "--port", "COM1"});
    return RunLoadctlIn(dir_, std::move(args));
  }

  fs::path dir_;
  pid_t sim_ = -1;
};

TEST_F(SafeExitOnVanishingLoad, ALoadGoneForGoodIsReportedWithAFailingStatus) {
  StartSimulator("vanish=60s@3s");
  const Outcome run = Loadctl({"gong", "run", (dir_ / "short.gng").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.out, "ERROR (link error: retest the unit)")) << run.out;
  EXPECT_TRUE(Contains(run.err, "the load did not answer within 3 s: it may still be under load")) << run.err;
}

TEST_F(SafeExitOnVanishingLoad, ALinkThatComesBackGetsTheLoadSafe) {
  // Lost 3 s after the last answer, back half a second later.
  StartSimulator("vanish=3500ms@3s");
  const Outcome run = Loadctl({"gong", "run", (dir_ / "short.gng").string()});
  EXPECT_EQ(run.status, 3) << "a link error, with the load confirmed safe";
  EXPECT_TRUE(Contains(run.out, "ERROR (link error: retest the unit)")) << run.out;
  EXPECT_FALSE(Contains(run.err, kUnconfirmed)) << run.err;
  const Outcome read = Loadctl({"read"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(Contains(read.out, "input: off\n")) << read.out;
  EXPECT_TRUE(Contains(read.out, "short: off\n")) << read.out;
}

}  // namespace
