// Prints the GO/NG records figures: runs of 10 steps appended per second (each run opened,
// written in one transaction and closed, as the runner does), and the time of a Search by a date
// range and by date and time ranges over a table of 10^6 rows.
#include "app/gong/gong_records.h"
#include "app/records/records_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace veldar;

namespace {

QVector<GoNgStep> TenSteps() {
  QVector<GoNgStep> steps;
  for (int k = 0; k < 10; ++k) steps.push_back(GoNgStep{2, 1.0 + k, false, 2, 1.1 + k, 0.9 + k, 0.5});
  return steps;
}

QVector<GoNgStepResult> Results() {
  QVector<GoNgStepResult> results;
  for (int k = 0; k < 10; ++k) results.push_back({1.0 + k, true});
  return results;
}

const GoNgTraceability kTrace{QStringLiteral("SN"), QStringLiteral("ann"), QStringLiteral("bench"),
                              QStringLiteral("psu.gng"), QStringLiteral("ab")};

// One million rows: 100,000 runs of 10 steps, 100 runs a day over 1000 days.
bool Fill(const QString& folder) {
  QString error;
  const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
  if (!AppendGoNgRun(folder, QStringLiteral("Big"), GoNgRunRecords(TenSteps(), Results(), start, kTrace), error)) return false;
  RecordsDatabase db;
  if (!db.Open(folder + QStringLiteral("/Big.db"), error)) return false;
  db.db().transaction();
  QSqlQuery insert(db.db());
  insert.prepare(QStringLiteral("INSERT INTO \"Big\" VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
  for (int run = 1; run < 100000; ++run) {
    const QDateTime at = start.addDays(run / 100).addSecs((run % 100) * 300);
    for (const GoNgRecord& r : GoNgRunRecords(TenSteps(), Results(), at, kTrace)) {
      const QVariantList values = {r.mode, r.setting, r.actual, r.readChoice, r.upperLimit, r.lowerLimit, r.delay,
                                   r.shorted, r.pass, r.date.toString(Qt::ISODate), r.time.toString(Qt::ISODate),
                                   r.trace.serial, r.trace.operatorName, r.trace.station, r.trace.tableFile, r.trace.tableHash};
      for (int c = 0; c < values.size(); ++c) insert.bindValue(c, values[c]);
      if (!insert.exec()) return false;
    }
  }
  return db.db().commit();
}

void TimeSearch(const QString& folder, const char* what, const GoNgSearch& search) {
  QVector<GoNgRecord> found;
  QString error;
  QElapsedTimer timer;
  timer.start();
  const bool ok = SearchGoNgRecords(folder, QStringLiteral("Big"), search, found, error);
  std::printf("search %-36s %8.1f ms, %lld rows%s\n", what, timer.nsecsElapsed() / 1e6, static_cast<long long>(found.size()),
              ok ? "" : " (failed)");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString folder = dir.path();
  QString error;

  QElapsedTimer timer;
  timer.start();
  int runs = 0;
  while (timer.elapsed() < 3000) {
    if (!AppendGoNgRun(folder, QStringLiteral("Append"),
                       GoNgRunRecords(TenSteps(), Results(), QDateTime::currentDateTime(), kTrace), error)) {
      std::printf("append failed: %s\n", qPrintable(error));
      return 1;
    }
    ++runs;
  }
  std::printf("append: %.0f runs of 10 steps per second\n", runs * 1000.0 / timer.elapsed());

  timer.restart();
  if (!Fill(folder)) {
    std::printf("filling the table failed\n");
    return 1;
  }
  std::printf("filled 10^6 rows in %.1f s\n", timer.elapsed() / 1000.0);
  TimeSearch(folder, "one day (1000 rows)", {std::pair{QDate(2025, 6, 1), QDate(2025, 6, 1)}, {}, {}});
  TimeSearch(folder, "ten days (10,000 rows)", {std::pair{QDate(2025, 6, 1), QDate(2025, 6, 10)}, {}, {}});
  TimeSearch(folder, "one day, 09:00-10:00", {std::pair{QDate(2025, 6, 1), QDate(2025, 6, 1)}, std::pair{QTime(9, 0), QTime(10, 0)}, {}});
  TimeSearch(folder, "time only 09:00-09:05 (every day)", {{}, std::pair{QTime(9, 0), QTime(9, 5)}, {}});
  return 0;
}
