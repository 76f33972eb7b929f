// loadctl sweep and list run as a program against a simulated load on a pseudo-terminal: the
// points and steps printed, what the load was left holding, and the exit status of refusals and
// usage errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/gong/gong_table_file.h"
#include "app/sequencers/parameter_file.h"
#include "sim/simulated_port.h"
#include "tests/tools/loadctl/loadctl_process.h"
#include "tests/tools/loadctl/simulated_load_test.h"

namespace {

namespace fs = std::filesystem;
using loadctltest::Outcome;
using loadctltest::RunLoadctlIn;
using loadctltest::RunLoadctlTimed;

// How often `code` went out, and whether the trace still holds every request the load received.
long Frames(const loadsim::LoadSnapshot& load, int code) {
  // Counts only what the trace holds, so the tests check `WholeTrace` first: only then does a
  // count of 3 mean 3 requests sent.
  return std::count(load.recentCodes.begin(), load.recentCodes.end(), code);
}
// When more requests arrived than the trace holds, `Frames` would undercount, and a count of 0
// would prove nothing.
bool WholeTrace(const loadsim::LoadSnapshot& load) { return load.requestCount == load.recentCodes.size(); }
// Gives failure messages a readable trace, for example {93, 33} becomes "93 33 " with a trailing
// space.
std::string Codes(const std::vector<int>& codes) {
  std::string text;
  for (int code : codes) text += std::to_string(code) + ' ';
  return text;
}

// gtest builds a new fixture for each test, so every test starts with its own folder and a fresh
// simulated load whose trace holds only that test's requests.
class SequencerCommands : public loadctltest::SimulatedLoadTest {
 protected:
  SequencerCommands() : SimulatedLoadTest("loadctl-seq-") {}

  // Runs loadctl to its end, with the data folder and the load's device put in front of `args`.
  Outcome Loadctl(std::vector<std::string> args) { return RunLoadctlIn(dir_, WithLoad(std::move(args))); }
  // The same, with the time each output line came, in seconds from the start.
  Outcome Timed(std::vector<std::string> args, std::vector<double>& lineSeconds) {
    // `lineSeconds` gets one entry per output line, so the tests compare its size with the number
    // of lines they expect.
    return RunLoadctlTimed(dir_, WithLoad(std::move(args)), lineSeconds);
  }

  std::string ParFile(const veldar::ParameterFileContents& contents) {
    const fs::path path = dir_ / "list.Par";
    QString error;
    // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; the path is
    // returned anyway, and the run then fails on the missing file.
    EXPECT_TRUE(veldar::SaveParamFile(QString::fromStdString(path.string()), contents, error));
    return path.string();
  }
};

// Intervals between consecutive lines from `first` on, in seconds.
std::vector<double> Intervals(const std::vector<double>& times, std::size_t first) {
  // For times {0.1, 2.1, 4.2} and `first` 0 this gives {2.0, 2.1}; with fewer than two times it is
  // empty, so the tests assert the count first.
  std::vector<double> gaps;
  for (std::size_t i = first + 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  return gaps;
}

TEST_F(SequencerCommands, SweepSendsEveryPointOncePerDelayAndLeavesTheLastOne) {
  std::vector<double> times;
  const Outcome run = Timed({"sweep", "--mode", "cv", "--start", "0", "--stop", "1", "--step", "0.4", "--delay", "2"}, times);
  ASSERT_EQ(run.status, 0) << run.err;
  // 0 stepped by 0.4 towards 1 ends on the stop value, 1.0, not on 0.8.
  EXPECT_EQ(run.out, "point 1/3: 0.0000 V\npoint 2/3: 0.4000 V\npoint 3/3: 1.0000 V\n");
  // One point per delay: a correctness check of the pace, with room for a loaded machine.
  ASSERT_EQ(times.size(), 3u);
  // The delay is 2 s; the bounds allow about 0.2 s early and 0.6 s late per gap.
  for (double gap : Intervals(times, 0)) {
    EXPECT_GT(gap, 1.8);
    EXPECT_LT(gap, 2.6);
  }
  const loadsim::LoadSnapshot load = load_->snapshot();
  EXPECT_EQ(load.settings.mode, loadsim::Mode::Cv);
  EXPECT_EQ(load.settings.setpoints[1], 1.0);
  // Frame by frame: every point's batch exactly once (mode, setpoint, read back, then readings).
  ASSERT_TRUE(WholeTrace(load)) << load.requestCount << " requests";
  // Three points, so each point's mode and setpoint go out once and are never resent.
  EXPECT_EQ(Frames(load, 40), 3);
  EXPECT_EQ(Frames(load, 44), 3);
  const std::vector<int> batch = {40, 44, 45, 95};
  // This only shows the batch in that order at least once; the counts above rule out extra
  // batches.
  EXPECT_NE(std::search(load.recentCodes.begin(), load.recentCodes.end(), batch.begin(), batch.end()), load.recentCodes.end());
}

TEST_F(SequencerCommands, ASixStepListSendsEachSetpointOnceAtItsPace) {
  veldar::ParameterFileContents contents;
  // Six steps of 0.5 s each, so five gaps, each expected between 0.45 and 0.9 s.
  contents.lists[0] = {{1, 0.5}, {2, 0.5}, {3, 0.5}, {4, 0.5}, {5, 0.5}, {6, 0.5}};
  std::vector<double> times;
  const Outcome run = Timed({"list", ParFile(contents), "--mode", "cc"}, times);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(times.size(), 6u) << run.out;
  for (double gap : Intervals(times, 0)) {
    EXPECT_GT(gap, 0.45);
    EXPECT_LT(gap, 0.9);
  }
  const loadsim::LoadSnapshot load = load_->snapshot();
  ASSERT_TRUE(WholeTrace(load)) << load.requestCount << " requests";
  // The list's frames, then the safe stop's from its short open (93) on.
  const auto stopStart = std::find(load.recentCodes.begin(), load.recentCodes.end(), 93);
  const std::vector<int> list(load.recentCodes.begin(), stopStart), stop(stopStart, load.recentCodes.end());
  EXPECT_EQ(std::count(list.begin(), list.end(), 42), 6) << "every setpoint goes out exactly once: " << Codes(list);
  EXPECT_EQ(std::count(list.begin(), list.end(), 40), 1) << "the list's mode goes out once: " << Codes(list);
  // Short open, input off and their read-back, each once on a healthy line; the readings may
  // repeat until the command has exited.
  const std::vector<int> safeStop = {93, 33, 94, 43, 95};
  // Keeps `std::equal` from reading past the end of `stop`.
  ASSERT_GE(stop.size(), safeStop.size()) << Codes(stop);
  EXPECT_TRUE(std::equal(safeStop.begin(), safeStop.end(), stop.begin())) << Codes(stop);
  EXPECT_TRUE(std::all_of(stop.begin() + safeStop.size(), stop.end(), [](int code) { return code == 95; })) << Codes(stop);
  // The safe stop leaves the last step's 6 A in place; only the input and the short change.
  EXPECT_EQ(load.settings.setpoints[0], 6.0);
}

TEST_F(SequencerCommands, AGoNgRunSendsEachStepsSettingOnce) {
  QVector<veldar::GoNgStep> steps;
  // Six steps of 1 to 6 A, each 0.2 s long.
  for (int amps = 1; amps <= 6; ++amps) steps.push_back(veldar::GoNgStep{2, double(amps), false, 2, 100, 0, 0.2});
  const QString table = QString::fromStdString((dir_ / "six.gng").string());
  QString error;
  ASSERT_TRUE(veldar::WriteGoNgTableFile(table, steps, error)) << error.toStdString();
  const Outcome run = Loadctl({"gong", "run", table.toStdString()});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const loadsim::LoadSnapshot load = load_->snapshot();
  ASSERT_TRUE(WholeTrace(load)) << load.requestCount << " requests";
  EXPECT_EQ(Frames(load, 42), 6) << "every setting goes out exactly once";
  // Unlike a list, whose mode goes out once, each GO/NG step sends its own mode.
  EXPECT_EQ(Frames(load, 40), 6);
  EXPECT_EQ(load.settings.setpoints[0], 6.0);
}

TEST_F(SequencerCommands, ASweepShortenedToItsLeastDelaySaysSoAtOnce) {
  std::vector<double> times;
  // The 1 s delay asked for is below the least a run takes, so loadctl uses 2 s and says so.
  const Outcome run = Timed({"sweep", "--mode", "cv", "--start", "0", "--stop", "0.4", "--step", "0.4", "--delay", "1"}, times);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "point 1/2: 0.0000 V\ndelay: 2 s (the least a run takes)\npoint 2/2: 0.4000 V\n");
  ASSERT_EQ(times.size(), 3u);
  // Three lines: point 1, the delay notice, then point 2; the notice must come within a second of
  // point 1, not just before point 2.
  EXPECT_LT(times[1] - times[0], 1.0) << "the delay line waited for the next point";
}

TEST_F(SequencerCommands, ListRunsItsPassesInTheModeAsked) {
  veldar::ParameterFileContents contents;
  contents.lists[0] = {{1, 0.3}, {2, 0.3}, {3, 0.3}};
  // `--repeat 2` runs the three steps twice, numbering each pass, and the load is left holding the
  // last step, 3 A.
  const Outcome run = Loadctl({"list", ParFile(contents), "--mode", "cc", "--repeat", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "pass 1 step 1/3: 1.0000 A\npass 1 step 2/3: 2.0000 A\npass 1 step 3/3: 3.0000 A\n"
            "pass 2 step 1/3: 1.0000 A\npass 2 step 2/3: 2.0000 A\npass 2 step 3/3: 3.0000 A\n");
  EXPECT_EQ(load_->snapshot().settings.setpoints[0], 3.0);
}

// A value the load cannot take is refused with the value and the range before any setpoint goes
// out; no older setpoint is sent in its place.
TEST_F(SequencerCommands, ValuesOutsideTheRangeAreRefusedAndNothingIsSet) {
  veldar::ParameterFileContents huge;
  // Step 1 is in range, so the refusal must come from checking every step before the first one is
  // sent.
  huge.lists[0] = {{1, 0.5}, {1e6, 0.5}, {2, 0.5}};
  const std::string hugeFile = ParFile(huge);
  const struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"list", hugeFile, "--mode", "cc"}, "step 2: 1000000 A is outside the CC range 0 to 30 A"},
      {{"sweep", "--mode", "cv", "--start", "0", "--stop", "1", "--step", "-0.4", "--delay", "2"}, "sweep step"},
      {{"sweep", "--mode", "cv", "--start", "-1", "--stop", "1", "--step", "0.4", "--delay", "2"},
       "-1 V is outside the CV range 0 to 150 V"},
      {{"sweep", "--mode", "cc", "--start", "0", "--stop", "900", "--step", "300", "--delay", "2"},
       "900 A is outside the CC range 0 to 30 A"},
  };
  for (const Case& c : cases) {
    const Outcome run = Loadctl(c.args);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.error;
    const loadsim::LoadSnapshot load = load_->snapshot();
    // None of these requests reached the load, so a refused run sends nothing, not even an older
    // setpoint.
    for (int code : {40, 42, 44, 46, 48}) EXPECT_EQ(Frames(load, code), 0) << c.error << ": request " << code;
  }
}

TEST_F(SequencerCommands, RefusalsAndBadInputGiveTheirStatus) {
  veldar::ParameterFileContents zeroStep;
  zeroStep.lists[0] = {{1, 0.3}, {0, 0.3}};
  const std::string zeroStepFile = ParFile(zeroStep);
  // A file with only a few bytes of text, too short to be a parameter file.
  std::ofstream(dir_ / "short.Par") << "too short";
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"list", zeroStepFile, "--mode", "cc"}, 1, "step 2 cannot run"},
      {{"list", (dir_ / "short.Par").string(), "--mode", "cc"}, 1, "too short"},
      {{"list", (dir_ / "none.Par").string(), "--mode", "cc"}, 1, "does not exist"},
      {{"list", zeroStepFile, "--mode", "cv"}, 1, "is empty"},
      {{"sweep", "--mode", "cv", "--start", "0", "--stop", "1"}, 2, "--step is missing"},
      {{"sweep", "--mode", "cv", "--start", "0", "--stop", "1", "--step", "0", "--delay", "2"}, 2, "--step must be"},
      {{"sweep", "--mode", "xx", "--start", "0", "--stop", "1", "--step", "1", "--delay", "2"}, 2, "--mode must be"},
      {{"list", zeroStepFile, "--mode", "cc", "--repeat", "0"}, 2, "--repeat must be"},
  };
  for (const Case& c : cases) {
    const Outcome run = Loadctl(c.args);
    // Status 1 is for refusals of the values or the file, status 2 for bad or missing options.
    EXPECT_EQ(run.status, c.status) << c.args.front() << " " << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

}  // namespace
