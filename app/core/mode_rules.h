// The operating modes as the front panel shows them: units, decimals, the value a mode regulates
// and the setpoint range of each mode. Mode numbers: 0 CC, 1 CV, 2 CW, 3 CR.
#pragma once

#include "app/core/config_record.h"
#include "app/core/load_types.h"

#include <QString>

#include <optional>

namespace veldar {

inline constexpr int kModeCount = 4;
inline constexpr int kModeCc = 0, kModeCv = 1, kModeCw = 2, kModeCr = 3;

inline bool IsMode(int mode) { return mode >= 0 && mode < kModeCount; }

// "A", "V", "W", "Oh".
QString ModeUnit(int mode);
// Decimals of the knob and of the present-value and setpoint readouts: CC 4, CR 2, CV and CW the
// model's display precision.
int ModeDecimals(int mode, int displayPrecision);

// One readings answer.
struct Reading {
  double volts = 0;
  double amps = 0;
  double watts = 0;
};
// Volts over amperes, 0 when the current is not positive.
double ResistanceOf(const Reading& reading);
// The reading the mode regulates: current, voltage, power or resistance.
double PresentValue(int mode, const Reading& reading);

// A mode's setpoint range. The lower limit is absent in CW, where the knob keeps the one it had.
struct ModeRange {
  std::optional<double> minimum;
  double maximum = 0;
};
// The range of `mode` for the identified model. A configured maximum of 0 is replaced in `record`
// (CC the model's maximum current, CV its maximum voltage, CR 0.1; CW keeps 0 there, and its range
// then ends at the model's maximum power).
ModeRange ModeRangeFor(int mode, const TLoadType& model, TConfigRecord& record);
// The maximum the limits batch sends to the load: the configured one, or the identified model's
// rating when none is configured (0) or the configured one is above the rating: the load refuses
// a maximum it cannot take, so such a maximum would never reach it.
double MaximumToSend(double configured, double rating);
// The model's smallest setpoint in `mode` (current, voltage, power, resistance).
double ModelMinimum(int mode, const TLoadType& model);

// What the setpoint knob shows in a mode: its unit, decimals, range, key and wheel steps and the
// position, which is the load's own setpoint of that mode, so that the first nudge after a mode
// change starts from what the load holds and never from the number of the mode shown before.
struct KnobSettings {
  QString unit;
  int decimals = 0;
  double minimum = 0;
  double maximum = 0;
  double arrowStep = 0, pageStep = 0, wheelStep = 0;
  double position = 0;
};
// `previousMinimum` is the knob's lower limit before the change, kept in CW where the mode sets
// none. Until the load's setpoint of the mode has been read (`loadSetpoint` empty) the knob rests
// where the load draws least: the lowest current or power, the highest voltage or resistance.
KnobSettings KnobFor(int mode, const TLoadType& model, int displayPrecision, TConfigRecord& record,
                     double previousMinimum, std::optional<double> loadSetpoint);

}  // namespace veldar
