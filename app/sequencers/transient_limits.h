// The bounds of transient presets: the wire carries each width in a 16-bit field of 0.1 ms (at
// most 6.5535 s, of which 6.5 s may be set) and each level in a 32-bit field of the mode's scale.
// A preset from a file is clamped before it is stored or sent, so a long width never wraps.
#pragma once

#include "app/sequencers/param_block.h"

namespace veldar {

inline constexpr double kTransientWidthMaximum = 6.5;

// The least width the transient dialog takes: 2 ms in CC, 0.5 ms in the other modes.
double TransientWidthMinimum(int mode);
// Widths into [0, 6.5] s, levels into [0, the field's largest value]; what is not a number
// becomes 0.
TransientPreset ClampToWire(int mode, const TransientPreset& preset);
// The preset a transient key sends: widths into [the mode's least width, 6.5] s, levels into the
// mode's setpoint range [minimum, maximum] (unbounded when both are 0) and the wire's field; what
// is not a number becomes the lower end.
TransientPreset FitTransientPreset(int mode, const TransientPreset& preset, double minimum, double maximum);
// Every preset of every mode in `block` clamped to the wire's fields.
void ClampTransientPresets(TParamBlock& block);

}  // namespace veldar
