// The texts and ranges of the per-mode refresh: hot key and transient key captions, and the
// sweep settings fitted into their fields' ranges.
#pragma once

#include "app/sequencers/param_block.h"

#include <QString>

namespace veldar {

// A hot key's caption after the refresh: 2.5V.
QString HotKeyCaption(double value, int mode);
// A hot key's caption after its dialog: the value with `decimals` decimals, then the unit.
QString HotKeyDialogCaption(double value, int decimals, int mode);
// A transient key's caption: level A, width A, level B, width B, each right-aligned in 9
// characters, levels with `decimals` decimals and the unit, widths with 4 and "S".
QString TransientCaption(const TransientPreset& preset, int decimals, int mode);

// The ranges of the four sweep fields in a mode. A value range whose ends are both 0 is unbounded.
struct SweepFieldRanges {
  double minimum = 0;  // the mode range of Start and Stop
  double maximum = 0;
  double stepMaximum = 1000;  // the load's maximum voltage once identified
};
inline constexpr double kSweepStepMinimum = 0.001;
inline constexpr double kSweepDelayMinimum = 1;
inline constexpr double kSweepDelayMaximum = 66535;

// The mode's sweep settings clamped into their fields' ranges (the Delay field holds whole
// seconds); what is not a number becomes the field's minimum. True when anything changed.
bool FitSweepSettings(TModeParams& params, const SweepFieldRanges& ranges);

}  // namespace veldar
