#include "app/core/readout_format.h"

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {

// Positions taken by the text: every character except the decimal point.
int positionsOf(const QString& text) { return int(text.size() - text.count(QLatin1Char('.'))); }

// The value with `decimals` decimals; a value that rounds to zero loses its minus sign.
QString fixed(double value, int decimals) {
  QString text = QString::number(value, 'f', decimals);
  if (text.startsWith(QLatin1Char('-')) && std::abs(text.toDouble()) == 0) text.remove(0, 1);
  return text;
}

QString overload(double value) {
  return (value < 0 ? QStringLiteral("-") : QString()) + QLatin1String(kReadoutOverload);
}

}  // namespace

QString FormatReadout(double value, int digits, int decimals) {
  if (!std::isfinite(value)) return overload(value);
  for (int d = std::max(decimals, 0); d >= 0; --d) {
    QString text = fixed(value, d);
    if (positionsOf(text) <= digits) return text;
  }
  return overload(value);
}

}  // namespace veldar
