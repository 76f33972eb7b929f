// What the sequencers ask of whoever shows them: the main window, or loadctl without a window.
// Every hook may be left empty.
#pragma once

#include <QString>

#include <functional>

namespace veldar {

inline constexpr int kPanelControlText = 38;
inline constexpr int kListStepRefusedText = 164;

struct SequencerHooks {
  // Whether the load is under PC control; empty means it is.
  std::function<bool()> pcControl;
  // A refusal to show as a message: #38 (panel control), #164 (a list step cannot run).
  std::function<void(int languageNumber)> refused;
  // A value the setpoint check refused, with its message (value and range); nothing was sent.
  std::function<void(const QString& message)> valueRefused;
  // A setpoint went out: the setpoint readout and the knob follow it.
  std::function<void(double value)> setpointSent;
  // The state of the sweep, the hot keys and transients, or the list program changed.
  std::function<void()> sweepChanged;
  std::function<void()> keysChanged;
  std::function<void()> listChanged;

  bool underPcControl() const { return !pcControl || pcControl(); }
  void refuse(int languageNumber) const {
    if (refused) refused(languageNumber);
  }
  void refuseValue(const QString& message) const {
    if (valueRefused) valueRefused(message);
  }
  // True, with the lock-out's reason shown, while another procedure runs (`lockoutRefusal` not empty).
  bool refusedWhileRunning(const QString& lockoutRefusal) const {
    if (lockoutRefusal.isEmpty()) return false;
    refuseValue(lockoutRefusal);
    return true;
  }
  // Whether a run may start: nothing else runs and the load is under PC control (else #38).
  bool mayStart(const QString& lockoutRefusal) const {
    if (refusedWhileRunning(lockoutRefusal)) return false;
    if (underPcControl()) return true;
    refuse(kPanelControlText);
    return false;
  }
  static void notify(const std::function<void()>& hook) {
    if (hook) hook();
  }
};

}  // namespace veldar
