/*
 * Implements the per-mode rules the front panel follows: units, decimals, the reading each mode
 * regulates, the maximum sent to the load, and the knob's range and resting position. KnobFor
 * builds on ModeRangeFor, which can write a default maximum back into the configuration record, so
 * building a knob may change the record. The knob's key and wheel steps also come from that
 * record.
 */
#include "app/core/mode_rules.h"

#include <algorithm>

namespace veldar {

namespace {
constexpr double kCrMaximumWhenUnset = 0.1;
}

QString ModeUnit(int mode) {
  static const char* const units[kModeCount] = {"A", "V", "W", "Oh"};
  // Any number outside 0 to 3 gets an empty unit.
  return IsMode(mode) ? QString::fromLatin1(units[mode]) : QString();
}

int ModeDecimals(int mode, int displayPrecision) {
  switch (mode) {
    case kModeCc: return 4;
    case kModeCr: return 2;
    default: return displayPrecision;
  }
}

double ResistanceOf(const Reading& reading) { return reading.amps > 0 ? reading.volts / reading.amps : 0.0; }

double PresentValue(int mode, const Reading& reading) {
  switch (mode) {
    case kModeCc: return reading.amps;
    case kModeCv: return reading.volts;
    case kModeCw: return reading.watts;
    // Every other number, including ones outside 0 to 3, is treated as CR.
    default: return ResistanceOf(reading);
  }
}

double MaximumToSend(double configured, double rating) {
  if (rating <= 0) return configured;  // no model identified: nothing to compare with
  // Example with a rating of 60: a configured 0 or 80 sends 60, while a configured 40 sends 40.
  return configured <= 0 || configured > rating ? rating : configured;
}

double ModelMinimum(int mode, const TLoadType& model) {
  switch (mode) {
    case kModeCc: return model.minCurrent;
    case kModeCv: return model.minVoltage;
    case kModeCw: return model.minPower;
    default: return model.minResistance;
  }
}

ModeRange ModeRangeFor(int mode, const TLoadType& model, TConfigRecord& record) {
  double maximum = record.step(mode, StepKind::Maximum);
  // Only an exact 0 counts as unset. For CW the switch leaves 0, and that 0 is still written back.
  if (maximum == 0) {
    switch (mode) {
      case kModeCc: maximum = model.maxCurrent; break;
      case kModeCv: maximum = model.maxVoltage; break;
      case kModeCr: maximum = kCrMaximumWhenUnset; break;
      default: break;
    }
    record.setStep(mode, StepKind::Maximum, maximum);
  }
  ModeRange range;
  // An unset CW maximum stays unset in the configuration, but the knob still reaches the model's
  // rated power rather than being pinned at 0.
  range.maximum = mode == kModeCw && maximum == 0 ? model.maxPower : maximum;
  // In CW the minimum stays empty, so KnobFor keeps previousMinimum.
  if (mode != kModeCw) range.minimum = ModelMinimum(mode, model);
  return range;
}

KnobSettings KnobFor(int mode, const TLoadType& model, int displayPrecision, TConfigRecord& record,
                     double previousMinimum, std::optional<double> loadSetpoint) {
  const ModeRange range = ModeRangeFor(mode, model, record);
  KnobSettings knob;
  knob.unit = ModeUnit(mode);
  knob.decimals = ModeDecimals(mode, displayPrecision);
  knob.minimum = range.minimum.value_or(previousMinimum);
  knob.maximum = range.maximum;
  knob.arrowStep = record.step(mode, StepKind::KeyArrow);
  knob.pageStep = record.step(mode, StepKind::KeyPage);
  knob.wheelStep = record.step(mode, StepKind::MouseWheel);
  const bool drawsLeastAtTop = mode == kModeCv || mode == kModeCr;
  const double resting = drawsLeastAtTop ? knob.maximum : knob.minimum;
  // The lower clamp bound uses min so std::clamp always gets a valid range; if the minimum exceeds
  // the maximum, the position ends at the maximum. Example: CV with range 1 to 120 and no setpoint
  // rests at 120.
  knob.position = std::clamp(loadSetpoint.value_or(resting), std::min(knob.minimum, knob.maximum), knob.maximum);
  return knob;
}

}  // namespace veldar
