// Text helpers shared by the readers and the windows: trimming and the number parser that reads
// numbers from files and table cells.
#pragma once

#include <QString>

#include <optional>

namespace veldar {

// Removes characters with codes up to 32 from the right end, then from the left end.
QString TrimControl(const QString& text);

// The number parser: the digits before the first non-digit form the integer part; every digit
// after it, whatever lies between, is appended to the fraction, of which the first 6 digits count.
// There is no sign. A text without digits gives 0; an integer part beyond 32 bits gives nothing.
std::optional<double> ParseNumber(const QString& text);

// Reads the COM number from a port choice such as "COM3" or "COM12 (/dev/ttyUSB0 ...)": the two
// characters after "COM" as an integer. Nothing when they do not form a number.
std::optional<int> ParseComNumber(const QString& portText);

}  // namespace veldar
