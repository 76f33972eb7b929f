// The sequencers' controller: the per-mode parameter store and its refresh, the scan sweep, the
// transient operation with its hot keys and the list program. Each installs its batches through
// the poll engine; the main window's QuickSet and Program pages bind to it, and loadctl runs sweeps
// and list programs through it without a window.
#pragma once

namespace veldar {

class PollEngine;

class SequencerController {
 public:
  explicit SequencerController(PollEngine& poll) : poll_(poll) {}

  // The per-mode refresh: the sweep, hot-key, transient and list fields follow `mode`.
  void RefreshModeView(int mode);
  // Whether a sweep runs; its progress stays shown at the end of a poll cycle while it does.
  bool sweepRunning() const;
  // Whether transient operation is active (its last key is down).
  bool transientActive() const;

 private:
  PollEngine& poll_;  // where the sweep, transient and list batches go
};

}  // namespace veldar
