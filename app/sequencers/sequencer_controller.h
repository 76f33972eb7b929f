// The sequencers' controller: the parameter store (with the GO/NG and battery lists that share its
// file), the per-mode refresh of the store, the scan sweep, the hot keys and transients and the
// list program. Each installs its batches through the poll engine; the main window's QuickSet and
// Program pages bind to it, and loadctl runs sweeps and list programs through it without a window.
#pragma once

#include "app/sequencers/hot_keys.h"
#include "app/sequencers/list_runner.h"
#include "app/sequencers/mode_view.h"
#include "app/sequencers/parameter_file.h"
#include "app/sequencers/sequencer_hooks.h"
#include "app/sequencers/sweep_runner.h"

#include <functional>

namespace veldar {

class PollEngine;
class RunLockout;

class SequencerController {
 public:
  explicit SequencerController(PollEngine& poll);

  ParameterFileContents& store() { return store_; }
  const ParameterFileContents& store() const { return store_; }
  SequencerHooks& hooks() { return hooks_; }
  SweepRunner& sweep() { return sweep_; }
  HotKeys& keys() { return keys_; }
  ListRunner& list() { return list_; }

  // The per-mode refresh's part in the store: the sweep settings of `mode` fitted into `ranges`
  // (the values the fields then show); the transient levels of `mode` are held to its range, and
  // the list program starts at its first step when the mode changed.
  void RefreshModeView(int mode, const SweepFieldRanges& ranges);
  // Whether a timed sweep runs or is paused.
  bool sweepRunning() const { return sweep_.timed(); }
  // Whether transient operation is active (its key is down).
  bool transientActive() const { return keys_.activeTransient() >= 0; }

  // The store from a parameter file; a missing, unreadable or damaged file changes nothing, and
  // neither does a file opened while a procedure holds the run lock-out (Refused): the file
  // replaces the settings, lists and tables a run is using.
  ParamLoadResult LoadParamFile(const QString& path, QString& error);
  bool SaveParamFile(const QString& path, QString& error);

  // The GO/NG table and the battery list share the file with the store: their owners put their
  // steps into it before a save and show them from it after a load. Each may be empty.
  std::function<void(ParameterFileContents& store)> beforeSave;
  std::function<void(const ParameterFileContents& store)> afterLoad;

 private:
  const RunLockout& lockout_;
  ParameterFileContents store_;
  SequencerHooks hooks_;
  SweepRunner sweep_;
  HotKeys keys_;
  ListRunner list_;
  int refreshedMode_ = 0;
};

}  // namespace veldar
