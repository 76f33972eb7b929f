// Report figures on a known set: mean, sample deviation, extremes, capability against the limits,
// the yield over units tested more than once, and the histogram's bins.
#include "app/gong/gong_statistics.h"

#include <gtest/gtest.h>

namespace veldar {
namespace {

TEST(GoNgStatistics, KnownSetGivesItsFigures) {
  // Mean 5, sample deviation sqrt(32/7) for 2, 4, 4, 4, 5, 5, 7, 9.
  const GoNgStepStatistics s = StepStatistics({2, 4, 4, 4, 5, 5, 7, 9}, 0, 12);
  const double sigma = std::sqrt(32.0 / 7.0);
  EXPECT_EQ(s.values.size(), 8);
  EXPECT_DOUBLE_EQ(s.mean, 5);
  EXPECT_DOUBLE_EQ(s.standardDeviation, sigma);
  EXPECT_DOUBLE_EQ(s.minimum, 2);
  EXPECT_DOUBLE_EQ(s.maximum, 9);
  ASSERT_TRUE(s.cp && s.cpk);
  EXPECT_DOUBLE_EQ(*s.cp, 12 / (6 * sigma));
  EXPECT_DOUBLE_EQ(*s.cpk, 5 / (3 * sigma));  // nearer the lower limit
  // No spread, one value or crossed limits: no capability.
  EXPECT_FALSE(StepStatistics({3, 3, 3}, 0, 12).cp);
  EXPECT_FALSE(StepStatistics({3}, 0, 12).cpk);
  EXPECT_FALSE(StepStatistics({2, 4}, 12, 0).cp);
  EXPECT_EQ(StepStatistics({}, 0, 1).values.size(), 0);
}

GoNgRecord Row(const char* serial, int second, bool pass, double actual) {
  GoNgRecord r;
  r.mode = QStringLiteral("CC");
  r.readChoice = QStringLiteral("I");
  r.upperLimit = 2;
  r.lowerLimit = 1;
  r.actual = actual;
  r.pass = pass ? QStringLiteral("Pass") : QStringLiteral("No Pass");
  r.date = QDate(2026, 12, 12);
  r.time = QTime(10, 0, second);
  r.trace.serial = QString::fromLatin1(serial);
  return r;
}

TEST(GoNgStatistics, YieldCountsUnitsFirstAndFinal) {
  // A fails then passes, B passes, C fails twice, one run without a serial passes; runs of two steps.
  const QVector<GoNgRecord> records = {
      Row("A", 1, true, 1.5), Row("A", 1, false, 2.5), Row("B", 2, true, 1.2), Row("B", 2, true, 1.8),
      Row("A", 3, true, 1.4), Row("A", 3, true, 1.6), Row("C", 4, false, 0.5), Row("C", 4, true, 1.5),
      Row("C", 5, false, 0.4), Row("C", 5, true, 1.5), Row("", 6, true, 1.5),  Row("", 6, true, 1.5),
  };
  const QVector<QVector<GoNgRecord>> runs = SplitGoNgRuns(records);
  ASSERT_EQ(runs.size(), 6);
  const GoNgYield yield = YieldOf(runs);
  EXPECT_EQ(yield.runs, 6);
  EXPECT_EQ(yield.passedRuns, 3);
  EXPECT_EQ(yield.units, 4);
  EXPECT_EQ(yield.firstPassUnits, 2);  // B and the unnamed one
  EXPECT_EQ(yield.finalPassUnits, 3);  // A, B and the unnamed one
  const QVector<GoNgStepStatistics> steps = StatisticsPerStep(runs);
  ASSERT_EQ(steps.size(), 2);
  EXPECT_EQ(steps[0].values, (QVector<double>{1.5, 1.2, 1.4, 0.5, 0.4, 1.5}));
  EXPECT_DOUBLE_EQ(steps[1].upperLimit, 2);
}

TEST(GoNgStatistics, HistogramCoversTheValuesAndLimits) {
  const Histogram h = HistogramOf({1.0, 1.1, 1.9, 5.0}, 0.0, 2.0, 5);
  ASSERT_EQ(h.counts.size(), 5);
  EXPECT_LT(h.from, 0.0);
  EXPECT_GT(h.to, 5.0);
  int total = 0;
  for (int count : h.counts) total += count;
  EXPECT_EQ(total, 4);
  EXPECT_EQ(h.counts.back(), 1);  // 5.0 alone in the top bin
  const Histogram flat = HistogramOf({3, 3}, 3, 3, 4);
  EXPECT_LT(flat.from, flat.to);
}

}  // namespace
}  // namespace veldar
