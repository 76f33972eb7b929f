/*
 * Runs the scan sweep: a hand step and each timed tick rebuild the point list from the current
 * mode's settings and send the point at position_ as a mode-and-setpoint batch. A timed run takes
 * the run lock-out and marks the poll engine's sequence running. finish gives both back only when
 * a run was timed, so hand steps leave them alone. The position wraps to 0 after the last point,
 * which also ends a timed run.
 */
#include "app/sequencers/sweep_runner.h"

#include "app/core/poll_engine.h"
#include "app/sequencers/sequencer_batches.h"

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {
constexpr double kLeastRunDelay = 2;       // seconds
constexpr double kLongestDelay = 66535;    // the TimeDelay field's maximum, seconds
}  // namespace

SweepRunner::SweepRunner(PollEngine& poll, TParamBlock& block, const SequencerHooks& hooks)
    : poll_(poll), block_(block), hooks_(hooks) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    if (timed_ && !paused_) sendPoint();
  });
}

void SweepRunner::Step() {
  // A hand step would put another setpoint under whatever runs.
  if (hooks_.refusedWhileRunning(poll_.lockout().refusal())) return;
  sendPoint();
}

bool SweepRunner::Run() {
  if (!hooks_.mayStart(poll_.lockout().refusal())) return false;
  const int mode = poll_.modeIndex();
  if (const QString problem = settingsProblem(mode); !problem.isEmpty()) {
    hooks_.refuseValue(problem);
    return false;
  }
  // The comparison is negated so that a delay that is not a number is raised to 2 s as well. A
  // delay of 0.5 s is stored as 2 s.
  if (!(block_.modeField(mode, ModeField::SweepDelay) >= kLeastRunDelay))
    block_.setModeField(mode, ModeField::SweepDelay, kLeastRunDelay);
  // The lock-out is taken before the first point goes out, because sendPoint may finish at once.
  // With start equal to stop there is one point, and the run ends right after it.
  poll_.lockout().take(RunProcedure::Sweep);
  timed_ = true;
  paused_ = false;
  position_ = 0;
  poll_.setSequenceRunning(true);
  startTimer();
  sendPoint();
  return true;
}

QString SweepRunner::settingsProblem(int mode) const {
  for (ModeField field : {ModeField::SweepStart, ModeField::SweepStop}) {
    if (QString problem = poll_.checkSetpoint(mode, block_.modeField(mode, field)); !problem.isEmpty()) return problem;
  }
  const double step = block_.modeField(mode, ModeField::SweepStep);
  if (!(step > 0) || !std::isfinite(step))
    return QStringLiteral("the sweep step %1 must be a number above 0").arg(step);
  return {};
}

void SweepRunner::startTimer() {
  // The delay is held between 2 s and the field's maximum. For example, a delay of 2.5 s gives a
  // 2500 ms interval.
  const double delay = std::min(block_.modeField(poll_.modeIndex(), ModeField::SweepDelay), kLongestDelay);
  timer_.start(static_cast<int>(std::lround(std::max(delay, kLeastRunDelay) * 1000)));
}

void SweepRunner::Pause() {
  if (!timed_) return;
  if (!paused_) {
    paused_ = true;
    timer_.stop();
    SequencerHooks::notify(hooks_.sweepChanged);
    return;
  }
  paused_ = false;
  startTimer();
  sendPoint();
}

void SweepRunner::Stop() {
  position_ = 0;
  finish();
  SequencerHooks::notify(hooks_.sweepChanged);
}

void SweepRunner::finish() {
  timer_.stop();
  const bool wasTimed = timed_;
  timed_ = false;
  paused_ = false;
  if (wasTimed) {
    poll_.setSequenceRunning(false);
    poll_.lockout().release(RunProcedure::Sweep);
  }
}

void SweepRunner::sendPoint() {
  const int mode = poll_.modeIndex();
  // The list is rebuilt before every point, so settings edited during a run apply from the next
  // point on.
  scan_ = BuildScanPoints(block_.modeField(mode, ModeField::SweepStart), block_.modeField(mode, ModeField::SweepStop),
                          block_.modeField(mode, ModeField::SweepStep));
  completed_ = false;
  // No points (a zero step written into the store), or a list that became shorter than the
  // position: nothing is sent and the sweep ends.
  if (position_ >= scan_.Count) {
    position_ = 0;
    completed_ = true;
    finish();
    SequencerHooks::notify(hooks_.sweepChanged);
    return;
  }
  const double point = scan_.Points[position_];
  // A point the load cannot take ends the sweep: nothing is sent, and no older point stands in.
  if (const QString problem = poll_.checkSetpoint(mode, point); !problem.isEmpty()) {
    position_ = 0;
    finish();
    hooks_.refuseValue(problem);
    SequencerHooks::notify(hooks_.sweepChanged);
    return;
  }
  lastValue_ = point;
  poll_.Install(ModeAndSetpointBatch(mode, lastValue_));
  if (hooks_.setpointSent) hooks_.setpointSent(lastValue_);
  current_ = position_ + 1;
  ++position_;
  // With three points, positions 0, 1 and 2 go out, and after the third position_ returns to 0 and
  // completed_ is set. finish then ends a timed run, and for a hand step it releases nothing.
  if (position_ >= scan_.Count) {
    position_ = 0;
    completed_ = true;
    finish();
  }
  SequencerHooks::notify(hooks_.sweepChanged);
}

}  // namespace veldar
