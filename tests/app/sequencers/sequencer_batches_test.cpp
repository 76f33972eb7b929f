// The sequencers' batches frame by frame against a simulated load in the test process, through the
// headless poll engine with its real timers: the sweep, a hot key, a pulse transient and a timed
// list program, and what the run lock-out of a sweep refuses.
#include "app/sequencers/sequencer_controller.h"
#include "link/protocol/frame_codec.h"
#include "tests/app/core/headless_rig.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>

namespace veldar {
namespace {

using testing::HeadlessRig;
namespace code = loadlink::code;

// The time from one setpoint to the next is the step's own, within what a loaded machine adds: a
// check of the pace, not of speed.
void ExpectHeldFor(double from, double to, double seconds) {
  EXPECT_GT(to - from, seconds - 0.05) << "held " << to - from << " s instead of " << seconds;
  EXPECT_LT(to - from, seconds + 0.5) << "held " << to - from << " s instead of " << seconds;
}

class SequencerBatches : public ::testing::Test {
 protected:
  SequencerBatches() : sequencers_(rig_.engine()) {
    SequencerHooks& hooks = sequencers_.hooks();
    hooks.pcControl = [this] { return pc_; };
    hooks.refused = [this](int text) { refusals_.push_back(text); };
    hooks.valueRefused = [this](const QString& message) { valueRefusals_.push_back(message.toStdString()); };
    hooks.setpointSent = [this](double value) {
      sent_.push_back(value);
      sentAt_.push_back(clock_.elapsed() / 1000.0);
    };
    clock_.start();
    QObject::connect(&rig_.engine().lockout(), &RunLockout::changed, [this](bool locked) { locks_.push_back(locked); });
    EXPECT_TRUE(rig_.Start());
  }

  void runUntil(const std::function<bool()>& done) { ASSERT_TRUE(rig_.WaitFor(done)); }
  // Marks where the next batch's requests begin.
  void mark() { mark_ = rig_.requests().size(); }
  // The next `count` requests after the mark, once they went out.
  std::vector<int> next(std::size_t count) {
    runUntil([&] { return rig_.requests().size() >= mark_ + count; });
    const std::vector<int> since = rig_.requestsSince(mark_);
    return {since.begin(), since.begin() + static_cast<long>(std::min(count, since.size()))};
  }
  const std::vector<int>& requests() const { return rig_.requests(); }
  const loadsim::LoadSettings& onLoad() { return rig_.load().settings(); }
  TParamBlock& block() { return sequencers_.store().block; }
  PollEngine& engine() { return rig_.engine(); }

  HeadlessRig rig_;
  SequencerController sequencers_;
  bool pc_ = true;
  std::vector<int> refusals_;
  std::vector<std::string> valueRefusals_;
  std::vector<double> sent_;
  std::vector<double> sentAt_;  // seconds, when each setpoint went out
  QElapsedTimer clock_;
  std::vector<bool> locks_;
  std::size_t mark_ = 0;
};

TEST_F(SequencerBatches, ASweepSendsModeSetpointReadBackAndReadingsPerPoint) {
  engine().panel().setMode(kModeCv);
  block().setModeField(kModeCv, ModeField::SweepStart, 0.5);
  block().setModeField(kModeCv, ModeField::SweepStop, 1.3);
  block().setModeField(kModeCv, ModeField::SweepStep, 0.4);
  SweepRunner& sweep = sequencers_.sweep();
  const std::vector<int> point = {code::SetMode, code::SetCvVoltage, code::ReadCvVoltage, code::ReadInputs};
  // Hand steps walk the list and wrap.
  for (const double expected : {0.5, 0.9, 1.3, 0.5}) {
    mark();
    sweep.Step();
    EXPECT_EQ(next(4), point) << expected;
    EXPECT_EQ(onLoad().mode, loadsim::Mode::Cv);
    EXPECT_DOUBLE_EQ(onLoad().setpoints[kModeCv], expected);
  }
  EXPECT_EQ(sweep.position(), 1);
  EXPECT_TRUE(locks_.empty());

  // A timed run from 0 to 1 V by 0.4 V: three points one period apart, then done and unlocked.
  block().setModeField(kModeCv, ModeField::SweepStart, 0);
  block().setModeField(kModeCv, ModeField::SweepStop, 1);
  block().setModeField(kModeCv, ModeField::SweepDelay, 1);
  sent_.clear();
  sentAt_.clear();
  mark();
  ASSERT_TRUE(sweep.Run());
  EXPECT_EQ(block().modeField(kModeCv, ModeField::SweepDelay), 2);  // the run's floor is stored
  EXPECT_TRUE(engine().sequenceRunning());
  EXPECT_EQ(next(4), point);
  EXPECT_EQ(sweep.currentStep(), 1);
  EXPECT_EQ(sweep.count(), 3);
  runUntil([&] { return sent_.size() == 2; });
  ExpectHeldFor(sentAt_[0], sentAt_[1], 2.0);
  // Pause holds the run for longer than a period; resuming sends the next point at once.
  sweep.Pause();
  EXPECT_TRUE(sweep.paused());
  const double pausedAt = clock_.elapsed() / 1000.0;
  EXPECT_FALSE(rig_.WaitFor([&] { return sent_.size() > 2; }, 2500)) << "a point went out while paused";
  sweep.Pause();
  EXPECT_EQ(sent_, (std::vector<double>{0, 0.4, 1}));
  EXPECT_GT(sentAt_[2] - pausedAt, 2.4);
  EXPECT_FALSE(sweep.timed()) << "the last point ends the run";
  EXPECT_EQ(locks_, (std::vector<bool>{true, false}));
  EXPECT_FALSE(engine().sequenceRunning());
  EXPECT_EQ(sweep.position(), 0);
  runUntil([&] { return onLoad().setpoints[kModeCv] == 1.0; });

  // Points the load cannot take: the run is refused with the value and the range, nothing is sent.
  for (const auto& [start, step] : {std::pair{-1.0, 0.4}, std::pair{0.0, -0.4}}) {
    block().setModeField(kModeCv, ModeField::SweepStart, start);
    block().setModeField(kModeCv, ModeField::SweepStep, step);
    mark();
    EXPECT_FALSE(sweep.Run());
    EXPECT_FALSE(sweep.timed());
  }
  ASSERT_EQ(valueRefusals_.size(), 2u);
  EXPECT_EQ(valueRefusals_[0], "-1 V is outside the CV range 0 to 150 V");
  EXPECT_EQ(valueRefusals_[1], "the sweep step -0.4 must be a number above 0");
  block().setModeField(kModeCv, ModeField::SweepStart, -1);
  sweep.Step();
  EXPECT_EQ(valueRefusals_.size(), 3u) << "a hand step is checked too";
  block().setModeField(kModeCv, ModeField::SweepStart, 0);
  block().setModeField(kModeCv, ModeField::SweepStep, 0.4);
  runUntil([&] { return rig_.requests().size() >= mark_ + 6; });  // the poll goes on, with no setpoint
  const std::vector<int> since = rig_.requestsSince(mark_);
  EXPECT_EQ(std::count(since.begin(), since.end(), code::SetCvVoltage), 0);
  EXPECT_EQ(onLoad().setpoints[kModeCv], 1.0);

  // Panel control refuses the run; a zero step sends nothing.
  pc_ = false;
  EXPECT_FALSE(sweep.Run());
  EXPECT_EQ(refusals_, std::vector<int>{kPanelControlText});
  block().setModeField(kModeCv, ModeField::SweepStep, 0);
  sent_.clear();
  sweep.Step();
  EXPECT_TRUE(sent_.empty());
}

TEST_F(SequencerBatches, WhileASweepRunsNothingElseStartsAndNoFileReplacesWhatItUses) {
  // A parameter file whose sweep and list differ from the store's.
  QTemporaryDir dir;
  ParameterFileContents other = sequencers_.store();
  other.block.setModeField(kModeCv, ModeField::SweepStop, 0.5);
  other.lists[kModeCv] = {{0.3, 1.0}};
  const QString path = dir.filePath(QStringLiteral("other.Par"));
  QString error;
  ASSERT_TRUE(SaveParamFile(path, other, error)) << error.toStdString();

  engine().panel().setMode(kModeCv);
  block().setModeField(kModeCv, ModeField::SweepStart, 0);
  block().setModeField(kModeCv, ModeField::SweepStop, 1);
  block().setModeField(kModeCv, ModeField::SweepStep, 0.4);
  block().setModeField(kModeCv, ModeField::SweepDelay, 2);
  sequencers_.store().lists[kModeCv] = {{0.7, 1.0}};
  const ParameterFileContents before = sequencers_.store();
  SweepRunner& sweep = sequencers_.sweep();
  ListRunner& list = sequencers_.list();
  ASSERT_TRUE(sweep.Run());
  runUntil([&] { return sent_.size() == 1; });

  EXPECT_EQ(sequencers_.LoadParamFile(path, error), ParamLoadResult::Refused);
  const std::string refusal = "A sweep is running: this can be changed once it has ended.";
  EXPECT_EQ(error.toStdString(), refusal);
  EXPECT_EQ(EncodeParameterFile(sequencers_.store()), EncodeParameterFile(before)) << "the store changed";
  EXPECT_FALSE(list.Run());
  list.Step();
  sweep.Step();
  sequencers_.keys().HotKeyClick(0);
  sequencers_.keys().TransientClick(0);
  EXPECT_EQ(valueRefusals_, std::vector<std::string>(5, refusal));
  EXPECT_LT(sequencers_.keys().activeTransient(), 0);
  EXPECT_EQ(sent_, std::vector<double>{0}) << "only the sweep's own point went out";
  EXPECT_FALSE(list.running());

  // The sweep's points are those of its own settings; once it has ended the file loads.
  runUntil([&] { return !sweep.timed(); });
  EXPECT_EQ(sent_, (std::vector<double>{0, 0.4, 1}));
  EXPECT_EQ(sequencers_.LoadParamFile(path, error), ParamLoadResult::Loaded);
  EXPECT_EQ(block().modeField(kModeCv, ModeField::SweepStop), 0.5);
}

TEST_F(SequencerBatches, AHotKeySendsItsSetpointAndASecondClickOnlyReleasesIt) {
  engine().panel().setMode(kModeCv);
  TModeParams cv = block().Mode(kModeCv);
  cv.setHotKey(2, 12.5);
  block().setMode(kModeCv, cv);
  HotKeys& keys = sequencers_.keys();
  mark();
  keys.HotKeyClick(2);
  EXPECT_EQ(next(3), (std::vector<int>{code::SetCvVoltage, code::ReadCvVoltage, code::ReadInputs}));
  EXPECT_EQ(onLoad().setpoints[kModeCv], 12.5);
  EXPECT_EQ(sent_, std::vector<double>{12.5});
  EXPECT_EQ(keys.pressedHotKey(), 2);
  keys.HotKeyClick(2);
  EXPECT_EQ(keys.pressedHotKey(), -1);
  EXPECT_EQ(sent_.size(), 1u);

  // A value beyond the mode's range is refused: the key stays up and nothing is installed.
  cv.setHotKey(3, 1e6);
  block().setMode(kModeCv, cv);
  keys.HotKeyClick(3);
  EXPECT_EQ(keys.pressedHotKey(), -1);
  EXPECT_EQ(sent_.size(), 1u);
  EXPECT_EQ(valueRefusals_, std::vector<std::string>{"1000000 V is outside the CV range 0 to 150 V"});
}

TEST_F(SequencerBatches, APulseTransientStartsTriggersAndEnds) {
  engine().panel().setMode(kModeCv);
  TModeParams cv = block().Mode(kModeCv);
  cv.setTran(1, {2, 5, 0.5, 1});
  block().setMode(kModeCv, cv);
  HotKeys& keys = sequencers_.keys();
  keys.setTriggerMode(TriggerMode::Pulse);
  mark();
  keys.TransientClick(1);
  EXPECT_EQ(next(4), (std::vector<int>{code::TriggerMode, code::TransientCc + 2, code::RunMode, code::ReadInputs}));
  EXPECT_TRUE(sequencers_.transientActive());
  EXPECT_TRUE(keys.triggerVisible());
  // Level B and width B go first.
  const loadsim::TransientSettings& tran = onLoad().transients[kModeCv];
  EXPECT_EQ(tran.levelA, 5);
  EXPECT_EQ(tran.widthA, 1);
  EXPECT_EQ(tran.levelB, 2);
  EXPECT_EQ(tran.widthB, 0.5);
  EXPECT_EQ(tran.kind, loadsim::TransientKind::Pulse);
  EXPECT_EQ(onLoad().triggerMode, 2);
  EXPECT_EQ(onLoad().runMode, loadsim::RunMode::Transient);

  mark();
  keys.TriggerClick();
  EXPECT_EQ(next(2), (std::vector<int>{code::Trigger, code::ReadInputs}));
  mark();
  keys.TransientClick(1);
  EXPECT_EQ(next(2), (std::vector<int>{code::RunMode, code::ReadInputs}));
  EXPECT_FALSE(sequencers_.transientActive());
  EXPECT_EQ(onLoad().runMode, loadsim::RunMode::Normal);
}

// A fresh preset (all zero) goes out with the mode's least widths, not width 0; levels are held to
// the mode's setpoint range, not only to the wire's field.
TEST_F(SequencerBatches, ATransientSendsWidthsFromTheirMinimaAndLevelsWithinTheModeRange) {
  sequencers_.RefreshModeView(kModeCc, {0.1, 3, 150});
  HotKeys& keys = sequencers_.keys();
  mark();
  keys.TransientClick(0);
  EXPECT_EQ(next(3), (std::vector<int>{code::TransientCc, code::RunMode, code::ReadInputs}));
  const loadsim::TransientSettings& fresh = onLoad().transients[kModeCc];
  EXPECT_DOUBLE_EQ(fresh.widthA, 0.002);
  EXPECT_DOUBLE_EQ(fresh.widthB, 0.002);
  EXPECT_DOUBLE_EQ(fresh.levelA, 0.1);
  EXPECT_DOUBLE_EQ(fresh.levelB, 0.1);
  keys.TransientClick(0);

  TModeParams cc = block().Mode(kModeCc);
  cc.setTran(1, {0.5, 50, 9, 0.0001});  // level B beyond the 3 A maximum, widths beyond both ends
  block().setMode(kModeCc, cc);
  mark();
  keys.TransientClick(1);
  EXPECT_EQ(next(3), (std::vector<int>{code::TransientCc, code::RunMode, code::ReadInputs}));
  const loadsim::TransientSettings& sent = onLoad().transients[kModeCc];
  EXPECT_DOUBLE_EQ(sent.levelA, 3);  // level B first
  EXPECT_DOUBLE_EQ(sent.widthA, 0.002);
  EXPECT_DOUBLE_EQ(sent.levelB, 0.5);
  EXPECT_DOUBLE_EQ(sent.widthB, 6.5);
  // The store keeps what the operator set.
  EXPECT_EQ(block().Mode(kModeCc).Tran(1).LevelB, 50);
}

// A list run, a page tab and a mode change put the hand-step positions back to the start.
TEST_F(SequencerBatches, AListRunStartsTheSweepAgainAndAModeChangeTheList) {
  block().setModeField(kModeCc, ModeField::SweepStart, 1);
  block().setModeField(kModeCc, ModeField::SweepStop, 3);
  block().setModeField(kModeCc, ModeField::SweepStep, 1);
  SweepRunner& sweep = sequencers_.sweep();
  sweep.Step();
  sweep.Step();
  ASSERT_EQ(sweep.position(), 2);
  ListProgram& cc = sequencers_.store().lists[kModeCc];
  cc = {{1, 0.5}, {2, 0.5}, {3, 0.5}};
  ListRunner& list = sequencers_.list();
  ASSERT_TRUE(list.Run());
  EXPECT_EQ(sweep.position(), 0);
  list.Stop();

  list.Step();
  list.Step();
  ASSERT_EQ(list.position(), 2);
  sequencers_.RefreshModeView(kModeCc, {});  // the same mode again: the position stays
  EXPECT_EQ(list.position(), 2);
  sequencers_.RefreshModeView(kModeCv, {});
  EXPECT_EQ(list.position(), 0);
}

TEST_F(SequencerBatches, AListRunsItsStepsInTurnAndStopsAfterItsPasses) {
  ListProgram& cc = sequencers_.store().lists[kModeCc];
  cc = {{1, 2.0}, {2, 0.5}, {3, 0.2}};  // the first step outlasts its four-step batch
  ListRunner& list = sequencers_.list();
  mark();
  ASSERT_TRUE(list.Run());
  EXPECT_EQ(next(4), (std::vector<int>{code::SetMode, code::SetCcCurrent, code::ReadCcCurrent, code::ReadInputs}));
  runUntil([&] { return !list.running(); });
  const double endedAt = clock_.elapsed() / 1000.0;
  EXPECT_EQ(sent_, (std::vector<double>{1, 2, 3}));
  // Each step is held for its own time.
  ASSERT_EQ(sentAt_.size(), 3u);
  ExpectHeldFor(sentAt_[0], sentAt_[1], 2.0);
  ExpectHeldFor(sentAt_[1], sentAt_[2], 0.5);
  ExpectHeldFor(sentAt_[2], endedAt, 0.2);
  // Frame by frame: one mode, one setpoint per step, one read-back; everything else is readings.
  const std::vector<int> frames = rig_.requestsSince(mark_);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), code::SetMode), 1);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), code::SetCcCurrent), 3);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), code::ReadCcCurrent), 1);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), code::ReadInputs) + 5, static_cast<long>(frames.size()));
  EXPECT_EQ(onLoad().setpoints[kModeCc], 3);
  EXPECT_EQ(locks_, (std::vector<bool>{true, false}));

  // Paused during step 2, resumed: step 3 goes out at once.
  sent_.clear();
  ASSERT_TRUE(list.Run());
  runUntil([&] { return list.currentStep() == 2; });
  list.Pause();
  EXPECT_TRUE(list.paused());
  list.Pause();
  EXPECT_EQ(sent_, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(list.currentStep(), 3);
  list.Stop();
  EXPECT_FALSE(engine().sequenceRunning());

  // Custom, three passes: the counter shows 1, 2, 3 and is 0 after the stop.
  std::vector<int> counters;
  sequencers_.hooks().listChanged = [&] { counters.push_back(list.passCounter()); };
  list.setRunTimes(RunTimesChoice::Custom, 3);
  sent_.clear();
  ASSERT_TRUE(list.Run());
  runUntil([&] { return !list.running(); });
  EXPECT_EQ(sent_, (std::vector<double>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(*std::max_element(counters.begin(), counters.end()), 3);
  EXPECT_EQ(counters.back(), 0);

  // A step of value 0 blocks the run with #164.
  cc[1].Value = 0;
  EXPECT_FALSE(list.Run());
  EXPECT_EQ(refusals_, std::vector<int>{kListStepRefusedText});
  EXPECT_FALSE(list.running());

  // A step beyond the mode's range blocks the run, and a hand step, with the value and the range.
  cc[1].Value = 1e6;
  sent_.clear();
  EXPECT_FALSE(list.Run());
  list.Step();
  list.Step();
  EXPECT_EQ(sent_, std::vector<double>{1}) << "the hand step of step 1 goes, that of step 2 does not";
  EXPECT_EQ(valueRefusals_, (std::vector<std::string>{"step 2: 1000000 A is outside the CC range 0 to 30 A",
                                                      "step 2: 1000000 A is outside the CC range 0 to 30 A"}));
  EXPECT_FALSE(list.running());
}

}  // namespace
}  // namespace veldar
