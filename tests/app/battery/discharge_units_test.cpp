// The list grid's duration rules.
#include "app/battery/discharge_units.h"

#include <gtest/gtest.h>

namespace veldar {
namespace {

// Plain scaling: 1500 ms is 1.5 s, 2 h is 120 min, 0.5 min is 30000 ms.
TEST(DischargeUnits, ConvertsBetweenUnitsAndFloorsShortDurations) {
  EXPECT_DOUBLE_EQ(ConvertDuration(1500, DurationUnit::Milliseconds, DurationUnit::Seconds), 1.5);
  EXPECT_DOUBLE_EQ(ConvertDuration(2, DurationUnit::Hours, DurationUnit::Minutes), 120);
  EXPECT_DOUBLE_EQ(ConvertDuration(0.5, DurationUnit::Minutes, DurationUnit::Milliseconds), 30000);
  struct Case {
    DurationUnit unit;
    double entered, kept;
  } cases[] = {
      {DurationUnit::Seconds, 0.2, 0.3},      {DurationUnit::Seconds, 0.3, 0.3},
      {DurationUnit::Minutes, 0.004, 0.01},   {DurationUnit::Minutes, 0.006, 0.006},
      {DurationUnit::Hours, 0.00005, 0.0005}, {DurationUnit::Milliseconds, 100, 300},
  };
  // Short entries are raised to a floor per unit: 0.2 s becomes 0.3 while 0.3 stays; 0.004 min
  // becomes 0.01 while 0.006 stays.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FloorDuration(c.entered, c.unit), c.kept) << c.entered;
  // The 3 becomes 180, that is 3 × 60, while the 2.0 is kept.
  EXPECT_EQ(StepsInSeconds({{2.0, 3}}, DurationUnit::Minutes), (QVector<DischargeStep>{{2.0, 180}}));
}

}  // namespace
}  // namespace veldar
