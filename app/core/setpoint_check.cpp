/*
 * Checks setpoints and durations and returns an empty string when a value passes, or a message
 * otherwise. SetpointRangeOf builds a range from the model's minimum and the configured maximum.
 * SetpointProblem narrows that range to what the 32-bit wire field can carry before it compares,
 * and CheckSetpoint chains the two.
 */
#include "app/core/setpoint_check.h"

#include "app/core/mode_rules.h"
#include "app/core/text_helpers.h"
#include "link/protocol/frame_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veldar {

namespace {

// The largest level a 32-bit field of the mode's scale carries.
double WireMaximum(int mode) {
  const double factor = mode == kModeCc ? loadlink::kTenthMilliFactor : loadlink::kMilliFactor;
  // The largest unsigned 32-bit integer divided by the mode's scale factor, so that any level up
  // to it still fits the field once it is scaled back.
  return std::numeric_limits<std::uint32_t>::max() / factor;
}

QString NumberText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("infinity") : QStringLiteral("-infinity");
  return FormatDecimal(value);
}

QString ModeName(int mode) {
  // Indexed without a check: ModeName is only reached after IsMode has accepted the mode.
  static const char* const names[kModeCount] = {"CC", "CV", "CW", "CR"};
  return QString::fromLatin1(names[mode]);
}

}  // namespace

SetpointRange SetpointRangeOf(int mode, const TLoadType& model, const TConfigRecord& record) {
  if (!IsMode(mode)) return {};
  TConfigRecord filled = record;  // the range fills an unset maximum in; the caller's record stays
  return {ModelMinimum(mode, model), ModeRangeFor(mode, model, filled).maximum};
}

QString SetpointProblem(int mode, double value, const SetpointRange& range) {
  if (!IsMode(mode)) return QStringLiteral("mode %1 is not one of CC, CV, CW, CR").arg(mode);
  const double wire = WireMaximum(mode);
  // A maximum of 0 or less (no model yet) leaves only the wire bound; a known maximum above the
  // wire is cut down to it.
  const double maximum = range.maximum > 0 ? std::min(range.maximum, wire) : wire;
  // A negative model minimum is raised to 0, so a negative setpoint never passes.
  const double minimum = std::max(range.minimum, 0.0);
  if (std::isfinite(value) && value >= minimum && value <= maximum) return {};
  const QString unit = ModeUnit(mode);
  return QStringLiteral("%1 %2 is outside the %3 range %4 to %5 %2")
      .arg(NumberText(value), unit, ModeName(mode), NumberText(minimum), NumberText(maximum));
}

QString CheckSetpoint(int mode, double value, const TLoadType& model, const TConfigRecord& record) {
  return SetpointProblem(mode, value, SetpointRangeOf(mode, model, record));
}

QString DurationProblem(double seconds, double maximum, const QString& what) {
  if (std::isfinite(seconds) && seconds >= 0 && seconds <= maximum) return {};
  return QStringLiteral("%1 of %2 s is outside the range 0 to %3 s").arg(what, NumberText(seconds), NumberText(maximum));
}

}  // namespace veldar
