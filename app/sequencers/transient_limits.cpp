/*
 * Clamps transient presets into the bounds the wire and the transient dialog allow. The clamped
 * helper maps NaN to the lower end and otherwise holds a value inside its range.
 */
#include "app/sequencers/transient_limits.h"

#include "app/core/mode_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veldar {

namespace {

constexpr double kLargestField = 4294967295.0;  // 32-bit unsigned

double clamped(double value, double minimum, double maximum) {
  // Taking the larger of the two ends keeps std::clamp's range valid when the maximum is below the
  // minimum; the minimum then wins.
  return std::isnan(value) ? minimum : std::clamp(value, minimum, std::max(minimum, maximum));
}
double clamped(double value, double maximum) { return clamped(value, 0.0, maximum); }

// Amperes go on the wire in units of 0.1 mA, the other modes' values in thousandths.
double levelMaximum(int mode) { return kLargestField / (mode == kModeCc ? 10000.0 : 1000.0); }

}  // namespace

double TransientWidthMinimum(int mode) { return mode == kModeCc ? 0.002 : 0.0005; }

TransientPreset ClampToWire(int mode, const TransientPreset& preset) {
  const double levelMax = levelMaximum(mode);
  return {clamped(preset.LevelA, levelMax), clamped(preset.LevelB, levelMax), clamped(preset.WidthA, kTransientWidthMaximum),
          clamped(preset.WidthB, kTransientWidthMaximum)};
}

TransientPreset FitTransientPreset(int mode, const TransientPreset& preset, double minimum, double maximum) {
  const double widthMin = TransientWidthMinimum(mode);
  // Both ends 0 means no setpoint range is known. In CC with a maximum of 30 A, levels fit into
  // [minimum, 30], since the field alone allows up to 429496.7295 A.
  const double levelMax = minimum == 0 && maximum == 0 ? levelMaximum(mode) : std::min(maximum, levelMaximum(mode));
  // A negative minimum becomes 0, and one above levelMax becomes levelMax.
  const double levelMin = std::clamp(minimum, 0.0, levelMax);
  return {clamped(preset.LevelA, levelMin, levelMax), clamped(preset.LevelB, levelMin, levelMax),
          clamped(preset.WidthA, widthMin, kTransientWidthMaximum), clamped(preset.WidthB, widthMin, kTransientWidthMaximum)};
}

void ClampTransientPresets(TParamBlock& block) {
  for (int mode = 0; mode < kModeCount; ++mode) {
    TModeParams params = block.Mode(mode);
    bool changed = false;
    for (int k = 0; k < kTransientPresetCount; ++k) {
      const TransientPreset tran = params.Tran(k);
      const TransientPreset fitted = ClampToWire(mode, tran);
      // A bytewise comparison finds the presets that clamping changed; an equal preset is skipped.
      if (std::memcmp(&tran, &fitted, sizeof tran) == 0) continue;
      params.setTran(k, fitted);
      changed = true;
    }
    // Untouched modes keep their bytes exactly.
    if (changed) block.setMode(mode, params);
  }
}

}  // namespace veldar
