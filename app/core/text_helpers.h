// Text helpers shared by the readers and the windows: trimming and the number parser that reads
// numbers from files and table cells.
#pragma once

#include <QString>

#include <optional>

namespace veldar {

// Removes characters with codes up to 32 from the right end, then from the left end.
QString TrimControl(const QString& text);

// The number parser: the digits before the first non-digit form the integer part; every digit
// after it, whatever lies between, is appended to the fraction. There is no sign and no exponent.
// A text without digits gives 0; an integer part beyond 15 digits gives nothing. The fraction keeps
// as many digits as a double can tell apart, so that every text FormatDecimal writes reads back as
// the same value.
std::optional<double> ParseNumber(const QString& text);

// The one way the program writes a number into a cell, a field or a file: plain decimal notation
// with up to 15 significant digits and never an exponent ("0.00005", not "5e-05"), which
// ParseNumber reads back as the same value. Infinities and NaN have no text: the result is empty.
QString FormatDecimal(double value);

// Reads the COM number from a port choice such as "COM3" or "COM12 (/dev/ttyUSB0 ...)": the two
// characters after "COM" as an integer. Nothing when they do not form a number.
std::optional<int> ParseComNumber(const QString& portText);

}  // namespace veldar
