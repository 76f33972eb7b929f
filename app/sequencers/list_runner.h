// The list program of the current mode: hand steps, and timed runs of one, a repeating or a given
// number of passes. The first step of a pass selects the mode and sets the value; every further
// step only sets the value. Each step is held for its own time by a single-shot timer, so a run of
// hour-long steps never waits inside a handler.
#pragma once

#include "app/sequencers/param_block.h"
#include "app/sequencers/sequencer_hooks.h"
#include "app/sequencers/step_time.h"

#include <QTimer>

namespace veldar {

class PollEngine;
class SweepRunner;

enum class RunTimesChoice { Once = 0, Repeat = 1, Custom = 2 };

class ListRunner {
 public:
  static constexpr int kMostPasses = 10000;

  // A run puts `sweep` back to its first point.
  ListRunner(PollEngine& poll, ListPrograms& lists, const SequencerHooks& hooks, SweepRunner& sweep);

  void setTimeUnit(TimeUnit unit) { unit_ = unit; }
  TimeUnit timeUnit() const { return unit_; }
  // Custom runs `passes` passes (2..10000).
  void setRunTimes(RunTimesChoice choice, int passes = 2);
  RunTimesChoice runTimes() const { return runTimes_; }

  // Hand step: the step at the position as a first step; wraps after the last. Refused while a
  // procedure holds the run lock-out.
  void Step();
  // Starts a run; false when refused (the run lock-out held, panel control, a step that cannot
  // run) or the list is empty.
  bool Run();
  void Pause();
  void Stop();

  // The next hand step is the first (a page tab clicked, the mode changed); not during a run.
  void ResetPosition() {
    if (!running_) position_ = 0;
  }

  // The first step whose value is not above 0 or whose time cannot be timed, or -1.
  int FirstUnrunnableStep() const;
  // The setpoint check's message for the first step whose value the load cannot take ("step 2:
  // ..."), or empty.
  QString FirstValueProblem() const;

  bool running() const { return running_; }
  bool paused() const { return paused_; }
  int position() const { return position_; }
  int currentStep() const { return current_; }  // 1-based number of the step last sent
  int passCounter() const { return passes_; }
  int stepCount() const;
  double lastValue() const { return lastValue_; }

 private:
  const ListProgram& list() const;
  QString stepProblem(int index) const;
  bool startPass();
  // Sends the step at the position (as a first step or a next step) and holds it for its time.
  void sendAndHold(bool firstStep);
  void send(bool firstStep, int index);
  void tick();
  void endOfPass();

  PollEngine& poll_;
  ListPrograms& lists_;
  const SequencerHooks& hooks_;
  SweepRunner& sweep_;
  QTimer timer_;  // ProgramRunTimer
  TimeUnit unit_ = TimeUnit::Second;
  RunTimesChoice runTimes_ = RunTimesChoice::Once;
  int customPasses_ = 2;
  int position_ = 0;
  int current_ = 0;
  int passes_ = 0;
  double lastValue_ = 0;
  bool running_ = false;
  bool paused_ = false;
};

}  // namespace veldar
