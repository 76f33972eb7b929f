// Prints the GO/NG records figures: runs of 10 steps appended per second (each run opened,
// written in one transaction and closed, as the runner does), and the time of a Search by a date
// range and by date and time ranges over a table of 10^6 rows.
#include "app/gong/gong_records.h"
#include "bench/gong/gong_bench_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace veldar;

namespace {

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
                       GoNgRunRecords(TenSteps(), TenResults(), QDateTime::currentDateTime(), kBenchTrace), error)) {
      std::printf("append failed: %s\n", qPrintable(error));
      return 1;
    }
    ++runs;
  }
  std::printf("append: %.0f runs of 10 steps per second\n", runs * 1000.0 / timer.elapsed());

  timer.restart();
  if (!FillGoNgBenchTable(folder, QStringLiteral("Big"))) {
    std::printf("filling the table failed\n");
    return 1;
  }
  std::printf("filled 10^6 rows in %.1f s\n", timer.elapsed() / 1000.0);
  const auto search = [](std::optional<std::pair<QDate, QDate>> dates, std::optional<std::pair<QTime, QTime>> times) {
    GoNgSearch s;
    s.dates = dates;
    s.times = times;
    return s;
  };
  TimeSearch(folder, "one day (1000 rows)", search(std::pair{QDate(2025, 6, 1), QDate(2025, 6, 1)}, {}));
  TimeSearch(folder, "ten days (10,000 rows)", search(std::pair{QDate(2025, 6, 1), QDate(2025, 6, 10)}, {}));
  TimeSearch(folder, "one day, 09:00-10:00", search(std::pair{QDate(2025, 6, 1), QDate(2025, 6, 1)}, std::pair{QTime(9, 0), QTime(10, 0)}));
  TimeSearch(folder, "time only 09:00-09:05 (every day)", search({}, std::pair{QTime(9, 0), QTime(9, 5)}));
  return 0;
}
