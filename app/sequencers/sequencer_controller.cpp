/*
 * Gathers the parameter store, one shared hooks object, and the sweep, hot-key and list runners
 * built on them. Parameter-file loads are refused while the run lock-out is held, and the two file
 * hooks run around saves and successful loads.
 */
#include "app/sequencers/sequencer_controller.h"

#include "app/core/mode_rules.h"
#include "app/core/poll_engine.h"

namespace veldar {

// The runners keep references to store_ and hooks_, and the list runner also to sweep_, so those
// members must stay declared before the runners that use them.
SequencerController::SequencerController(PollEngine& poll)
    : lockout_(poll.lockout()), sweep_(poll, store_.block, hooks_), keys_(poll, store_.block, hooks_), list_(poll, store_.lists, hooks_, sweep_) {}

void SequencerController::RefreshModeView(int mode, const SweepFieldRanges& ranges) {
  if (!IsMode(mode)) return;
  // A change of mode puts the list program back to its first step.
  if (mode != refreshedMode_) list_.ResetPosition();
  refreshedMode_ = mode;
  keys_.setLevelRange(mode, ranges.minimum, ranges.maximum);
  TModeParams params = store_.block.Mode(mode);
  // The store is written back only when fitting changed a sweep setting.
  if (FitSweepSettings(params, ranges)) store_.block.setMode(mode, params);
}

ParamLoadResult SequencerController::LoadParamFile(const QString& path, QString& error) {
  if (lockout_.locked()) {
    error = lockout_.refusal();
    return ParamLoadResult::Refused;
  }
  const ParamLoadResult result = veldar::LoadParamFile(path, store_, error);
  if (result == ParamLoadResult::Loaded && afterLoad) afterLoad(store_);
  return result;
}

bool SequencerController::SaveParamFile(const QString& path, QString& error) {
  if (beforeSave) beforeSave(store_);
  return veldar::SaveParamFile(path, store_, error);
}

}  // namespace veldar
