// The six hot keys and the three transient keys of the current mode. At most one hot key is down;
// a click on a released key sends its setpoint, a click on the pressed key only releases it. A
// transient key starts transient operation with its preset and the chosen trigger mode; the next
// click (or EndTransient) ends it.
#pragma once

#include "app/sequencers/param_block.h"
#include "app/sequencers/sequencer_batches.h"
#include "app/sequencers/sequencer_hooks.h"

#include <array>
#include <utility>

namespace veldar {

class PollEngine;

class HotKeys {
 public:
  HotKeys(PollEngine& poll, const TParamBlock& block, const SequencerHooks& hooks);

  // Hot key `key` (0..5) clicked. Its setpoint is refused while a procedure holds the run lock-out.
  void HotKeyClick(int key);
  int pressedHotKey() const { return pressedHotKey_; }  // -1 when none

  // Transient key `key` (0..2) clicked: activates it, or ends the transient it runs. A transient
  // does not start while a procedure holds the run lock-out.
  void TransientClick(int key);
  // Ends an active transient (the right button on the active key).
  void EndTransient();
  // The "Trigger" button.
  void TriggerClick();
  void setTriggerMode(TriggerMode mode) { trigger_ = mode; }
  TriggerMode triggerMode() const { return trigger_; }

  // The setpoint range of `mode` (both 0: unbounded), which the transient levels are held to.
  void setLevelRange(int mode, double minimum, double maximum);

  int activeTransient() const { return activeTransient_; }  // -1 when none
  int lastTransientKey() const { return lastTransientKey_; }
  void setLastTransientKey(int key) { lastTransientKey_ = key; }
  // The Trigger button shows while a transient runs in Pulse or Toggle.
  bool triggerVisible() const { return activeTransient_ >= 0 && trigger_ != TriggerMode::Continuous; }

 private:
  bool underPcControl() const;
  // The setpoint check of a transient's levels, and its widths within the wire's 16-bit field.
  QString transientProblem(int mode, const TransientPreset& preset) const;

  PollEngine& poll_;
  const TParamBlock& block_;
  const SequencerHooks& hooks_;
  TriggerMode trigger_ = TriggerMode::Continuous;
  int pressedHotKey_ = -1;
  int activeTransient_ = -1;
  int lastTransientKey_ = 0;
  std::array<std::pair<double, double>, 4> levelRanges_{};
};

}  // namespace veldar
