/*
 * Drives a GO/NG table through the poll engine one step at a time. Each step installs a batch,
 * sets the panel and starts a delay timer. Evaluate, fed each reading, records a result once the
 * step's setting has been accepted. The step ends at the first unpaused reading after the delay
 * or, if none comes, when the judge wait expires. Run and Step take the lock-out and mark the
 * sequence running, and every ending passes through leaveRunning, which undoes both.
 */
#include "app/gong/gong_controller.h"

#include "app/gong/gong_store.h"

#include "app/core/poll_engine.h"
#include "app/gong/gong_step_rules.h"

#include <QDateTime>

#include <cmath>

namespace veldar {

GoNgController::GoNgController(PollEngine& poll) : poll_(poll) {
  stepTimer_.setSingleShot(true);
  QObject::connect(&stepTimer_, &QTimer::timeout, [this] { delayOver(); });
  judgeWait_.setSingleShot(true);
  judgeWait_.setInterval(kJudgeWaitMs);
  QObject::connect(&judgeWait_, &QTimer::timeout, [this] { judgeWaitOver(); });
}

bool GoNgController::setSteps(QVector<GoNgStep> steps) {
  if (busy()) return false;
  steps_ = std::move(steps);
  ClearResults();
  ResetStepPosition();
  return true;
}

bool GoNgController::setStepValues(QVector<GoNgStep> steps) {
  // A table of another size counts as a new one and goes through setSteps, which clears the
  // results and the position; the same size keeps both, so only the values change.
  if (steps.size() != steps_.size()) return setSteps(std::move(steps));
  if (busy()) return false;
  steps_ = std::move(steps);
  return true;
}

QString GoNgController::refusal() const { return poll_.lockout().refusal(); }

void GoNgController::ClearResults() { results_ = QVector<GoNgStepResult>(steps_.size()); }

bool GoNgController::allPassed() const {
  for (const GoNgStepResult& result : results_)
    if (!result.passed.value_or(false)) return false;
  // An unjudged step (passed unset) fails the run, and a run with no results never passes.
  return !results_.isEmpty();
}

bool GoNgController::enter(RunProcedure procedure) {
  if (busy() || !poll_.lockout().take(procedure)) return false;
  poll_.setSequenceRunning(true);
  return true;
}

bool GoNgController::Run() {
  if (steps_.isEmpty() || !enter(RunProcedure::GoNgRun)) return false;
  ClearResults();
  running_ = true;
  paused_ = false;
  startStep(0, BatchKind::First);
  return true;
}

bool GoNgController::Step() {
  if (steps_.isEmpty() || !enter(RunProcedure::GoNgStep)) return false;
  // Step resumes from the saved position and wraps to step 0 past the end; results are kept unless
  // the table's size changed.
  if (position_ >= steps_.size()) position_ = 0;
  if (results_.size() != steps_.size()) ClearResults();
  stepping_ = true;
  startStep(position_, BatchKind::First);
  return true;
}

void GoNgController::startStep(int step, BatchKind kind) {
  const GoNgStep& values = steps_[step];
  current_ = step;
  // The new generation turns the acceptance callback of any earlier step's batch into a no-op, so
  // a late acceptance cannot mark this step accepted.
  ++generation_;
  accepted_ = judged_ = delayOver_ = false;
  judgeWait_.stop();
  const int generation = generation_;
  auto onAccepted = [this, generation] { settingAccepted(generation); };
  if (kind == BatchKind::Next) {
    poll_.Install(GoNgNextStepBatch(values, onAccepted));
  } else {
    poll_.Install(GoNgFirstStepBatch(values, onAccepted));
  }
  // Continue leaves step 0 to the next poll tick; a started step goes out at once.
  if (kind != BatchKind::Continue) poll_.SendFirstStepNow();
  poll_.panel().setMode(GoNgLoadMode(values));
  poll_.panel().setShorted(values.Short);
  // A delay too short for a timer still lasts until the step is judged.
  stepTimer_.start(int(std::lround(std::max(0.0, values.Delay) * 1000.0)));
  if (hooks_.stepStarted) hooks_.stepStarted(step);
}

void GoNgController::settingAccepted(int generation) {
  if (generation == generation_) accepted_ = true;
}

void GoNgController::Evaluate(const Reading& latest) {
  if (!busy() || current_ < 0) return;
  if (accepted_) {
    const GoNgStep& step = steps_[current_];
    const double actual = GoNgReadValue(step, latest);
    results_[current_] = {actual, WithinGoNgLimits(step, actual)};
    judged_ = true;
    if (hooks_.stepJudged) hooks_.stepJudged(current_);
  }
  // A whole cycle after the delay without the setting accepted: the step stays unjudged.
  if (delayOver_ && !paused_) stepOver();
}

void GoNgController::delayOver() {
  delayOver_ = true;
  // A step already judged moves on now unless paused. An unjudged one gets the judge wait, and the
  // next unpaused Evaluate ends it first if a reading comes.
  if (judged_ && !paused_) {
    stepOver();
    return;
  }
  if (!judged_) judgeWait_.start();
}

void GoNgController::judgeWaitOver() {
  if (paused_ || judged_) return;
  // Reached only when no unpaused reading came during the wait, since Evaluate would have ended
  // the step; a run then stops the load and ends as a link error, while a single step just ends.
  if (running_) {
    poll_.Install(GoNgStopBatch());
    endRun(true);
  } else if (stepping_) {
    endStep();
  }
}

void GoNgController::stepOver() {
  if (stepping_) {
    endStep();
  } else if (current_ + 1 >= steps_.size()) {
    endRun(false);
  } else {
    startStep(current_ + 1, BatchKind::Next);
  }
}

void GoNgController::PauseOrContinue() {
  if (!running_) return;
  stepTimer_.stop();
  judgeWait_.stop();
  if (!paused_) {
    paused_ = true;
    return;
  }
  paused_ = false;
  // Continue moves to the step after the paused one rather than repeating it, and stops when there
  // is none.
  if (current_ + 1 >= steps_.size()) {
    Stop();
    return;
  }
  startStep(current_ + 1, BatchKind::Continue);
}

void GoNgController::Stop() {
  if (!busy()) return;
  poll_.Install(GoNgStopBatch());
  poll_.panel().setShorted(false);
  leaveRunning();
  if (hooks_.stopped) hooks_.stopped();
}

void GoNgController::leaveRunning() {
  stepTimer_.stop();
  // Read before running_ is cleared, so the release names the procedure that took the lock-out.
  const RunProcedure procedure = running_ ? RunProcedure::GoNgRun : RunProcedure::GoNgStep;
  judgeWait_.stop();
  running_ = stepping_ = paused_ = false;
  current_ = -1;
  // The new generation also voids acceptances that arrive after the stop.
  ++generation_;
  poll_.setSequenceRunning(false);
  poll_.lockout().release(procedure);
}

void GoNgController::endRun(bool linkError) {
  GoNgRunOutcome outcome;
  // Taken before leaveRunning resets current_ to -1.
  outcome.lastStep = current_;
  leaveRunning();
  position_ = 0;
  outcome.passed = !linkError && allPassed();
  outcome.linkError = linkError;
  outcome.recorderName = naming_.recorderName();
  const QVector<GoNgRecord> records =
      GoNgRunRecords(steps_, results_, QDateTime::currentDateTime(), trace_, linkError);
  if (!records_)
    outcome.recordError = QStringLiteral("No records store is set.");
  else
    outcome.recorded = records_->appendRun(outcome.recorderName, records, outcome.recordError);
  // Only a stored run advances the automatic counter; a failed write leaves it unchanged.
  if (outcome.recorded && naming_.automatic) ++naming_.counter;
  if (hooks_.runEnded) hooks_.runEnded(outcome);
}

void GoNgController::endStep() {
  position_ = current_ + 1 >= steps_.size() ? 0 : current_ + 1;
  leaveRunning();
  if (hooks_.stepEnded) hooks_.stepEnded();
}

void GoNgController::LinkDown() {
  if (running_) {
    // The load is left safe as soon as the link comes back.
    poll_.Install(GoNgStopBatch());
    endRun(true);
  } else if (stepping_) {
    endStep();
  }
}

void GoNgController::ResetStepPosition() {
  // Ignored while busy, so a reload cannot move the position under a step that is running.
  if (!busy()) position_ = 0;
}

}  // namespace veldar
