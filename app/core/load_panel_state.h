// What the program knows of the connected load and shows on its front panel: the identified model
// and its limits, the operating mode, the setpoint of each mode as the load last reported it and
// whether the input is shorted. The poll engine keeps it up to date from the load's answers.
#pragma once

#include "app/core/config_record.h"
#include "app/core/load_types.h"
#include "app/core/mode_rules.h"

#include <array>
#include <cstdint>
#include <optional>

namespace veldar {

class LoadPanelState {
 public:
  int mode() const { return mode_; }
  void setMode(int mode) {
    if (IsMode(mode)) mode_ = static_cast<std::uint8_t>(mode);
  }

  // Limits of the identified model; all zero until a load is identified.
  const TLoadType& model() const { return model_; }
  void setModel(const TLoadType& model) { model_ = model; }

  // The load's setpoint of `mode` from its last setpoint answer; empty until one arrived.
  std::optional<double> setpoint(int mode) const { return IsMode(mode) ? setpoints_[mode] : std::nullopt; }
  void setSetpoint(int mode, double value) {
    if (IsMode(mode)) setpoints_[mode] = value;
  }

  // The short switch: what the load reported as its run mode, or else the last run mode it accepted.
  bool shorted() const { return shorted_; }
  void setShorted(bool shorted) { shorted_ = shorted; }

  // The knob in `mode` (see KnobFor); `previousMinimum` is the knob's lower limit so far.
  KnobSettings knob(int mode, TConfigRecord& record, double previousMinimum) const {
    return KnobFor(mode, model_, model_.precision, record, previousMinimum, setpoint(mode));
  }

 private:
  std::uint8_t mode_ = 0;
  TLoadType model_;
  std::array<std::optional<double>, kModeCount> setpoints_{};
  bool shorted_ = false;
};

}  // namespace veldar
