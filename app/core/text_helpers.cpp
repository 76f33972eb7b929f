#include "app/core/text_helpers.h"

#include <cstdint>
#include <limits>

namespace veldar {

QString TrimControl(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].unicode() <= 32) --end;
  qsizetype begin = 0;
  while (begin < end && text[begin].unicode() <= 32) ++begin;
  return text.mid(begin, end - begin);
}

std::optional<double> ParseNumber(const QString& text) {
  const QString trimmed = TrimControl(text);
  std::int64_t integerPart = 0;
  std::int64_t fraction = 0;
  int fractionDigits = 0;
  bool inFraction = false;
  for (const QChar c : trimmed) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      inFraction = true;
      continue;
    }
    const int digit = c.unicode() - '0';
    if (!inFraction) {
      integerPart = integerPart * 10 + digit;
      if (integerPart > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    } else if (fractionDigits < 6) {
      fraction = fraction * 10 + digit;
      ++fractionDigits;
    }
  }
  double scale = 1;
  for (int i = 0; i < fractionDigits; ++i) scale *= 10;
  return static_cast<double>(integerPart) + static_cast<double>(fraction) / scale;
}

std::optional<int> ParseComNumber(const QString& portText) {
  if (!portText.startsWith(QLatin1String("COM"))) return std::nullopt;
  QString digits = portText.mid(3, 2);
  if (digits.size() == 2 && (digits[1] < QLatin1Char('0') || digits[1] > QLatin1Char('9'))) digits.chop(1);
  bool ok = false;
  const int value = digits.toInt(&ok);
  if (!ok || value <= 0) return std::nullopt;
  return value;
}

}  // namespace veldar
