// Report figures summed up by the records file itself, on runs recorded as the runner records
// them: many runs in the same second, steps that were not judged (counted apart, never as 0),
// two GO/NG tables in one recorder (a block each), the yield over units tested more than once,
// the population covered and the histogram's bins.
#include "app/gong/gong_statistics.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace veldar {
namespace {

const QDateTime kSecond(QDate(2026, 12, 12), QTime(10, 0, 0));

GoNgTraceability Trace(const char* serial, const char* hash = "aa") {
  return {QString::fromLatin1(serial), QStringLiteral("ann"), QStringLiteral("bench"), QStringLiteral("t.gng"),
          QString::fromLatin1(hash)};
}

// Runs of a one-step table (CC 1.5, limits 0 and 12); an empty value is a step not judged.
void Record(const QString& folder, const QVector<std::optional<double>>& values, const QDateTime& at = kSecond) {
  const QVector<GoNgStep> steps = {GoNgStep{2, 1.5, false, 1, 12, 0, 0.5}};
  for (const std::optional<double>& value : values) {
    const GoNgStepResult result{value, value ? std::optional<bool>(true) : std::nullopt};
    QString error;
    ASSERT_TRUE(AppendGoNgRun(folder, QStringLiteral("R"), GoNgRunRecords(steps, {result}, at, Trace("")), error))
        << error.toStdString();
  }
}

GoNgSummary Summary(const QString& folder, const GoNgSearch& search = {}) {
  GoNgSummary summary;
  QString error;
  EXPECT_TRUE(SummarizeGoNgRecords(folder, QStringLiteral("R"), search, summary, error)) << error.toStdString();
  return summary;
}

TEST(GoNgStatistics, KnownSetInOneSecondWithUnjudgedStepsGivesItsFigures) {
  QTemporaryDir dir;
  // Mean 5, sample deviation sqrt(32/7) for 2, 4, 4, 4, 5, 5, 7, 9; two steps not judged among them.
  Record(dir.path(), {2, 4, std::nullopt, 4, 4, 5, 5, std::nullopt, 7, 9});
  const GoNgSummary summary = Summary(dir.path());
  EXPECT_EQ(summary.yield.runs, 10);  // ten runs in one second stay ten runs
  EXPECT_EQ(summary.yield.passedRuns, 8);
  ASSERT_EQ(summary.tables.size(), 1);
  ASSERT_EQ(summary.tables[0].steps.size(), 1);
  const GoNgStepStatistics& s = summary.tables[0].steps[0];
  const double sigma = std::sqrt(32.0 / 7.0);
  EXPECT_EQ(s.count, 8);
  EXPECT_EQ(s.notJudged, 2);
  EXPECT_DOUBLE_EQ(s.mean, 5);
  EXPECT_NEAR(s.standardDeviation, sigma, 1e-12);
  EXPECT_DOUBLE_EQ(s.minimum, 2);
  EXPECT_DOUBLE_EQ(s.maximum, 9);
  ASSERT_TRUE(s.cp && s.cpk);
  EXPECT_NEAR(*s.cp, 12 / (6 * sigma), 1e-12);
  EXPECT_NEAR(*s.cpk, 5 / (3 * sigma), 1e-12);  // nearer the lower limit
  qint64 binned = 0;
  for (qint64 count : s.histogram.counts) binned += count;
  EXPECT_EQ(binned, 8);  // the unjudged steps are in no bin
  EXPECT_EQ(s.histogram.counts[HistogramBin(s.histogram, 9)], 1);
}

TEST(GoNgStatistics, CapabilityNeedsSpreadAndOrderedLimits) {
  EXPECT_FALSE(StepStatistics(3, 3, 0, 3, 3, 0, 12).cp);
  EXPECT_FALSE(StepStatistics(1, 3, 0, 3, 3, 0, 12).cpk);
  EXPECT_FALSE(StepStatistics(2, 3, 2, 2, 4, 12, 0).cp);
  EXPECT_EQ(StepStatistics(0, 0, 0, 0, 0, 0, 1).count, 0);
}

TEST(GoNgStatistics, YieldCountsUnitsFirstAndFinalInOneSecond) {
  QTemporaryDir dir;
  // A fails then passes, B passes, C fails twice (once for a step not judged), one run without a
  // serial passes; two steps a run, every run in the same second. Runs that ended in a link error
  // (D's only run, B's last and A's first) say nothing of their units and change none of it.
  const QVector<GoNgStep> steps = {GoNgStep{2, 1.5, false, 2, 2, 1, 0.5}, GoNgStep{2, 1.5, false, 2, 2, 1, 0.5}};
  const struct {
    const char* serial;
    QVector<GoNgStepResult> results;
    bool linkError = false;
  } runs[] = {
      {"A", {{1.5, true}, {}}, true},     {"A", {{1.5, true}, {2.5, false}}}, {"B", {{1.2, true}, {1.8, true}}},
      {"A", {{1.4, true}, {1.6, true}}}, {"C", {{0.5, false}, {1.5, true}}}, {"C", {{}, {1.5, true}}},
      {"", {{1.5, true}, {1.5, true}}},  {"D", {{}, {}}, true},              {"B", {{1.3, true}, {}}, true},
  };
  for (const auto& run : runs) {
    QString error;
    ASSERT_TRUE(AppendGoNgRun(dir.path(), QStringLiteral("R"),
                              GoNgRunRecords(steps, run.results, kSecond, Trace(run.serial), run.linkError), error));
  }
  const GoNgSummary summary = Summary(dir.path());
  EXPECT_EQ(summary.yield.linkErrorRuns, 3);
  EXPECT_EQ(summary.yield.runs, 6);
  EXPECT_EQ(summary.yield.passedRuns, 3);
  EXPECT_EQ(summary.yield.units, 4);
  EXPECT_EQ(summary.yield.firstPassUnits, 2);  // B and the unnamed one
  EXPECT_EQ(summary.yield.finalPassUnits, 3);  // A, B and the unnamed one
  ASSERT_EQ(summary.tables.size(), 1);
  ASSERT_EQ(summary.tables[0].steps.size(), 2);
  // The values the link-error runs did judge are measurements all the same.
  EXPECT_EQ(summary.tables[0].steps[0].count, 7);
  EXPECT_EQ(summary.tables[0].steps[0].notJudged, 2);
  EXPECT_DOUBLE_EQ(summary.tables[0].steps[0].minimum, 0.5);  // not the unjudged step's 0
  EXPECT_EQ(summary.tables[0].steps[1].count, 6);
}

TEST(GoNgStatistics, TwoTablesGiveABlockEachAndThePopulationSaysSo) {
  QTemporaryDir dir;
  const QVector<GoNgStep> first = {GoNgStep{2, 1.5, false, 1, 12, 11, 0.5}};
  const QVector<GoNgStep> second = {GoNgStep{1, 5, false, 2, 0.2, 0.1, 0.5}, GoNgStep{1, 6, false, 2, 0.3, 0.2, 0.5}};
  QString error;
  for (int day = 0; day < 3; ++day)
    ASSERT_TRUE(AppendGoNgRun(dir.path(), QStringLiteral("R"),
                              GoNgRunRecords(first, {{11.5, true}}, kSecond.addDays(day), Trace("S1", "11")), error));
  ASSERT_TRUE(AppendGoNgRun(dir.path(), QStringLiteral("R"),
                            GoNgRunRecords(second, {{0.15, true}, {0.25, true}}, kSecond, Trace("S2", "22")), error));
  const GoNgSummary summary = Summary(dir.path());
  EXPECT_EQ(summary.population.records, 5);
  EXPECT_EQ(summary.population.tables, 2);
  EXPECT_EQ(summary.population.from, kSecond.date());
  EXPECT_EQ(summary.population.to, kSecond.date().addDays(2));
  EXPECT_EQ(summary.yield.units, 2);
  ASSERT_EQ(summary.tables.size(), 2);
  EXPECT_EQ(summary.tables[0].tableHash, QStringLiteral("11"));
  EXPECT_EQ(summary.tables[0].runs, 3);
  ASSERT_EQ(summary.tables[0].steps.size(), 1);
  EXPECT_DOUBLE_EQ(summary.tables[0].steps[0].upperLimit, 12);
  ASSERT_EQ(summary.tables[1].steps.size(), 2);
  EXPECT_DOUBLE_EQ(summary.tables[1].steps[0].mean, 0.15);  // step 1 of the other table, not mixed in
  EXPECT_DOUBLE_EQ(summary.tables[1].steps[1].upperLimit, 0.3);

  // A search narrows the population.
  GoNgSearch search;
  search.serial = QStringLiteral("S2");
  const GoNgSummary narrowed = Summary(dir.path(), search);
  EXPECT_EQ(narrowed.population.records, 2);
  EXPECT_EQ(narrowed.population.tables, 1);
}

TEST(GoNgStatistics, HistogramRangeCoversTheValuesAndLimits) {
  const Histogram h = HistogramRange(1.0, 5.0, 0.0, 2.0, 5);
  ASSERT_EQ(h.counts.size(), 5);
  EXPECT_LT(h.from, 0.0);
  EXPECT_GT(h.to, 5.0);
  EXPECT_EQ(HistogramBin(h, 5.0), 4);
  EXPECT_EQ(HistogramBin(h, -100.0), 0);
  const Histogram flat = HistogramRange(3, 3, 3, 3, 4);
  EXPECT_LT(flat.from, flat.to);
}

}  // namespace
}  // namespace veldar
