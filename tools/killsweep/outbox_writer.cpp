#include "tools/killsweep/outbox_writer.h"

#include "app/gong/gong_store.h"
#include "app/records/pg_database.h"
#include "app/records/records_outbox.h"
#include "tests/support/pg_cluster.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace killsweep {
namespace {

// Runs queued before each upload, and steps per run: enough for a kill to land among the runs.
constexpr int kRuns = 30;
constexpr int kSteps = 10;
// Where the children find the server the sweep started.
constexpr char kUrlVariable[] = "KILLSWEEP_RECORDS_URL";
const QString kRecorder = QStringLiteral("KillSweep");

QString Url() { return qEnvironmentVariable(kUrlVariable); }

bool Fail(QString& error, const QString& why) {
  error = why;
  return false;
}

QVector<veldar::GoNgRecord> RunOf(int generation, int run) {
  QVector<veldar::GoNgStep> steps(kSteps);
  QVector<veldar::GoNgStepResult> results(kSteps, veldar::GoNgStepResult{run * 0.001 + generation, true});
  veldar::GoNgTraceability trace;
  trace.serial = QStringLiteral("G%1-R%2").arg(generation).arg(run);
  trace.station = QStringLiteral("killsweep");
  return veldar::GoNgRunRecords(steps, results, QDateTime::currentDateTime(), trace);
}

std::unique_ptr<veldar::GoNgStore> Store(const QString& folder, QString& error) {
  return veldar::OpenGoNgStore(Url(), folder, false, error);
}

// One figure the server holds, from `statement` over the recorder's runs (bound as :Recorder).
bool ServerFigure(veldar::PgDatabase& db, const QString& statement, qint64& figure, QString& error) {
  QSqlQuery query(db.db());
  if (!query.prepare(statement)) return Fail(error, query.lastError().text());
  query.bindValue(QStringLiteral(":Recorder"), kRecorder);
  if (!query.exec() || !query.next()) return Fail(error, query.lastError().text());
  figure = query.value(0).toLongLong();
  return true;
}

// Before the upload starts again: the outbox passes SQLite's integrity check; how many runs wait.
bool InspectOutbox(const QString& folder, qint64& pending, QString& error) {
  veldar::RecordsDatabase database;
  if (!database.Open(QDir(folder).filePath(QLatin1String(veldar::kRecordsOutboxFile)), error)) return false;
  QSqlQuery check(database.db());
  if (!check.exec(QStringLiteral("PRAGMA integrity_check")) || !check.next() || check.value(0).toString() != "ok")
    return Fail(error, QStringLiteral("outbox integrity check: ") + check.value(0).toString());
  if (!check.exec(QStringLiteral("SELECT COUNT(*) FROM outbox")) || !check.next())
    return Fail(error, QStringLiteral("cannot count the outbox: ") + check.lastError().text());
  pending = check.value(0).toLongLong();
  return true;
}

// The next start: the outbox is whole, the upload started again empties it, and the server holds
// every run queued so far once, with all its steps. Old: runs were still waiting when the upload
// was killed; new: it had finished.
Finding Judge(const QString& folder, int newGeneration, qint64 oldRuns) {
  Finding finding;
  qint64 pending = 0;
  if (!InspectOutbox(folder, pending, finding.reason)) return finding;
  {
    const std::unique_ptr<veldar::GoNgStore> store = Store(folder, finding.reason);
    if (!store || !store->sync(finding.reason)) return finding;
    if (store->pendingRuns() != 0) {
      finding.reason = QStringLiteral("the outbox is not empty after the upload");
      return finding;
    }
  }
  veldar::PgDatabase db;
  if (!db.Open(Url(), finding.reason)) return finding;
  qint64 serials = 0, unwhole = 0, fresh = 0;
  const QString ofRecorder = QStringLiteral(" FROM gong_run r WHERE r.recorder = :Recorder");
  if (!ServerFigure(db, QStringLiteral("SELECT COUNT(*)") + ofRecorder, finding.rows, finding.reason) ||
      !ServerFigure(db, QStringLiteral("SELECT COUNT(DISTINCT r.serial)") + ofRecorder, serials, finding.reason) ||
      !ServerFigure(db,
                    QStringLiteral("SELECT COUNT(*)") + ofRecorder +
                        QStringLiteral(" AND (SELECT COUNT(*) FROM gong_step s WHERE s.run_key = r.run_key) <> %1").arg(kSteps),
                    unwhole, finding.reason) ||
      !ServerFigure(db, QStringLiteral("SELECT COUNT(*)") + ofRecorder + QStringLiteral(" AND r.serial LIKE 'G%1-%'").arg(newGeneration),
                    fresh, finding.reason))
    return finding;
  if (finding.rows != oldRuns + kRuns || serials != finding.rows || unwhole != 0 || fresh != kRuns) {
    finding.reason = QStringLiteral("the server holds %1 runs (%2 serial numbers, %3 of this upload, %4 without all their steps),"
                                    " before the kill %5")
                         .arg(finding.rows)
                         .arg(serials)
                         .arg(fresh)
                         .arg(unwhole)
                         .arg(oldRuns);
    return finding;
  }
  finding.outcome = pending > 0 ? Outcome::Old : Outcome::New;
  return finding;
}

}  // namespace

Writer OutboxUploadWriter() {
  Writer writer;
  writer.name = QStringLiteral("outbox upload");
  writer.files = {QLatin1String(veldar::kRecordsOutboxFile)};
  writer.rowsPerWrite = kRuns;
  writer.unavailable = [] {
    veldar::testing::PgCluster& cluster = veldar::testing::PgCluster::Shared();
    if (!cluster.available()) return QStringLiteral("PostgreSQL is not here: ") + cluster.problem();
    const QString url = cluster.NewDatabase();
    if (url.isEmpty()) return QStringLiteral("cannot make a database on the private cluster");
    qputenv(kUrlVariable, url.toUtf8());
    return QString();
  };
  // An empty outbox and no runs of the recorder on the server.
  writer.prepare = [](const QString& folder, QString& error) {
    const std::unique_ptr<veldar::GoNgStore> store = Store(folder, error);
    return store && store->deleteTable(kRecorder, error);
  };
  writer.write = [](const QString& folder, int generation, const std::function<void()>& ready, QString& error) {
    const std::unique_ptr<veldar::GoNgStore> store = Store(folder, error);
    if (!store) return false;
    for (int run = 0; run < kRuns; ++run)
      if (!store->appendRun(kRecorder, RunOf(generation, run), error)) return false;
    ready();
    return store->sync(error);
  };
  writer.check = [](const QString& folder, int, int newGeneration, qint64 oldRuns) { return Judge(folder, newGeneration, oldRuns); };
  return writer;
}

}  // namespace killsweep
