/*
 * Runs the current mode's list program. Step sends one step by hand. Run starts timed passes:
 * startPass, sendAndHold and tick send the steps, then endOfPass either begins the next pass or
 * calls Stop. position_ is the index of the next step to send and current_ the 1-based number of
 * the step last sent; running_ and paused_ decide whether a timer tick acts. A run holds the
 * ListProgram lock-out and marks the sequence running, and Stop releases both only when a run was
 * active.
 */
#include "app/sequencers/list_runner.h"

#include "app/core/poll_engine.h"
#include "app/sequencers/sequencer_batches.h"
#include "app/sequencers/sweep_runner.h"

#include <algorithm>

namespace veldar {

ListRunner::ListRunner(PollEngine& poll, ListPrograms& lists, const SequencerHooks& hooks, SweepRunner& sweep)
    : poll_(poll), lists_(lists), hooks_(hooks), sweep_(sweep) {
  // Each step rearms the single-shot timer with its own time. The precise timer type keeps
  // millisecond accuracy for short steps.
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  // With the timer as context object, the connection goes away with the timer.
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
}

void ListRunner::setRunTimes(RunTimesChoice choice, int passes) {
  runTimes_ = choice;
  // Clamped whatever the choice: 1 becomes 2 and 20000 becomes 10000.
  customPasses_ = std::clamp(passes, 2, kMostPasses);
}

// Looked up at each call, so a mode change switches to that mode's list.
const ListProgram& ListRunner::list() const { return lists_[static_cast<std::size_t>(poll_.modeIndex())]; }

int ListRunner::stepCount() const { return static_cast<int>(list().size()); }

int ListRunner::FirstUnrunnableStep() const {
  const ListProgram& steps = list();
  for (int i = 0; i < steps.size(); ++i)
    if (!(steps[i].Value > 0) || !StepMilliseconds(steps[i].Time, unit_)) return i;
  return -1;
}

QString ListRunner::stepProblem(int index) const {
  const QString problem = poll_.checkSetpoint(poll_.modeIndex(), list()[index].Value);
  // An error at index 1 reads "step 2: " followed by the check's message.
  return problem.isEmpty() ? problem : QStringLiteral("step %1: %2").arg(index + 1).arg(problem);
}

QString ListRunner::FirstValueProblem() const {
  for (int i = 0; i < stepCount(); ++i)
    if (QString problem = stepProblem(i); !problem.isEmpty()) return problem;
  return {};
}

void ListRunner::send(bool firstStep, int index) {
  const int mode = poll_.modeIndex();
  lastValue_ = list()[index].Value;
  // The first step selects the mode as well as the setpoint; later steps only change the value.
  // Either way the batch is sent at once.
  poll_.Install(firstStep ? ModeAndSetpointBatch(mode, lastValue_) : ListNextStepBatch(mode, lastValue_));
  poll_.SendFirstStepNow();
  if (hooks_.setpointSent) hooks_.setpointSent(lastValue_);
}

void ListRunner::Step() {
  poll_.clearIdentificationTrigger();
  if (list().isEmpty()) return;
  // A hand step would put another setpoint under whatever runs.
  if (hooks_.refusedWhileRunning(poll_.lockout().refusal())) return;
  // The position can be past the end after the list shrank or the mode changed; it restarts at the
  // first step.
  if (position_ >= stepCount()) position_ = 0;
  if (const QString problem = stepProblem(position_); !problem.isEmpty()) {
    hooks_.refuseValue(problem);
    return;
  }
  send(true, position_);
  // With three steps and position 2, step 3 is sent, current_ becomes 3 and position_ wraps to 0.
  current_ = position_ + 1;
  if (++position_ >= stepCount()) position_ = 0;
  SequencerHooks::notify(hooks_.listChanged);
}

bool ListRunner::Run() {
  if (!hooks_.mayStart(poll_.lockout().refusal())) return false;
  passes_ = 0;
  if (!startPass()) return false;
  // The lock-out is taken only after the first pass started, so a refused start leaves nothing
  // held.
  poll_.lockout().take(RunProcedure::ListProgram);
  poll_.setSequenceRunning(true);
  SequencerHooks::notify(hooks_.listChanged);
  return true;
}

bool ListRunner::startPass() {
  if (list().isEmpty()) return false;
  if (FirstUnrunnableStep() >= 0) {
    hooks_.refuse(kListStepRefusedText);
    return false;
  }
  if (const QString problem = FirstValueProblem(); !problem.isEmpty()) {
    hooks_.refuseValue(problem);
    return false;
  }
  // Once leaves passes_ at 0. With Custom and 3 passes, passes_ goes 1, 2, 3, and at 3 endOfPass
  // stops the run.
  if (runTimes_ != RunTimesChoice::Once) ++passes_;
  sweep_.ResetPosition();
  running_ = true;
  paused_ = false;
  // Each pass rechecks every step above, then starts from the first step.
  position_ = 0;
  sendAndHold(true);
  return true;
}

void ListRunner::sendAndHold(bool firstStep) {
  const int index = position_;
  send(firstStep, index);
  current_ = ++position_;
  // Checked at the start of the pass; the list cannot change while the run locks the editor.
  timer_.start(StepMilliseconds(list()[index].Time, unit_).value_or(1));
}

void ListRunner::tick() {
  if (!running_ || paused_) return;
  // position_ reaches stepCount only after the last step is sent, so the pass ends once that
  // step's time has run out.
  if (position_ < stepCount()) {
    sendAndHold(false);
    SequencerHooks::notify(hooks_.listChanged);
    return;
  }
  endOfPass();
}

void ListRunner::endOfPass() {
  timer_.stop();
  const bool again = runTimes_ == RunTimesChoice::Repeat || (runTimes_ == RunTimesChoice::Custom && passes_ < customPasses_);
  // Repeat always starts another pass, Custom does so while passes_ < customPasses_, and Once
  // never does. A later pass refused by startPass stops the run.
  if (!again || !startPass()) {
    Stop();
    return;
  }
  SequencerHooks::notify(hooks_.listChanged);
}

void ListRunner::Pause() {
  if (!running_) return;
  if (!paused_) {
    // Stopping the timer drops the rest of the current step's time. Resuming sends the next step
    // at once with its full time, or ends the pass when the last step had already been sent.
    paused_ = true;
    timer_.stop();
  } else if (position_ >= stepCount()) {
    paused_ = false;
    endOfPass();
    return;
  } else {
    paused_ = false;
    sendAndHold(false);
  }
  SequencerHooks::notify(hooks_.listChanged);
}

void ListRunner::Stop() {
  timer_.stop();
  const bool wasRunning = running_;
  running_ = false;
  paused_ = false;
  passes_ = 0;
  position_ = 0;
  // Stop is also called when nothing runs (from endOfPass or by hand). It then resets the position
  // and notifies, but releases nothing.
  if (wasRunning) {
    poll_.setSequenceRunning(false);
    poll_.lockout().release(RunProcedure::ListProgram);
  }
  SequencerHooks::notify(hooks_.listChanged);
}

}  // namespace veldar
