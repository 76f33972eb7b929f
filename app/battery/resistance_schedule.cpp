/*
 * Parses the resistance interval, tells when an end condition or a step change would come inside a
 * measurement, and times the next one.
 */
#include "app/battery/resistance_schedule.h"

#include "app/core/text_helpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace veldar {

ResistanceEvery CheckResistanceEvery(const QString& text) {
  const QString trimmed = text.trimmed();
  // An empty field means 0, which turns measurements off.
  if (trimmed.isEmpty()) return {0.0, {}};
  static const QRegularExpression plain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
  const std::optional<double> minutes = plain.match(trimmed).hasMatch() ? ParseNumber(trimmed) : std::nullopt;
  if (!minutes || !std::isfinite(*minutes))
    return {std::nullopt, QStringLiteral("the internal resistance interval \"%1\" is not a number of minutes (digits "
                                         "and one decimal point, no sign)")
                              .arg(trimmed)};
  // Zero passes as off; any positive value below the minimum is refused.
  if (*minutes > 0 && *minutes < kResistanceEveryMinimumMinutes)
    return {std::nullopt, QStringLiteral("the internal resistance interval must be 0 (off) or at least %1 minutes")
                              .arg(FormatDecimal(kResistanceEveryMinimumMinutes))};
  return {*minutes, {}};
}

std::optional<QString> ResistanceLeftOut(const BatterySettings& settings, const DischargeOutlook& now,
                                         qint64 measurementMs) {
  if (settings.endCondition == EndCondition::Time && now.elapsedMs + measurementMs >= settings.timeLimitSeconds() * 1000)
    return QStringLiteral("the time limit comes first");
  if (settings.endCondition == EndCondition::Capacity) {
    // At the full current the capacity comes soonest.
    const double hours = static_cast<double>(measurementMs) / 3.6e6;
    if (now.ampereHours + now.amps * hours >= settings.capacityLimitAh) return QStringLiteral("the capacity limit comes first");
  }
  // Projects the voltage linearly: it falls by voltsFallPerMs for each millisecond of the
  // measurement.
  if (now.minimumVolts > 0 && now.volts - now.voltsFallPerMs * static_cast<double>(measurementMs) <= now.minimumVolts)
    return QStringLiteral("the minimum voltage comes first");
  // A negative stepRemainingMs skips this check.
  if (now.stepRemainingMs >= 0 && now.stepRemainingMs <= measurementMs)
    return QStringLiteral("the list's next step comes first");
  return std::nullopt;
}

double ResistanceChargeShortfall(double everyMinutes) {
  if (!(everyMinutes > 0)) return 0;
  // Half times the share of the interval that kResistanceDipMaxMs takes, capped at 1: if that
  // share is 0.1, the result is 0.05.
  return 0.5 * std::min(1.0, static_cast<double>(kResistanceDipMaxMs) / (everyMinutes * 60000.0));
}

qint64 NextResistanceDueMs(qint64 elapsedMs, double everyMinutes) {
  const double periodMs = everyMinutes * 60000.0;
  // The next whole multiple strictly after elapsedMs: 7 min with every 5 gives floor(1.4) + 1 = 2
  // periods, 600000 ms; exactly 5 min also gives 10 min.
  const double periods = std::floor(static_cast<double>(elapsedMs) / periodMs) + 1;
  return static_cast<qint64>(std::llround(periods * periodMs));
}

}  // namespace veldar
