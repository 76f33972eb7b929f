// The GO/NG runner against a simulated load in the test process, through the headless poll engine
// with its timers running: the frames of each step in order, every step judged on a reading taken
// after its own setting was accepted, the verdict, the run recorded in a real records file, and the
// run lock-out taken and released by every run and step, which keeps the table as the run uses it.
#include "app/gong/gong_controller.h"
#include "app/gong/gong_store_sqlite.h"
#include "link/protocol/frame_codec.h"
#include "tests/app/core/headless_rig.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace veldar {
namespace {

namespace code = loadlink::code;

// The GO/NG status panel shows while the test runs: every completed cycle is judged with the last
// readings, and a link going down ends the run, as in the window.
class GoNgRunnerTest : public ::testing::Test {
 protected:
  GoNgRunnerTest() : goNg_(rig_.engine()) {
    HeadlessPoll& poll = rig_.poll();
    poll.setGoNgPanelShowing(true);
    poll.cycleEnded = [this] { goNg_.Evaluate(rig_.poll().lastReadings().reading); };
    poll.linkChanged = [this](bool up) {
      if (!up) goNg_.LinkDown();
    };
    goNg_.setRecordsStore(&store_);
    goNg_.naming().automatic = true;
    goNg_.setTraceability({QStringLiteral("SN-42"), QStringLiteral("ann"), QStringLiteral("bench"),
                           QStringLiteral("psu.gng"), QStringLiteral("00ff")});
    GoNgController::Hooks hooks;
    hooks.runEnded = [this](const GoNgRunOutcome& outcome) { outcome_ = outcome; };
    hooks.stepEnded = [this] { ++stepsEnded_; };
    hooks.stopped = [this] { ++stops_; };
    hooks.stepJudged = [this](int) { ++judgements_; };
    goNg_.setHooks(hooks);
    QObject::connect(&rig_.engine().lockout(), &RunLockout::changed, [this](bool locked) { locks_.push_back(locked); });
    EXPECT_TRUE(rig_.Start());
    firstRequest_ = rig_.requests().size();
  }

  bool waitFor(const std::function<bool()>& done, int ms = 20000) { return rig_.WaitFor(done, ms); }

  // CC 1 A read as current (passes), CV 30 V from a 24 V supply read as voltage (fails), CW 24 W
  // read as power (passes).
  static QVector<GoNgStep> ThreeSteps(double delay) {
    return {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, delay}, GoNgStep{1, 30.0, false, 1, 30.5, 29.5, delay},
            GoNgStep{4, 24.0, false, 4, 28.0, 20.0, delay}};
  }

  // The request codes that change the load, repeats of the same code removed.
  std::vector<int> settings() const {
    std::vector<int> kept;
    for (int c : rig_.requestsSince(firstRequest_)) {
      const bool setting = c == code::InputState || c == code::SetCcCurrent || c == code::SetCvVoltage ||
                           c == code::SetCwPower || c == code::SetCrResistance;
      if (setting && (kept.empty() || kept.back() != c)) kept.push_back(c);
    }
    return kept;
  }

  testing::HeadlessRig rig_;
  GoNgController goNg_;
  std::size_t firstRequest_ = 0;
  QTemporaryDir records_;
  SqliteGoNgStore store_{records_.path()};
  std::optional<GoNgRunOutcome> outcome_;
  int stepsEnded_ = 0;
  int stops_ = 0;
  int judgements_ = 0;
  std::vector<bool> locks_;  // the run lock-out taken (true) and released (false), in turn
};

TEST_F(GoNgRunnerTest, ThreeStepRunSendsEachStepJudgesItAndRecordsTheFailure) {
  // Steps far shorter than a poll cycle: each is still judged after its own setting.
  goNg_.setSteps(ThreeSteps(0.0));
  ASSERT_TRUE(goNg_.Run());
  EXPECT_TRUE(rig_.engine().sequenceRunning());
  EXPECT_FALSE(goNg_.Run());  // one run at a time
  ASSERT_TRUE(waitFor([&] { return outcome_.has_value(); }));

  const std::vector<int> requests = rig_.requestsSince(firstRequest_);
  ASSERT_GE(requests.size(), 13u);
  EXPECT_EQ(std::vector<int>(requests.begin(), requests.begin() + 5),
            (std::vector<int>{code::InputState, code::SetMode, code::RunMode, code::SetCcCurrent, code::ReadInputs}));
  // Input on once, then each step's setting in table order; the next steps leave the input alone.
  EXPECT_EQ(settings(), (std::vector<int>{code::InputState, code::SetCcCurrent, code::SetCvVoltage, code::SetCwPower}));

  const QVector<GoNgStepResult>& results = goNg_.results();
  ASSERT_EQ(results.size(), 3);
  ASSERT_TRUE(results[0].passed && results[1].passed && results[2].passed);
  EXPECT_TRUE(*results[0].passed);
  EXPECT_NEAR(*results[0].actual, 1.0, 0.05);
  EXPECT_FALSE(*results[1].passed);
  EXPECT_LT(*results[1].actual, 29.5);
  EXPECT_TRUE(*results[2].passed);

  EXPECT_FALSE(outcome_->passed);
  EXPECT_FALSE(outcome_->linkError);
  EXPECT_EQ(outcome_->lastStep, 2);
  ASSERT_TRUE(outcome_->recorded) << outcome_->recordError.toStdString();
  EXPECT_EQ(outcome_->recorderName, QStringLiteral("GoNG0"));
  EXPECT_EQ(goNg_.naming().counter, 1);
  EXPECT_FALSE(rig_.engine().sequenceRunning());
  EXPECT_EQ(locks_, (std::vector<bool>{true, false}));
  EXPECT_EQ(goNg_.stepPosition(), 0);

  QVector<GoNgRecord> recorded;
  QString error;
  ASSERT_TRUE(SearchGoNgRecords(records_.path(), QStringLiteral("GoNG0"), {}, recorded, error));
  ASSERT_EQ(recorded.size(), 3);
  EXPECT_EQ(recorded[0].pass, QStringLiteral("Pass"));
  EXPECT_EQ(recorded[1].pass, QStringLiteral("No Pass"));
  EXPECT_EQ(recorded[1].mode, QStringLiteral("CV"));
  EXPECT_DOUBLE_EQ(recorded[1].actual, *results[1].actual);
  EXPECT_EQ(recorded[2].pass, QStringLiteral("Pass"));
  EXPECT_EQ(recorded[2].trace.serial, QStringLiteral("SN-42"));

  // A second run goes to the next automatic name and passes once the CV step can pass.
  QVector<GoNgStep> fixed = ThreeSteps(0.0);
  fixed[1].LowerLimit = 0;
  goNg_.setSteps(fixed);
  outcome_.reset();
  ASSERT_TRUE(goNg_.Run());
  ASSERT_TRUE(waitFor([&] { return outcome_.has_value(); }));
  EXPECT_TRUE(outcome_->passed);
  EXPECT_EQ(outcome_->recorderName, QStringLiteral("GoNG1"));
}

TEST_F(GoNgRunnerTest, StepWhoseSettingIsRefusedStaysUnjudgedAndFailsTheRun) {
  goNg_.setSteps({GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 0.0}});
  rig_.loads().answerWithStatus(1, code::SetCcCurrent, 0xA0, 1000);  // bad parameter, every time
  ASSERT_TRUE(goNg_.Run());
  ASSERT_TRUE(waitFor([&] { return outcome_.has_value(); }));
  EXPECT_FALSE(goNg_.results()[0].passed.has_value());
  EXPECT_FALSE(outcome_->passed);
  EXPECT_EQ(judgements_, 0);
}

TEST_F(GoNgRunnerTest, StepRunsOneStepAtATimeAndWraps) {
  goNg_.setSteps(ThreeSteps(0.0));
  for (int expected : {1, 2, 0, 1}) {
    const int before = stepsEnded_;
    ASSERT_TRUE(goNg_.Step());
    ASSERT_TRUE(waitFor([&] { return stepsEnded_ > before; }));
    EXPECT_EQ(goNg_.stepPosition(), expected);
  }
  EXPECT_FALSE(outcome_.has_value());  // steps are not recorded
  EXPECT_EQ(settings().front(), code::InputState);
  EXPECT_EQ(locks_, (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

TEST_F(GoNgRunnerTest, PauseContinueAndStopRecordNothingAndLeaveTheLoadOff) {
  goNg_.setSteps(ThreeSteps(60.0));
  ASSERT_TRUE(goNg_.Run());
  ASSERT_TRUE(waitFor([&] { return judgements_ > 0; }));
  goNg_.PauseOrContinue();
  EXPECT_TRUE(goNg_.paused());
  goNg_.PauseOrContinue();  // continue: the next step with input on again
  EXPECT_EQ(goNg_.currentStep(), 1);
  ASSERT_TRUE(waitFor([&] { return goNg_.results()[1].passed.has_value(); }));
  goNg_.Stop();
  EXPECT_EQ(stops_, 1);
  EXPECT_FALSE(goNg_.busy());
  ASSERT_TRUE(waitFor([&] { return rig_.requests().back() == code::RunMode; }));
  EXPECT_FALSE(rig_.load().settings().inputOn);
  EXPECT_EQ(settings(), (std::vector<int>{code::InputState, code::SetCcCurrent, code::InputState, code::SetCvVoltage,
                                          code::InputState}));
  EXPECT_FALSE(outcome_.has_value());
  EXPECT_TRUE(records_.isValid() && QDir(records_.path()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(locks_, (std::vector<bool>{true, false}));
}

// The records of the runs of "GoNG<n>".
QVector<GoNgRecord> Recorded(const QTemporaryDir& folder, int n) {
  QVector<GoNgRecord> records;
  QString error;
  EXPECT_TRUE(SearchGoNgRecords(folder.path(), QStringLiteral("GoNG%1").arg(n), {}, records, error)) << error.toStdString();
  return records;
}

// A link that goes down ends the run where it stands as a link error, recorded as such: it says
// nothing of the unit.
TEST_F(GoNgRunnerTest, LinkLostEndsTheRunAsALinkErrorAndRecordsIt) {
  goNg_.setSteps(ThreeSteps(60.0));
  ASSERT_TRUE(goNg_.Run());
  ASSERT_TRUE(waitFor([&] { return judgements_ > 0; }));
  rig_.loads().setAnswering(1, false);
  ASSERT_TRUE(waitFor([&] { return outcome_.has_value(); }));
  EXPECT_TRUE(outcome_->linkError);
  EXPECT_FALSE(outcome_->passed);
  EXPECT_EQ(outcome_->lastStep, 0);
  EXPECT_TRUE(outcome_->recorded);
  EXPECT_FALSE(rig_.engine().lockout().locked());
  const QVector<GoNgRecord> records = Recorded(records_, 0);
  ASSERT_EQ(records.size(), 3);
  for (const GoNgRecord& record : records) EXPECT_TRUE(record.linkError);
  EXPECT_TRUE(records[0].judged);
  EXPECT_FALSE(records[1].judged);
}

TEST_F(GoNgRunnerTest, WhileARunHoldsTheLockOutItsTableStaysAsItRuns) {
  // Another procedure holds the lock-out: neither Run nor Step starts.
  goNg_.setSteps(ThreeSteps(0.4));
  RunLockout& lockout = rig_.engine().lockout();
  ASSERT_TRUE(lockout.take(RunProcedure::Sweep));
  EXPECT_FALSE(goNg_.Run());
  EXPECT_FALSE(goNg_.Step());
  EXPECT_EQ(goNg_.refusal(), QStringLiteral("A sweep is running: this can be changed once it has ended."));
  lockout.release(RunProcedure::Sweep);
  locks_.clear();

  ASSERT_TRUE(goNg_.Run());
  EXPECT_FALSE(lockout.take(RunProcedure::BatteryTest));
  ASSERT_TRUE(waitFor([&] { return goNg_.currentStep() == 1; }));
  // A new table (a one-step file), new values of the same steps, fewer steps, a step: all refused,
  // with the run's reason.
  const QVector<GoNgStep> oneStep = {GoNgStep{2, 2.0, false, 2, 2.1, 1.9, 0.4}};
  QVector<GoNgStep> edited = ThreeSteps(0.4);
  edited[1].LowerLimit = 0;  // would let the failing step pass
  QVector<GoNgStep> fewer = ThreeSteps(0.4);
  fewer.removeLast();
  for (const QVector<GoNgStep>& change : {oneStep, edited, fewer}) {
    EXPECT_FALSE(goNg_.setSteps(change));
    EXPECT_FALSE(goNg_.setStepValues(change));
  }
  EXPECT_FALSE(goNg_.Step());
  EXPECT_EQ(goNg_.refusal(), QStringLiteral("A GO/NG run is running: this can be changed once it has ended."));
  EXPECT_EQ(goNg_.steps(), ThreeSteps(0.4));

  // The run ends as an untouched one does.
  ASSERT_TRUE(waitFor([&] { return outcome_.has_value(); }));
  ASSERT_EQ(goNg_.results().size(), 3);
  EXPECT_EQ(goNg_.results()[0].passed, std::optional<bool>(true));
  EXPECT_EQ(goNg_.results()[1].passed, std::optional<bool>(false));
  EXPECT_EQ(goNg_.results()[2].passed, std::optional<bool>(true));
  EXPECT_FALSE(outcome_->passed);
  QVector<GoNgRecord> recorded;
  QString error;
  ASSERT_TRUE(SearchGoNgRecords(records_.path(), outcome_->recorderName, {}, recorded, error));
  ASSERT_EQ(recorded.size(), 3);
  EXPECT_EQ(recorded[1].pass, QStringLiteral("No Pass"));
  EXPECT_EQ(locks_, (std::vector<bool>{true, false}));
  // Once it has ended the table changes again.
  EXPECT_TRUE(goNg_.setSteps(oneStep));
}

// Lost replies cost a resend each, not the run: every step's first request loses its reply, and
// the run of steps far shorter than the 3 s timers still passes, every step judged.
TEST_F(GoNgRunnerTest, LostRepliesAreSentAgainAndTheRunIsJudged) {
  QVector<GoNgStep> steps = ThreeSteps(0.5);
  steps[1].LowerLimit = 0;
  goNg_.setSteps(steps);
  GoNgController::Hooks hooks;
  hooks.runEnded = [this](const GoNgRunOutcome& outcome) { outcome_ = outcome; };
  hooks.stepStarted = [this](int) { rig_.loads().loseReplies(1, 1); };
  goNg_.setHooks(hooks);
  ASSERT_TRUE(goNg_.Run());
  ASSERT_TRUE(waitFor([&] { return outcome_.has_value(); }));
  EXPECT_FALSE(outcome_->linkError);
  EXPECT_TRUE(outcome_->passed);
  for (const GoNgStepResult& result : goNg_.results()) EXPECT_TRUE(result.passed.value_or(false));
  for (const GoNgRecord& record : Recorded(records_, 0)) EXPECT_FALSE(record.linkError);
}

// A step whose setting the load keeps asking to send again (busy) is never judged although the
// load answers: once its delay is over it waits a bounded time, and the run ends as a link error.
TEST_F(GoNgRunnerTest, AStepNeverJudgedEndsTheRunAsALinkErrorAfterABoundedWait) {
  goNg_.setSteps(ThreeSteps(0.2));
  rig_.loads().answerWithStatus(1, code::SetCcCurrent, 0x90, 100000);
  ASSERT_TRUE(goNg_.Run());
  ASSERT_TRUE(waitFor([&] { return outcome_.has_value(); }, 2 * GoNgController::kJudgeWaitMs + 5000));
  EXPECT_TRUE(outcome_->linkError);
  EXPECT_EQ(outcome_->lastStep, 0);
  EXPECT_TRUE(rig_.poll().linkUp());
  EXPECT_FALSE(goNg_.results()[0].passed.has_value());
  ASSERT_TRUE(waitFor([&] { return !rig_.load().settings().inputOn; }));  // left safe
}

}  // namespace
}  // namespace veldar
