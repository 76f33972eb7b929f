#include "app/core/text_helpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace veldar {

QString TrimControl(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].unicode() <= 32) --end;
  qsizetype begin = 0;
  while (begin < end && text[begin].unicode() <= 32) ++begin;
  return text.mid(begin, end - begin);
}

std::optional<double> ParseNumber(const QString& text) {
  // Significant digits beyond these cannot change a double; the integer part's limit keeps every
  // integer exact.
  constexpr qsizetype kMaxIntegerDigits = 15;
  constexpr qsizetype kMaxFractionDigits = 40;
  const QString trimmed = TrimControl(text);
  QByteArray integerDigits;
  QByteArray fractionDigits;
  bool inFraction = false;
  for (const QChar c : trimmed) {
    // Any non-digit switches to the fraction for good, so "1,5" and "1.5" both read as 1.5, and
    // "1.2.3" reads as 1.23.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      inFraction = true;
      continue;
    }
    const char digit = static_cast<char>(c.unicode());
    if (!inFraction) {
      // A lone leading zero is replaced by the next digit, so "007" keeps only "7" and counts once
      // toward the 15-digit limit.
      if (integerDigits == "0") integerDigits.clear();
      integerDigits.append(digit);
      if (integerDigits.size() > kMaxIntegerDigits) return std::nullopt;
    } else if (fractionDigits.size() < kMaxFractionDigits) {
      fractionDigits.append(digit);
    }
  }
  if (integerDigits.isEmpty() && fractionDigits.isEmpty()) return 0.0;
  const QByteArray decimal = (integerDigits.isEmpty() ? QByteArray("0") : integerDigits) + '.' +
                             (fractionDigits.isEmpty() ? QByteArray("0") : fractionDigits);
  return decimal.toDouble();  // correctly rounded, independent of the locale
}

QString FormatDecimal(double value) {
  if (!std::isfinite(value)) return {};
  if (value == 0) return QStringLiteral("0");
  // 15 significant digits in scientific form give the digits and the exponent; they are then laid
  // out in plain notation.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  const char* exponentText = std::strchr(buffer, 'e');
  const int exponent = std::atoi(exponentText + 1);
  QByteArray digits;
  for (const char* p = buffer; p != exponentText; ++p)
    if (*p != '.') digits.append(*p);
  while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
  QByteArray text;
  if (exponent < 0) {
    // Example: 0.00005 prints as 5.00000000000000e-05, which gives the digits "5" and exponent -5,
    // so four zeros follow "0." before the 5.
    text = "0." + QByteArray(-exponent - 1, '0') + digits;
  } else if (exponent + 1 >= digits.size()) {
    // Example: 1200 gives the digits "12" and exponent 3, so two zeros are appended.
    text = digits + QByteArray(exponent + 1 - digits.size(), '0');
  } else {
    text = digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
  }
  if (value < 0) text.prepend('-');
  return QString::fromLatin1(text);
}

std::optional<int> ParseComNumber(const QString& portText) {
  if (!portText.startsWith(QLatin1String("COM"))) return std::nullopt;
  QString digits = portText.mid(3, 2);
  // A second character that is not a digit is dropped, so "COM3 (" reads as "3"; a first character
  // that is not a digit makes toInt fail.
  if (digits.size() == 2 && (digits[1] < QLatin1Char('0') || digits[1] > QLatin1Char('9'))) digits.chop(1);
  bool ok = false;
  const int value = digits.toInt(&ok);
  if (!ok || value <= 0) return std::nullopt;
  return value;
}

}  // namespace veldar
