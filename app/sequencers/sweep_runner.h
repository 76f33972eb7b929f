// The scan sweep: one point per "Step" click, or a timed run of one point per delay. Each point
// goes out as the mode-and-setpoint batch; the point list is rebuilt from the current mode's sweep
// settings before every point.
//
// The run is paced by a precise periodic timer on the user-interface thread; a tick that comes
// late is not made up for later, and none arrives after Stop or Pause.
#pragma once

#include "app/sequencers/param_block.h"
#include "app/sequencers/scan_points.h"
#include "app/sequencers/sequencer_hooks.h"

#include <QTimer>

namespace veldar {

class PollEngine;

class SweepRunner {
 public:
  SweepRunner(PollEngine& poll, TParamBlock& block, const SequencerHooks& hooks);

  // Hand step: the point at the position; wraps to the first point after the last. Refused while
  // a procedure holds the run lock-out.
  void Step();
  // Starts a timed run from the first point; false when refused (not under PC control, or a
  // procedure holds the run lock-out).
  bool Run();
  // Pause, or resume with the next point at once.
  void Pause();
  // Ends a run; the load keeps the last point's setpoint.
  void Stop();

  // The next hand step starts at the first point again (a list run or a GO/NG step does this).
  void ResetPosition() {
    if (!timed_) position_ = 0;
  }

  int position() const { return position_; }
  int count() const { return scan_.Count; }
  int currentStep() const { return current_; }  // 1-based number of the point last sent
  double lastValue() const { return lastValue_; }
  bool timed() const { return timed_; }
  bool paused() const { return paused_; }
  // The last point of the list went out with the last step (the sweep is complete).
  bool completed() const { return completed_; }

 private:
  // What keeps the mode's sweep settings from running (start or stop outside the setpoint check,
  // a step that is not above 0); empty when they can run.
  QString settingsProblem(int mode) const;
  void sendPoint();
  void startTimer();
  void finish();

  PollEngine& poll_;
  TParamBlock& block_;
  const SequencerHooks& hooks_;
  QTimer timer_;
  TScanVoltage scan_;
  int position_ = 0;
  int current_ = 0;
  double lastValue_ = 0;
  bool timed_ = false;
  bool paused_ = false;
  bool completed_ = false;
};

}  // namespace veldar
