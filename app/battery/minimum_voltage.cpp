/*
 * Validates the typed minimum voltage step by step, returning the first problem found or the
 * volts.
 */
#include "app/battery/minimum_voltage.h"

#include "app/core/text_helpers.h"

#include <QRegularExpression>

namespace veldar {

MinimumVoltage CheckMinimumVoltage(const QString& text, std::optional<double> presentVolts) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {std::nullopt, QStringLiteral("the minimum voltage is empty")};
  // Accepts "3", "3.", "3.2" and ".5"; a sign, an exponent, a unit or a second point fails.
  static const QRegularExpression plain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!plain.match(trimmed).hasMatch())
    return {std::nullopt, QStringLiteral("the minimum voltage \"%1\" is not a number of volts (digits and one decimal "
                                         "point, no sign)")
                              .arg(trimmed)};
  const std::optional<double> volts = ParseNumber(trimmed);
  // Text that matched the pattern but did not parse is reported as too large.
  if (!volts) return {std::nullopt, QStringLiteral("the minimum voltage \"%1\" is too large").arg(trimmed)};
  // Written negated so that both zero and NaN fail.
  if (!(*volts > 0)) return {std::nullopt, QStringLiteral("the minimum voltage must be above 0 V")};
  // A minimum equal to the present voltage is refused as well.
  if (presentVolts && *volts >= *presentVolts)
    return {std::nullopt, QStringLiteral("the minimum voltage %1 V is not below the battery's present %2 V: there "
                                         "is nothing to discharge")
                              .arg(FormatDecimal(*volts), QString::number(*presentVolts, 'f', 3))};
  return {volts, {}};
}

}  // namespace veldar
