/*
 * Tests the text helpers shared by the program. ParseNumber reads a decimal from loosely written
 * text, and FormatDecimal writes a double in plain notation that ParseNumber reads back exactly.
 * TrimControl strips control codes and spaces from both ends, and ParseComNumber takes a port
 * number from text that starts with COM. The round-trip test ties FormatDecimal to ParseNumber, so
 * a change to either must keep the other in step.
 */
#include "app/core/text_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace veldar {
namespace {

// Per the cases, "-5" gives 0.5: the minus is the first non-digit, nothing stands before it and 5
// follows it. "1.2.3" gives 1 before and 23 after, so 1.23. Text with no digits, even empty text,
// still parses to 0 rather than failing.
TEST(ParseNumber, ReadsDigitsBeforeAndAfterTheFirstNonDigit) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.5V", 12.5}, {".25", 0.25}, {"1.2.3", 1.23}, {"  7 ", 7}, {"-5", 0.5},
      {"1.1234567", 1.1234567}, {"0", 0}, {"abc", 0}, {"\t300\r\n", 300}, {"2147483647", 2147483647.0},
      {"0.00005", 0.00005}, {"999999999999999", 999999999999999.0}, {"", 0},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseNumber(QString::fromLatin1(c.text));
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*parsed, c.value) << c.text;
  }
}

// The 15-digit 999999999999999 above still parses, but one more digit in the integer part must
// give no value.
TEST(ParseNumber, IntegerPartBeyond15DigitsIsAnError) {
  EXPECT_FALSE(ParseNumber(QStringLiteral("1000000000000000")).has_value());
  EXPECT_FALSE(ParseNumber(QStringLiteral("99999999999999999999999")).has_value());
}

// Every number the program writes as text must read back as the same double.
TEST(FormatDecimal, ReadsBackAsTheSameValueFrom1eMinus9To1e12) {
  std::vector<double> values = {0, 5e-05, 1e-05, 9e-05, 0.1, 0.3, 2.5, 1.0 / 3, 2.0 / 3, 8.33333333333333e-05,
                                123456.789012345, 999999999999.999, 1e12, 1e-9, 1.23456789012345e-9};
  // 22 exponents times 6 mantissas add 132 values to the 15 listed ones.
  for (int exponent = -9; exponent <= 12; ++exponent)
    for (const double mantissa : {1.0, 1.5, 2.0 / 3, 9.87654321098765, 5.0, 7.77777777777777})
      values.push_back(mantissa * std::pow(10.0, exponent));
  for (const double value : values) {
    // A double printed to 15 significant digits is the value the program means by that number.
    const double meant = std::strtod(QByteArray::number(value, 'g', 15).constData(), nullptr);
    const QString text = FormatDecimal(meant);
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(text.contains(QLatin1Char('e')));
    const auto parsed = ParseNumber(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, meant);
  }
}

TEST(FormatDecimal, WritesPlainNotation) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"}, {5e-05, "0.00005"}, {2, "2"}, {1e12, "1000000000000"}, {-0.4, "-0.4"},
               {0.1 + 0.2, "0.3"}, {123.456, "123.456"}, {std::nan(""), ""}, {INFINITY, ""}};
  // 0.1 + 0.2 is not exactly 0.3 as a double, yet it must print as "0.3". NaN and infinity print
  // as empty text.
  for (const auto& c : cases) EXPECT_EQ(FormatDecimal(c.value), QLatin1String(c.text)) << c.text;
}

TEST(TrimControl, RemovesCodesUpTo32AtBothEnds) {
  EXPECT_EQ(TrimControl(QStringLiteral("\x01 ab c\t\n")), QStringLiteral("ab c"));
  EXPECT_EQ(TrimControl(QStringLiteral("   ")), QString());
}

// Only two characters are read, so "COM100" gives 10, and "COM0" gives no number.
TEST(ParseComNumber, ReadsTheTwoCharactersAfterCom) {
  const struct {
    const char* text;
    int com;  // 0: no number
  } cases[] = {
      {"COM3", 3}, {"COM12", 12}, {"COM100", 10}, {"COM3  /dev/pts/4  pseudo-terminal", 3},
      {"COMx", 0}, {"COM", 0}, {"ttyS0", 0}, {"COM0", 0},
  };
  for (const auto& c : cases) {
    const auto com = ParseComNumber(QString::fromLatin1(c.text));
    EXPECT_EQ(com.value_or(0), c.com) << c.text;
  }
}

}  // namespace
}  // namespace veldar
