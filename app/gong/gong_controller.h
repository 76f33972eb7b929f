// The GO/NG controller: the table of pass/fail steps, the runner that sends each step through the
// poll engine and judges the readings against its limits, and the records of finished runs. The
// main window's GO/NG page binds to it; loadctl runs GO/NG tables through it without a window.
#pragma once

namespace veldar {

class PollEngine;

class GoNgController {
 public:
  explicit GoNgController(PollEngine& poll) : poll_(poll) {}

  // At the end of every poll cycle while the GO/NG status panel shows: judges the last readings
  // against the current step.
  void Evaluate();
  // A mode change starts the table again from its first step.
  void ResetStepPosition();

 private:
  PollEngine& poll_;  // where the steps' batches go and the readings come from
};

}  // namespace veldar
