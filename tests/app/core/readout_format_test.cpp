// What a readout of a given digit count shows: whole numbers with fewer decimals as they grow,
// the overload mark once even the integer part does not fit, and never a cut-off number.
#include "app/core/readout_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veldar {
namespace {

struct ReadoutCase {
  const char* what;
  double value;
  int digits;
  int decimals;
  const char* shown;
};

const ReadoutCase kCases[] = {
    // Values that fit with all their decimals.
    {"small resistance", 4.8, 8, 3, "4.800"},
    {"full width", 24000.123, 8, 3, "24000.123"},
    {"current", 1.23456, 8, 4, "1.2346"},
    {"below the last decimal", 0.00004, 8, 4, "0.0000"},
    {"zero", 0, 8, 3, "0.000"},
    // Large values give up decimals rather than leading digits.
    {"24 kOhm with four decimals", 24000.5, 8, 4, "24000.500"},
    {"240 kOhm", 240000, 8, 3, "240000.00"},
    {"2.4 MOhm", 2400000.26, 8, 3, "2400000.3"},
    {"24 MOhm", 24000000, 8, 3, "24000000"},
    {"rounding carries into a new digit", 9999999.96, 8, 3, "10000000"},
    // Negative values: the sign takes a position.
    {"negative", -12.5, 8, 3, "-12.500"},
    {"negative large", -2400000, 8, 3, "-2400000"},
    {"negative rounding to zero", -0.00001, 8, 3, "0.000"},
    // Overload: the integer part does not fit.
    {"240 MOhm", 240000000, 8, 3, "OL"},
    {"rounds up beyond the digits", 99999999.6, 8, 3, "OL"},
    {"negative beyond the digits", -24000000, 8, 3, "-OL"},
    {"short readout", 1234, 3, 2, "OL"},
    {"no decimals wanted", 7.6, 4, 0, "8"},
};

TEST(ReadoutFormat, ShowsTheWholeNumberOrTheOverloadMark) {
  for (const ReadoutCase& c : kCases) {
    EXPECT_EQ(FormatReadout(c.value, c.digits, c.decimals).toStdString(), c.shown) << c.what;
  }
}

TEST(ReadoutFormat, NonFiniteValuesShowTheOverloadMark) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(FormatReadout(inf, 8, 3).toStdString(), "OL");
  EXPECT_EQ(FormatReadout(-inf, 8, 3).toStdString(), "-OL");
  EXPECT_EQ(FormatReadout(std::nan(""), 8, 3).toStdString(), "OL");
}

}  // namespace
}  // namespace veldar
