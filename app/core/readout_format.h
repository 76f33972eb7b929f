// The text a seven-segment readout shows for a value: the whole number with as many of the wanted
// decimals as its digit positions hold, or the overload mark when even the integer part does not
// fit. A readout never drops leading digits, so it never shows a different number.
#pragma once

#include <QString>

namespace veldar {

// Shown when a value cannot fit the readout ("OL", with a leading "-" for a negative value).
inline constexpr char kReadoutOverload[] = "OL";

// `digits` positions hold the digits and the minus sign; the decimal point sits between two
// positions and takes none of its own. The decimals go down from `decimals` to 0 until the text
// fits. A value that rounds to zero shows without a sign; NaN and infinities show the mark.
QString FormatReadout(double value, int digits, int decimals);

}  // namespace veldar
