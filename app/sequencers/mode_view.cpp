/*
 * Builds hot key and transient key captions from values and the mode's unit, and fits a mode's
 * four sweep fields into their ranges, reporting whether any stored double changed.
 */
#include "app/sequencers/mode_view.h"
#include "app/core/text_helpers.h"

#include "app/core/mode_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veldar {

namespace {

// Right-aligned to at least 9 characters, and longer numbers are not cut: 2.5 with 3 decimals
// gives "    2.500".
QString padded(double value, int decimals) { return QString::asprintf("%*.*f", 9, decimals, value); }

double fitted(double value, double minimum, double maximum) {
  // std::clamp hands NaN back unchanged, because every comparison with it is false, so NaN is
  // mapped to the minimum here.
  if (std::isnan(value)) return minimum;
  return std::clamp(value, minimum, maximum);
}

// A value range whose ends are both 0 takes any number.
double fittedToRange(double value, double minimum, double maximum) {
  if (minimum == 0 && maximum == 0) return std::isnan(value) ? 0 : value;
  // Raising the upper end to the minimum keeps std::clamp's lo <= hi rule: a range of 5..2 clamps
  // to 5.
  return fitted(value, minimum, std::max(minimum, maximum));
}

}  // namespace

QString HotKeyCaption(double value, int mode) { return FormatDecimal(value) + ModeUnit(mode); }

QString HotKeyDialogCaption(double value, int decimals, int mode) {
  return QString::number(value, 'f', decimals) + ModeUnit(mode);
}

QString TransientCaption(const TransientPreset& preset, int decimals, int mode) {
  const QString unit = ModeUnit(mode);
  return padded(preset.LevelA, decimals) + unit + padded(preset.WidthA, 4) + QStringLiteral("S ") +
         padded(preset.LevelB, decimals) + unit + padded(preset.WidthB, 4) + QStringLiteral("S");
}

bool FitSweepSettings(TModeParams& params, const SweepFieldRanges& ranges) {
  const TModeParams before = params;
  params.setField(ModeField::SweepStart, fittedToRange(params.field(ModeField::SweepStart), ranges.minimum, ranges.maximum));
  params.setField(ModeField::SweepStop, fittedToRange(params.field(ModeField::SweepStop), ranges.minimum, ranges.maximum));
  // The upper bound never goes below kSweepStepMinimum, even when stepMaximum is 0.
  params.setField(ModeField::SweepStep,
                  fitted(params.field(ModeField::SweepStep), kSweepStepMinimum, std::max(kSweepStepMinimum, ranges.stepMaximum)));
  // The delay is clamped first and then rounded to whole seconds: 2.4 becomes 2.
  params.setField(ModeField::SweepDelay, std::round(fitted(params.field(ModeField::SweepDelay), kSweepDelayMinimum,
                                                           kSweepDelayMaximum)));
  // Compared as bytes: a reserved NaN must not count as a change.
  return std::memcmp(before.values.data(), params.values.data(), sizeof before.values) != 0;
}

}  // namespace veldar
