/*
 * Builds the benchmark's fixed ten-step table and its results, and fills a records table by having
 * AppendGoNgRuns call back once per run until the callback returns false.
 */
#include "bench/gong/gong_bench_table.h"

namespace veldar {

QVector<GoNgStep> TenSteps() {
  QVector<GoNgStep> steps;
  for (int k = 0; k < 10; ++k) steps.push_back(GoNgStep{2, 1.0 + k, false, 2, 1.1 + k, 0.9 + k, 0.5});
  return steps;
}

QVector<GoNgStepResult> TenResults() {
  QVector<GoNgStepResult> results;
  for (int k = 0; k < 10; ++k) results.push_back({1.0 + k, true});
  return results;
}

const GoNgTraceability kBenchTrace{QStringLiteral("SN"), QStringLiteral("ann"), QStringLiteral("bench"),
                                   QStringLiteral("psu.gng"), QStringLiteral("ab")};

bool FillGoNgBenchTable(const QString& folder, const QString& name) {
  QString error;
  const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
  const QVector<GoNgStep> steps = TenSteps();
  const QVector<GoNgStepResult> results = TenResults();
  int run = 0;
  return AppendGoNgRuns(
      folder, name,
      [&](QVector<GoNgRecord>& records) {
        if (run == 100000) return false;
        // Run n is dated n / 100 days after the start, at (n % 100) × 300 s past 08:00. Run 250
        // falls two days in, at 08:50, and each day's runs span 08:00 to 16:15.
        records = GoNgRunRecords(steps, results, start.addDays(run / 100).addSecs((run % 100) * 300), kBenchTrace);
        ++run;
        return true;
      },
      error);
}

}  // namespace veldar
