// Prints the records stores' figures as a table: runs of 10 steps recorded per second by 1, 4 and
// 16 concurrent stations and the 99th percentile of the time a station waits for a run to be
// committed (on a server: queued in the outbox and uploaded), for the SQLite files and a private
// PostgreSQL cluster; the viewer's search of one day in a server table of 10^7 step rows (count
// and first page, and every row of the day); and the outbox's drain rate.
// Usage: records_bench [--seconds S] [--step-rows N]
#include "app/gong/gong_store.h"
#include "app/records/pg_database.h"
#include "tests/support/pg_cluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace veldar;

namespace {

QVector<GoNgRecord> TenStepRun(int n, const QString& station) {
  QVector<GoNgStep> steps;
  QVector<GoNgStepResult> results;
  for (int k = 0; k < 10; ++k) {
    steps << GoNgStep{std::uint8_t(k % 4), 1.5 + k, false, 1, 2.0 + k, 1.0 + k, 0.5};
    results << GoNgStepResult{1.52 + k, true};
  }
  return GoNgRunRecords(steps, results, QDateTime::currentDateTime(),
                        {QStringLiteral("SN%1").arg(n), QStringLiteral("ann"), station, QStringLiteral("bench.gng"), {}});
}

struct Figures {
  double runsPerSecond = 0;
  double p99Ms = 0;
  int failures = 0;
};

// `stations` threads, each a station with its own data folder, record for `seconds`.
Figures Record(const QString& url, int stations, double seconds) {
  std::vector<double> waits;
  std::mutex lock;
  std::atomic<int> failures{0};
  QTemporaryDir shared;
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> threads;
  for (int s = 0; s < stations; ++s) {
    threads.emplace_back([&, s] {
      QTemporaryDir own;
      QString error;
      const QString station = QStringLiteral("st%1").arg(s);
      std::unique_ptr<GoNgStore> store = OpenGoNgStore(url, url.isEmpty() ? shared.path() : own.path(), true, error);
      if (!store) return void(++failures);
      std::vector<double> mine;
      for (int n = 0; clock.elapsed() < seconds * 1000; ++n) {
        const QVector<GoNgRecord> run = TenStepRun(n, station);
        QElapsedTimer wait;
        wait.start();
        // Each station its own records file, as stations keep them without a server.
        if (!store->appendRun(url.isEmpty() ? station : QStringLiteral("Line"), run, error)) ++failures;
        mine.push_back(wait.nsecsElapsed() / 1e6);
      }
      if (store->pendingRuns() > 0) ++failures;
      const std::lock_guard<std::mutex> guard(lock);
      waits.insert(waits.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();
  Figures figures;
  figures.failures = failures;
  if (waits.empty()) return figures;
  std::sort(waits.begin(), waits.end());
  figures.runsPerSecond = waits.size() / (clock.elapsed() / 1000.0);
  figures.p99Ms = waits[std::min(waits.size() - 1, size_t(waits.size() * 0.99))];
  return figures;
}

bool Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery query(db);
  if (query.exec(sql)) return true;
  std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
  return false;
}

double Ms(QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 5;
  qint64 stepRows = 10'000'000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (QByteArray(argv[i]) == "--seconds") seconds = QByteArray(argv[i + 1]).toDouble();
    if (QByteArray(argv[i]) == "--step-rows") stepRows = QByteArray(argv[i + 1]).toLongLong();
  }
  testing::PgCluster cluster;
  if (!cluster.available()) {
    std::printf("no PostgreSQL: %s\n", qPrintable(cluster.problem()));
    return 1;
  }
  std::printf("%-12s %9s %10s %16s\n", "store", "stations", "runs/s", "p99 commit ms");
  for (const bool server : {false, true}) {
    for (const int stations : {1, 4, 16}) {
      const Figures f = Record(server ? cluster.NewDatabase() : QString(), stations, seconds);
      std::printf("%-12s %9d %10.1f %16.2f%s\n", server ? "PostgreSQL" : "SQLite", stations, f.runsPerSecond, f.p99Ms,
                  f.failures ? qPrintable(QStringLiteral("  (%1 failed)").arg(f.failures)) : "");
    }
  }

  // A day's search among `stepRows` step rows: 1000 runs of 10 steps a day.
  const QString url = cluster.NewDatabase();
  PgDatabase db;
  QString error;
  if (!db.Open(url, error)) return std::fprintf(stderr, "%s\n", qPrintable(error)), 1;
  QElapsedTimer timer;
  timer.start();
  const qint64 runs = stepRows / 10;
  const bool filled =
      Exec(db.db(), QStringLiteral("INSERT INTO gong_run (run_key, recorder, recorded_at, run_date, run_time, serial, station)"
                                   " SELECT (lpad(to_hex((extract(epoch FROM t) * 1000)::bigint), 12, '0') || '7'"
                                   " || substr(md5(g::text), 1, 19))::uuid, 'Big', t, t::date, t::time(0), 'SN' || g, 'st' || g % 16"
                                   " FROM (SELECT g, timestamp '2024-01-01' + g * interval '86.4 seconds' AS t"
                                   " FROM generate_series(0, %1) g) AS runs")
                        .arg(runs - 1)) &&
      Exec(db.db(), QStringLiteral("INSERT INTO gong_step SELECT run_key, s, 'CC', 1.5, 1.52, 'V', 1.6, 1.4, 0.5, false,"
                                   " true, true FROM gong_run, generate_series(1, 10) s")) &&
      Exec(db.db(), QStringLiteral("VACUUM ANALYZE"));  // as the server's autovacuum would soon after
  if (!filled) return 1;
  std::printf("filled %lld step rows in %.0f s\n", static_cast<long long>(stepRows), timer.elapsed() / 1000.0);
  std::unique_ptr<GoNgStore> store = OpenGoNgStore(url, QTemporaryDir().path(), true, error);
  GoNgSearch day;
  day.dates = std::pair{QDate(2025, 6, 1), QDate(2025, 6, 1)};
  for (int round = 0; round < 3; ++round) {
    qint64 count = 0;
    QVector<GoNgRecord> page;
    timer.restart();
    store->count(QStringLiteral("Big"), day, count, error);
    store->page(QStringLiteral("Big"), day, 0, 256, page, error);
    const double firstScreen = Ms(timer);
    timer.restart();
    qint64 all = 0;
    store->forEach(QStringLiteral("Big"), day, [&](const GoNgRecord&) { return ++all, true; }, error);
    std::printf("one day of %lld rows: count and first page %.1f ms, every row %.1f ms%s\n", static_cast<long long>(count),
                firstScreen, Ms(timer), error.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(error)));
  }

  // How the server ran a day's page, for reading the figures above.
  QSqlQuery plan(db.db());
  if (plan.exec(QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF) SELECT * FROM gong_records WHERE recorder = 'Big'"
                               " AND \"CurrentDate\" >= '2025-06-01' AND \"CurrentDate\" <= '2025-06-01'"
                               " ORDER BY \"Run\" + 0, \"Step\" LIMIT 256")))
    while (plan.next()) std::printf("  %s\n", qPrintable(plan.value(0).toString()));

  // The outbox's drain rate: runs queued by a station that does not upload, then uploaded.
  QTemporaryDir station;
  const QString drainUrl = cluster.NewDatabase();
  std::unique_ptr<GoNgStore> queued = OpenGoNgStore(drainUrl, station.path(), false, error);
  constexpr int kQueued = 2000;
  for (int n = 0; n < kQueued; ++n) queued->appendRun(QStringLiteral("Line"), TenStepRun(n, QStringLiteral("st")), error);
  timer.restart();
  const bool drained = queued->sync(error);
  std::printf("outbox drain: %d runs of 10 steps in %.2f s, %.0f runs/s%s\n", kQueued, timer.elapsed() / 1000.0,
              kQueued / (timer.elapsed() / 1000.0), drained ? "" : qPrintable(QStringLiteral(" (%1)").arg(error)));
  return 0;
}
