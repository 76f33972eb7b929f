/*
 * Implements the records store on a PostgreSQL server. appendRun never writes to the server
 * itself: it queues the run's payload in the local outbox, and sync drains that outbox, setting a
 * pause when the server could not be reached. Reads, counts, deletions, the yield query and the
 * privilege check share one connection, db_, which is opened on first use. Each cursor opens a
 * connection of its own, so a long read can run beside the other calls. summarize streams the
 * matching rows into a temporary records file and sums them with the same code the files use.
 */
#include "app/gong/gong_store_pg.h"

#include "app/gong/gong_upload.h"
#include "app/records/recorder_name.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace veldar {

namespace {

// Seconds a station waits after an unreachable server before a recording tries it again.
constexpr int kRetrySeconds = 30;

// The order of the records files, the order runs were stored in. "+ 0" keeps the planner from
// walking every run's number for a page of a day: it takes the day's runs by the date index.
constexpr char kRowsInOrder[] = " ORDER BY \"Run\" + 0, \"Step\"";
// The order the runs were tested in, whenever their stations uploaded them: a unit's first and last
// runs across a line's stations.
constexpr char kRowsAsTested[] = " ORDER BY recorded_at, \"Run\", \"Step\"";

// Sets `error` from the query's last error and returns false, so it can end an `&&` chain or stand
// after `||` in the calls below.
bool Fail(const QSqlQuery& query, QString& error) {
  error = PlainPgError(query.lastError());
  return false;
}

// Prepares `statement` (which holds the search's conditions) and binds the recorder and the search.
bool Prepare(QSqlQuery& query, const QString& statement, const QString& recorderName, const GoNgSearch& search,
             QString& error) {
  // The statement must already hold the placeholders that BindGoNgSearch fills, so it has to be
  // built with Where() from this same `search`.
  if (!query.prepare(statement)) return Fail(query, error);
  query.bindValue(QStringLiteral(":Recorder"), recorderName);
  BindGoNgSearch(query, search);
  return true;
}

QString Where(const GoNgSearch& search) { return GoNgWhereClause(search, GoNgSqlDialect::PostgreSQL); }

// Streams matching rows forward only over a connection that belongs to the cursor, not to the
// store.
class PgGoNgCursor final : public GoNgCursor {
 public:
  // The query is dropped in the destructor body, before any member is destroyed, so it never
  // outlives the connection held in database_.
  ~PgGoNgCursor() override { query_.reset(); }

  // Connects anew to `url` rather than borrowing the store's db_, so the rows can be read while
  // the store runs other statements.
  bool open(const QString& url, const QString& recorderName, const GoNgSearch& search, const char* order, QString& error) {
    if (!database_.Open(url, error)) return false;
    query_ = std::make_unique<QSqlQuery>(database_.db());
    // A forward-only query lets the driver drop each row once it has been read, instead of keeping
    // rows so it can go back.
    query_->setForwardOnly(true);
    if (!Prepare(*query_, QStringLiteral("SELECT * FROM gong_records%1%2").arg(Where(search), QLatin1String(order)),
                 recorderName, search, error))
      return false;
    if (!query_->exec()) return Fail(*query_, error);
    // The column positions are looked up once from the result and reused for every row that next()
    // converts.
    positions_ = GoNgColumnPositions(*query_);
    return true;
  }

  bool next(GoNgRecord& record, QString& error) override {
    // False marks both the end of the rows and a failure. Only a failure fills `error`; at the
    // normal end `error` is left as it was.
    if (!query_->next()) {
      if (query_->lastError().isValid()) Fail(*query_, error);
      return false;
    }
    record = GoNgRecordOf(*query_, positions_);
    return true;
  }

 private:
  PgDatabase database_;
  std::unique_ptr<QSqlQuery> query_;
  QVector<int> positions_;
};

// Picks the gong_run column that yield() groups by. Day is cast to text so the group column is
// text for every choice. Recorder, and any value the switch does not name, falls through to
// r.recorder.
QString GroupColumn(GoNgYieldBy by) {
  switch (by) {
    case GoNgYieldBy::Station: return QStringLiteral("r.station");
    case GoNgYieldBy::Table: return QStringLiteral("r.table_file");
    case GoNgYieldBy::Day: return QStringLiteral("r.run_date::text");
    case GoNgYieldBy::Operator: return QStringLiteral("r.operator");
    case GoNgYieldBy::Recorder: break;
  }
  return QStringLiteral("r.recorder");
}

}  // namespace

bool PgGoNgStore::connect(QString& error) { return db_.isOpen() || db_.Open(url_, error); }

bool PgGoNgStore::recorderNames(QStringList& names, QString& error) {
  names.clear();
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  // COLLATE "C" sorts the names by their bytes, whatever the server's locale is.
  if (!query.exec(QStringLiteral("SELECT recorder FROM gong_run GROUP BY recorder ORDER BY recorder COLLATE \"C\"")))
    return Fail(query, error);
  while (query.next()) names << query.value(0).toString();
  return true;
}

bool PgGoNgStore::appendRun(const QString& recorderName, const QVector<GoNgRecord>& run, QString& error) {
  // The name is checked before queuing, so a bad name never reaches the outbox.
  if (!CheckRecorderName(recorderName, error)) return false;
  // The run key is made here, once, and is stored with the entry. Every later upload try sends the
  // same key, which UploadGoNgRun's ON CONFLICT DO NOTHING turns into no second copy.
  if (!outbox_.Enqueue({0, NewRunKey(), QLatin1String(kGoNgOutboxKind), recorderName, GoNgRunPayload(run)}, error))
    return false;
  // A default QDeadlineTimer is already expired, so the first run uploads at once. After a sync
  // the timer is either Forever (try now) or 30 s after an unreachable server, and runs recorded
  // in those 30 s only queue.
  if (uploadAtOnce_ && (retryAfter_.isForever() || retryAfter_.hasExpired())) {
    QString uploadError;
    // The result is ignored, and appendRun still reports success: the run is already safe in the
    // outbox.
    sync(uploadError);  // what could not go now waits in the outbox
  }
  return true;
}

// A failure of Pending is not reported; the count stays 0 in that case.
qint64 PgGoNgStore::pendingRuns() {
  qint64 count = 0;
  QString error;
  outbox_.Pending(count, error);
  return count;
}

bool PgGoNgStore::sync(QString& error) {
  DrainResult result;
  const bool drained = DrainRecordsOutbox(outbox_, db_, url_, result, error);
  // Only an unreachable server starts the pause (30 × 1000 ms). Every other outcome, a failed
  // upload of another kind included, sets Forever, which appendRun reads as "try now".
  retryAfter_ = result.unreachable ? QDeadlineTimer(kRetrySeconds * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
  return drained;
}

// Rows come in kRowsInOrder; on failure the result is nullptr with the reason in `error`.
std::unique_ptr<GoNgCursor> PgGoNgStore::cursor(const QString& recorderName, const GoNgSearch& search, QString& error) {
  auto rows = std::make_unique<PgGoNgCursor>();
  if (!rows->open(url_, recorderName, search, kRowsInOrder, error)) return nullptr;
  return rows;
}

bool PgGoNgStore::count(const QString& recorderName, const GoNgSearch& search, qint64& count, QString& error) {
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  if (!Prepare(query, QStringLiteral("SELECT COUNT(*) FROM gong_records%1").arg(Where(search)), recorderName, search, error))
    return false;
  // An exec failure and a missing result row are both reported through Fail.
  if (!query.exec() || !query.next()) return Fail(query, error);
  count = query.value(0).toLongLong();
  return true;
}

bool PgGoNgStore::page(const QString& recorderName, const GoNgSearch& search, qint64 offset, int limit,
                       QVector<GoNgRecord>& records, QString& error) {
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  query.setForwardOnly(true);
  // Example: offset 200, limit 100 returns the 201st to 300th matching rows in kRowsInOrder.
  // Without that fixed order, pages could overlap or skip rows.
  if (!Prepare(query,
               QStringLiteral("SELECT * FROM gong_records%1%2 LIMIT %3 OFFSET %4")
                   .arg(Where(search), QLatin1String(kRowsInOrder))
                   .arg(limit)
                   .arg(offset),
               recorderName, search, error))
    return false;
  if (!query.exec()) return Fail(query, error);
  // `records` is cleared only after the query ran, so a failure leaves the previous page in place.
  records.clear();
  const QVector<int> positions = GoNgColumnPositions(query);
  while (query.next()) records << GoNgRecordOf(query, positions);
  return true;
}

// Every condition of a search holds for a whole run, so whole runs go, their steps with them.
bool PgGoNgStore::deleteRecords(const QString& recorderName, const GoNgSearch& search, int& deleted, QString& error) {
  // The count and the delete run in one transaction, so `deleted` tells the rows that the same
  // transaction removed. It counts the matching rows (steps), not runs.
  if (!connect(error)) return false;
  QSqlDatabase& db = db_.db();
  if (!db.transaction()) {
    error = PlainPgError(db.lastError());
    return false;
  }
  QSqlQuery query(db);
  bool done = Prepare(query, QStringLiteral("SELECT COUNT(*) FROM gong_records%1").arg(Where(search)), recorderName, search,
                      error) &&
              ((query.exec() && query.next()) || Fail(query, error));
  deleted = done ? query.value(0).toInt() : 0;
  done = done &&
         Prepare(query,
                 QStringLiteral("DELETE FROM gong_run WHERE run_key IN (SELECT run_key FROM gong_records%1)").arg(Where(search)),
                 recorderName, search, error) &&
         (query.exec() || Fail(query, error));
  if (done && db.commit()) return true;
  // A reason already set by a failed step is kept; only a failed commit or begin takes the
  // database's error here.
  if (error.isEmpty()) error = PlainPgError(db.lastError());
  // A rollback also follows a failed commit, and `deleted` goes back to 0 because nothing was
  // removed.
  db.rollback();
  deleted = 0;
  return false;
}

// An empty search matches every row of this recorder, so all its runs are deleted; the server
// holds no per-recorder table to drop.
bool PgGoNgStore::deleteTable(const QString& recorderName, QString& error) {
  int deleted = 0;
  return deleteRecords(recorderName, {}, deleted, error);
}

// The figures come from the same code as a records file's: the matching rows are copied, run by
// run in the order they were tested, into a temporary file and summed up there.
bool PgGoNgStore::summarize(const QString& recorderName, const GoNgSearch& search, GoNgSummary& summary, QString& error,
                            const std::function<bool(int stage, int stages)>& progress) {
  // The temporary folder, with the records file made in it, is removed when `folder` goes out of
  // scope at return.
  const QTemporaryDir folder;
  auto rows = std::make_unique<PgGoNgCursor>();
  // When the folder is invalid the cursor is never opened and `error` is still empty, so the
  // folder message is used; a cursor failure keeps its own reason.
  if (!folder.isValid() || !rows->open(url_, recorderName, search, kRowsAsTested, error)) {
    if (error.isEmpty()) error = QStringLiteral("Cannot make a temporary folder.");
    return false;
  }
  GoNgRecord record;
  // The loop reads one row ahead: when the callback returns, `record` already holds the first row
  // of the next run.
  bool more = rows->next(record, error);
  const bool copied = AppendGoNgRuns(
      folder.path(), recorderName,
      [&](QVector<GoNgRecord>& run) {
        if (!more) return false;
        run = {record};
        const qint64 number = record.run;
        while ((more = rows->next(record, error)) && record.run == number) run << record;
        return true;
      },
      error);
  if (!copied || !error.isEmpty()) return false;
  // The summary is reset first, so both paths start empty. With no matching rows no records file
  // exists, and the empty summary is the answer.
  if (summary = {}; !QFile::exists(RecordsFilePath(folder.path(), recorderName))) return true;
  // The empty search is enough because the temporary file holds only the rows that matched
  // `search`.
  return SummarizeGoNgRecords(folder.path(), recorderName, {}, summary, error, progress);
}

bool PgGoNgStore::yield(GoNgYieldBy by, const QDate& since, const QDate& until, QVector<GoNgYieldRow>& rows,
                        QString& error) {
  // Groups every recorder's runs in one query, and the filter on run_date applies before grouping.
  // `runs` makes one row per run: passed is true only when every step passed. The unit is 's' +
  // serial, or '#' + run key when the serial is empty, so each run without a serial counts as a
  // unit of its own. from_first and from_last number a unit's runs inside its group by time, then
  // run number, with link-error runs numbered apart. Example: unit s42 fails, then passes: runs 2,
  // passed 1, units 1, first pass 0, final pass 1.
  if (!connect(error)) return false;
  QStringList conditions;
  // A condition is added only for a valid date, and each bound date is sent as ISO text and cast
  // to a date.
  if (since.isValid()) conditions << QStringLiteral("r.run_date >= CAST(:Since AS date)");
  if (until.isValid()) conditions << QStringLiteral("r.run_date <= CAST(:Until AS date)");
  const QString statement = QStringLiteral(
      "WITH runs AS (SELECT %1 AS grp, r.link_error,"
      "  CASE WHEN r.serial = '' THEN '#' || r.run_key::text ELSE 's' || r.serial END AS unit,"
      "  bool_and(s.passed) AS passed, COUNT(*) AS steps, COUNT(*) FILTER (WHERE NOT s.judged) AS not_judged,"
      "  r.recorded_at, r.run_number"
      "  FROM gong_run r JOIN gong_step s USING (run_key)%2 GROUP BY r.run_key),"
      " ordered AS (SELECT *,"
      "  ROW_NUMBER() OVER (PARTITION BY grp, unit, link_error ORDER BY recorded_at, run_number) AS from_first,"
      "  ROW_NUMBER() OVER (PARTITION BY grp, unit, link_error ORDER BY recorded_at DESC, run_number DESC) AS from_last"
      "  FROM runs)"
      " SELECT grp, COUNT(*) FILTER (WHERE NOT link_error), COUNT(*) FILTER (WHERE link_error),"
      "  COUNT(*) FILTER (WHERE passed AND NOT link_error), COUNT(DISTINCT unit) FILTER (WHERE NOT link_error),"
      "  COUNT(*) FILTER (WHERE from_first = 1 AND passed AND NOT link_error),"
      "  COUNT(*) FILTER (WHERE from_last = 1 AND passed AND NOT link_error), SUM(steps), SUM(not_judged)"
      " FROM ordered GROUP BY grp ORDER BY grp COLLATE \"C\"");
  QSqlQuery query(db_.db());
  if (!query.prepare(statement.arg(GroupColumn(by),
                                   conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(" AND "))))
    return Fail(query, error);
  if (since.isValid()) query.bindValue(QStringLiteral(":Since"), since.toString(Qt::ISODate));
  if (until.isValid()) query.bindValue(QStringLiteral(":Until"), until.toString(Qt::ISODate));
  if (!query.exec()) return Fail(query, error);
  rows.clear();
  // The nine values are read in the order of the SELECT, which is the order of GoNgYieldRow's
  // fields.
  while (query.next())
    rows.push_back({query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                    query.value(3).toLongLong(), query.value(4).toLongLong(), query.value(5).toLongLong(),
                    query.value(6).toLongLong(), query.value(7).toLongLong(), query.value(8).toLongLong()});
  return true;
}

bool PgGoNgStore::mayDelete(QString& why) {
  why.clear();
  // A failed connection fills `why` with its reason and also refuses the delete.
  if (!connect(why)) return false;
  QSqlQuery query(db_.db());
  // The privilege is asked about gong_run because deleteRecords deletes from that table.
  if (!query.exec(QStringLiteral("SELECT has_table_privilege('gong_run', 'DELETE')")) || !query.next())
    return Fail(query, why);
  if (query.value(0).toBool()) return true;
  why = QStringLiteral("This login may not delete records on the records server.");
  return false;
}

}  // namespace veldar
