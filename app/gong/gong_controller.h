// The GO/NG controller: the table of pass/fail steps, the runner that sends each step through the
// poll engine and judges the readings against its limits, and the records of finished runs. The
// main window's GO/NG page binds to it; loadctl runs GO/NG tables through it without a window.
//
// A step lasts its delay and at least until it has been judged: it is judged on a readings answer
// that came after the load accepted the step's own setting, so a step shorter than a poll cycle is
// judged all the same. A step whose setting the load refuses is left unjudged once its delay is
// over and a full cycle went by without acceptance. A run passes only when every step was judged
// and passed.
//
// A run that cannot be judged for want of answers (the link went down, or a step still unjudged
// kJudgeWaitMs after its delay) ends as a link error: recorded as such, it says nothing of the
// unit, which is to be tested again.
#pragma once

#include "app/core/mode_rules.h"
#include "app/core/run_lockout.h"
#include "app/gong/gong_records.h"
#include "app/gong/gong_step.h"

#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

namespace veldar {

class GoNgStore;
class PollEngine;

// How a run ended.
struct GoNgRunOutcome {
  bool passed = false;     // every step judged and passed
  bool linkError = false;  // not judged for want of answers from the load: retest the unit
  int lastStep = -1;       // 0-based step in progress when the run ended
  bool recorded = false;
  QString recorderName;
  QString recordError;  // why the run could not be recorded
};

class GoNgController {
 public:
  // What the window or loadctl shows of a run.
  struct Hooks {
    std::function<void(int step)> stepStarted;  // 0-based
    std::function<void(int step)> stepJudged;
    std::function<void(const GoNgRunOutcome&)> runEnded;
    std::function<void()> stepEnded;  // a single Step is over
    std::function<void()> stopped;    // Stop, or Continue after the last step
  };

  // How long a step whose delay is over waits for its judgement before the run ends as a link error.
  static constexpr int kJudgeWaitMs = 5000;

  explicit GoNgController(PollEngine& poll);

  const QVector<GoNgStep>& steps() const { return steps_; }
  // A new table; its results are cleared and the step position goes back to the first step.
  // While a run or step is in progress the table stays as it is: false, with refusal() saying why.
  bool setSteps(QVector<GoNgStep> steps);
  // New values for the same number of steps (an edit in the table): the results and the step
  // position stay. Another number of steps is a new table. Refused as setSteps is.
  bool setStepValues(QVector<GoNgStep> steps);
  // The procedure holding the run lock-out, as the refusal of a run or step (and, while it is this
  // controller's own, of a new table); empty when none holds it.
  QString refusal() const;
  const QVector<GoNgStepResult>& results() const { return results_; }
  void ClearResults();
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // Where finished runs are recorded, and what they carry besides the steps.
  void setRecordsStore(GoNgStore* store) { records_ = store; }
  GoNgNaming& naming() { return naming_; }
  const GoNgNaming& naming() const { return naming_; }
  void setTraceability(const GoNgTraceability& trace) { trace_ = trace; }
  const GoNgTraceability& traceability() const { return trace_; }

  // Runs all steps from the first; false (nothing sent) when the table is empty or any procedure
  // holds the run lock-out.
  bool Run();
  // Runs the step at the step position alone; false when the table is empty or the lock-out is held.
  bool Step();
  // Pause, or Continue with the next step; Continue after the last step has started stops.
  void PauseOrContinue();
  // Ends a run without recording it: input off, short open.
  void Stop();

  // At the end of every poll cycle while the GO/NG status panel shows, with the last readings.
  void Evaluate(const Reading& latest);
  // The link went down: a run ends where it stands, recorded as a link error; a step ends.
  void LinkDown();
  // A mode change starts the table again from its first step.
  void ResetStepPosition();

  bool running() const { return running_; }
  bool stepping() const { return stepping_; }
  bool busy() const { return running_ || stepping_; }
  bool paused() const { return paused_; }
  int stepPosition() const { return position_; }  // 0-based next step of Step
  int currentStep() const { return current_; }    // 0-based step in progress, -1 when idle
  // Every judged step of the run so far passed, and none is left unjudged.
  bool allPassed() const;

 private:
  enum class BatchKind { First, Next, Continue };
  // Takes the lock-out for `procedure` and sets the sequence-running flag; false when held.
  bool enter(RunProcedure procedure);
  void startStep(int step, BatchKind kind);
  void settingAccepted(int generation);
  void delayOver();
  void stepOver();
  void judgeWaitOver();
  void endRun(bool linkError);
  void endStep();
  void leaveRunning();

  PollEngine& poll_;
  QVector<GoNgStep> steps_;
  QVector<GoNgStepResult> results_;
  Hooks hooks_;
  GoNgStore* records_ = nullptr;
  GoNgNaming naming_;
  GoNgTraceability trace_;
  QTimer stepTimer_;
  QTimer judgeWait_;  // from the end of the delay of a step not yet judged

  bool running_ = false;
  bool stepping_ = false;
  bool paused_ = false;
  int position_ = 0;
  int current_ = -1;
  int generation_ = 0;  // of the installed step batch; acceptances of older batches are ignored
  bool accepted_ = false;
  bool judged_ = false;
  bool delayOver_ = false;
};

}  // namespace veldar
