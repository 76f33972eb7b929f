/*
 * Turns hot key, transient key and Trigger clicks into batches installed on the poll engine.
 * Before a batch is installed, the click must pass PC control, the run lock-out and the setpoint
 * check. pressedHotKey_ and activeTransient_ hold what the keys show, and each change to them ends
 * with a keysChanged notification. Transient levels are first fitted to the mode's entry in
 * levelRanges_, which setLevelRange fills.
 */
#include "app/sequencers/hot_keys.h"

#include "app/core/mode_rules.h"
#include "app/core/poll_engine.h"
#include "app/core/setpoint_check.h"
#include "app/sequencers/transient_limits.h"

namespace veldar {

HotKeys::HotKeys(PollEngine& poll, const TParamBlock& block, const SequencerHooks& hooks)
    : poll_(poll), block_(block), hooks_(hooks) {}

// When the hooks report panel control, this shows the panel-control text and returns false, so
// callers only need to return.
bool HotKeys::underPcControl() const {
  if (hooks_.underPcControl()) return true;
  hooks_.refuse(kPanelControlText);
  return false;
}

QString HotKeys::transientProblem(int mode, const TransientPreset& preset) const {
  // Checks in the order LevelA, LevelB, WidthA, WidthB, and returns the first message; it is empty
  // only when all four pass.
  for (double level : {preset.LevelA, preset.LevelB})
    if (QString problem = poll_.checkSetpoint(mode, level); !problem.isEmpty()) return problem;
  if (QString problem = DurationProblem(preset.WidthA, kTransientWidthMaximum, QStringLiteral("the width A"));
      !problem.isEmpty())
    return problem;
  return DurationProblem(preset.WidthB, kTransientWidthMaximum, QStringLiteral("the width B"));
}

void HotKeys::HotKeyClick(int key) {
  // The key range is tested first, so a key outside 0..5 is ignored without showing the
  // panel-control refusal.
  if (key < 0 || key >= kHotKeyCount || !underPcControl()) return;
  // Releasing the pressed key sends nothing and skips the lock-out check, so a key can be released
  // while a procedure runs.
  if (pressedHotKey_ == key) {
    pressedHotKey_ = -1;
  } else {
    poll_.clearIdentificationTrigger();
    if (hooks_.refusedWhileRunning(poll_.lockout().refusal())) return;
    const int mode = poll_.modeIndex();
    const double value = block_.Mode(mode).HotKey(key);
    if (const QString problem = poll_.checkSetpoint(mode, value); !problem.isEmpty()) {
      hooks_.refuseValue(problem);
      return;
    }
    if (hooks_.setpointSent) hooks_.setpointSent(value);
    poll_.Install(HotKeyBatch(mode, value));
    // Set only after the batch is installed, so a refused click leaves the earlier pressed key as
    // it was.
    pressedHotKey_ = key;
  }
  SequencerHooks::notify(hooks_.keysChanged);
}

void HotKeys::TransientClick(int key) {
  if (key < 0 || key >= kTransientPresetCount) return;
  // Recorded before PC control and the lock-out are checked, so a refused click still moves the
  // last transient key.
  lastTransientKey_ = key;
  poll_.clearIdentificationTrigger();
  if (!underPcControl()) return;
  // Ending the active transient comes before the lock-out check, so a transient can always be
  // ended.
  if (activeTransient_ == key) {
    EndTransient();
    return;
  }
  if (hooks_.refusedWhileRunning(poll_.lockout().refusal())) return;
  const int mode = poll_.modeIndex();
  // levelRanges_ has four entries, so the mode index must be 0..3; an entry of {0, 0} means no
  // bound.
  const auto [minimum, maximum] = levelRanges_[static_cast<std::size_t>(mode)];
  const TransientPreset preset = FitTransientPreset(mode, block_.Mode(mode).Tran(key), minimum, maximum);
  if (const QString problem = transientProblem(mode, preset); !problem.isEmpty()) {
    hooks_.refuseValue(problem);
    return;
  }
  // The trigger mode in effect at this click goes out with the start batch.
  poll_.Install(TransientStartBatch(mode, preset, trigger_));
  activeTransient_ = key;
  SequencerHooks::notify(hooks_.keysChanged);
}

void HotKeys::setLevelRange(int mode, double minimum, double maximum) {
  if (IsMode(mode)) levelRanges_[static_cast<std::size_t>(mode)] = {minimum, maximum};
}

void HotKeys::EndTransient() {
  // With no active transient this sends nothing and does not notify.
  if (activeTransient_ < 0) return;
  poll_.Install(TransientEndBatch());
  activeTransient_ = -1;
  SequencerHooks::notify(hooks_.keysChanged);
}

void HotKeys::TriggerClick() {
  poll_.clearIdentificationTrigger();
  if (!underPcControl()) return;
  // Only PC control is checked: not the lock-out, and not whether a transient runs.
  poll_.Install(TriggerBatch());
}

}  // namespace veldar
