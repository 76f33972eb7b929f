// The battery discharge test's controller: the constant-current discharge through the current
// list, the capacity integrated from the readings, the end conditions and the sampled records. The
// battery window binds to it; loadctl runs battery tests through it without a window.
#pragma once

#include "app/core/mode_rules.h"

namespace veldar {

class PollEngine;

class BatteryController {
 public:
  explicit BatteryController(PollEngine& poll) : poll_(poll) {}

  // The battery button, once the load is under PC control: the test is made ready for its window
  // (its first curve cleared, Start released).
  void Open();
  // Whether a discharge runs.
  bool running() const;
  // Every readings answer while a discharge runs: the capacity and end conditions move on.
  void ReadingStep(const Reading& reading);

 private:
  PollEngine& poll_;  // where the discharge batches go
};

}  // namespace veldar
