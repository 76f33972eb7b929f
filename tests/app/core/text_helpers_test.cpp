#include "app/core/text_helpers.h"

#include <gtest/gtest.h>

namespace veldar {
namespace {

TEST(ParseNumber, ReadsDigitsBeforeAndAfterTheFirstNonDigit) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.5V", 12.5}, {".25", 0.25}, {"1.2.3", 1.23}, {"  7 ", 7}, {"-5", 0.5},
      {"1.1234567", 1.123456}, {"0", 0}, {"abc", 0}, {"\t300\r\n", 300}, {"2147483647", 2147483647.0},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseNumber(QString::fromLatin1(c.text));
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*parsed, c.value) << c.text;
  }
}

TEST(ParseNumber, IntegerPartBeyond32BitsIsAnError) {
  EXPECT_FALSE(ParseNumber(QStringLiteral("2147483648")).has_value());
  EXPECT_FALSE(ParseNumber(QStringLiteral("99999999999999999999999")).has_value());
}

TEST(TrimControl, RemovesCodesUpTo32AtBothEnds) {
  EXPECT_EQ(TrimControl(QStringLiteral("\x01 ab c\t\n")), QStringLiteral("ab c"));
  EXPECT_EQ(TrimControl(QStringLiteral("   ")), QString());
}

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
