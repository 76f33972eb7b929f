/*
 * Serves battery records from a PostgreSQL server in the same shapes the records files give, so a
 * row reads alike from either. Each public method that reaches the server first calls connect,
 * which reuses an open connection. Reads then go through select, which binds the recorder name and
 * the filter's values before executing. Row queries share kRowColumns and format dates and times
 * as text, so BatteryRowOf can read them by position. PgCurveSource answers the curve reader's
 * questions about one run by its run key, and the outbox holds ended runs until sync drains them
 * to the server.
 */
#include "app/battery/battery_store_pg.h"

#include "app/battery/battery_upload.h"
#include "app/battery/resistance_export.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace veldar {

namespace {

// A sample's date and time as the records files keep them, so that a row reads alike from both.
const QString kDay = QStringLiteral("to_char(s.sample_date, 'YYYY-MM-DD')");
// Adding the time to the date makes a timestamp that to_char can format; the result has the
// HH:mm:ss.zzz shape the files keep.
const QString kTimeOfDay = QStringLiteral("to_char(s.sample_date + s.sample_time, 'HH24:MI:SS.MS')");
// %1 is the table alias, so one template serves samples aliased s, f or l. The quoted "T" is
// printed literally, giving an ISO stamp that Qt::ISODateWithMs parses.
const QString kStamp = QStringLiteral("to_char(%1.sample_date + %1.sample_time, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')");

// The columns of BatteryRowOf.
const QString kRowColumns = QStringLiteral("s.sample_key, %1, %2, s.volts, s.amps, s.ampere_hours::text, s.watt_hours,"
                                           " r.run_number")
                                .arg(kDay, kTimeOfDay);
// This ends in a WHERE on the recorder, which is why FilterConditions starts each condition with
// AND; select binds :Recorder.
const QString kRecorderSamples =
    QStringLiteral(" FROM battery_sample s JOIN battery_run r USING (run_key) WHERE r.recorder = :Recorder");

// The filter's conditions, bound by BindFilter.
QString FilterConditions(const RecordsFilter& filter) {
  // Uses BindFilter's read names (Date1, Date2, OldTime, NewTime), so select can bind them; the
  // casts turn the bound text into a date or a time. Example: with only byTime set, this gives
  // just the two sample_time conditions.
  QString conditions;
  if (filter.byDate)
    conditions += QStringLiteral(" AND s.sample_date >= CAST(:Date1 AS date) AND s.sample_date <= CAST(:Date2 AS date)");
  if (filter.byTime)
    conditions += QStringLiteral(" AND s.sample_time >= CAST(:OldTime AS time) AND s.sample_time <= CAST(:NewTime AS time)");
  return conditions;
}

// The server's column of a viewer's column, with its type.
QString SampleColumn(const QString& title) {
  // Only these six titles can be edited. Key and Run are absent, so updateSample refuses them.
  // Each entry is a whole assignment with a cast, so the value can be bound as text.
  static const QHash<QString, QString> kColumns{
      {QStringLiteral("CurrentDate"), QStringLiteral("sample_date = CAST(:Value AS date)")},
      {QStringLiteral("CurrentTime"), QStringLiteral("sample_time = CAST(:Value AS time)")},
      {QStringLiteral("Voltage"), QStringLiteral("volts = CAST(:Value AS float8)")},
      {QStringLiteral("CurrentCurrent"), QStringLiteral("amps = CAST(:Value AS float8)")},
      {QStringLiteral("Ah"), QStringLiteral("ampere_hours = CAST(:Value AS numeric)")},
      {QStringLiteral("Wh"), QStringLiteral("watt_hours = CAST(:Value AS float8)")}};
  // Gives an empty string for any other title.
  return kColumns.value(title);
}

bool Fail(const QSqlQuery& query, QString& error) {
  // Works like the records files' Fail, but takes its text from PlainPgError.
  error = PlainPgError(query.lastError());
  return false;
}

// The server's times arrive as epoch milliseconds (EXTRACT(EPOCH ...) * 1000) and become local
// QDateTime values here.
QDateTime FromMs(const QVariant& ms) { return QDateTime::fromMSecsSinceEpoch(ms.toLongLong()); }

// The server's answers for the curve of one run, keyed by the station's sample keys.
class PgCurveSource final : public BatteryCurveSource {
 public:
  // Keeps the run key as text without braces, the form the uuid cast takes, and the run number for
  // the rows that rowFrom returns.
  PgCurveSource(QSqlDatabase& db, const BatteryRunInfo& run)
      : db_(db), key_(run.runKey.toString(QUuid::WithoutBraces)), number_(run.run) {}

  bool keyRange(qint64& lo, qint64& hi, QString& error) override {
    QSqlQuery query(db_);
    // COALESCE gives 0 and 0 for a run with no samples, instead of nulls.
    if (!run(query, QStringLiteral("SELECT COALESCE(MIN(station_key), 0), COALESCE(MAX(station_key), 0)"
                                   " FROM battery_sample WHERE run_key = CAST(:Run AS uuid)"),
             {}, error))
      return false;
    lo = query.value(0).toLongLong();
    hi = query.value(1).toLongLong();
    return true;
  }

  bool stampOf(qint64 key, QDateTime& at, QString& error) override {
    QSqlQuery query(db_);
    // Fails through run when no sample has that key, because run requires a first row.
    if (!run(query, QStringLiteral("SELECT %1 FROM battery_sample s WHERE run_key = CAST(:Run AS uuid) AND station_key = :Key")
                        .arg(kStamp.arg(QLatin1String("s"))),
             {{QStringLiteral(":Key"), key}}, error))
      return false;
    at = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
    return true;
  }

  bool firstKeyAt(qint64 from, qint64 to, const QDateTime& at, qint64& key, QString& error) override {
    QSqlQuery query(db_);
    // Finds the smallest key from "from" to "to" stamped at or after "at"; gives 0 when there is
    // none.
    if (!run(query, QStringLiteral("SELECT COALESCE(MIN(station_key), 0) FROM battery_sample WHERE run_key = CAST(:Run AS uuid)"
                                   " AND station_key BETWEEN :From AND :To"
                                   " AND sample_date + sample_time >= CAST(:At AS timestamp)"),
             {{QStringLiteral(":From"), from}, {QStringLiteral(":To"), to}, {QStringLiteral(":At"), at.toString(Qt::ISODateWithMs)}},
             error))
      return false;
    key = query.value(0).toLongLong();
    return true;
  }

  // One pass over the run's samples: each falls into the stretch of the last start at or below
  // its key, and into a bucket of `width` keys from that start; the first and last samples of each
  // bucket are then looked up by their keys.
  bool buckets(const QVector<qint64>& starts, qint64 hi, qint64 width, QVector<CurveBucketRows>& rows,
               QString& error) override {
    // The starts are sent as one array literal, e.g. {100,500}, which the server casts to
    // bigint[].
    QStringList bounds;
    for (qint64 start : starts) bounds << QString::number(start);
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    // width_bucket over the sorted starts gives the 1-based index of the last start not above a
    // key. Example: with starts {100,500}, width 50 and key 620, the stretch is 2 and the bucket
    // is (620-500)/50 = 2. Grouping yields counts and ranges; the joins fetch the ampere hours and
    // stamps of each bucket's first and last keys.
    const QString statement = QStringLiteral(
        "WITH s AS (SELECT station_key, volts, amps, width_bucket(station_key, CAST(:Starts AS bigint[])) AS stretch"
        "  FROM battery_sample WHERE run_key = CAST(:Run AS uuid) AND station_key <= :Hi),"
        " b AS (SELECT stretch, (station_key - (CAST(:Starts AS bigint[]))[stretch]) / :Width AS bucket, COUNT(*) AS n,"
        "  MIN(volts) AS volts_low, MAX(volts) AS volts_high, MIN(amps) AS amps_low, MAX(amps) AS amps_high,"
        "  MIN(station_key) AS first_key, MAX(station_key) AS last_key FROM s GROUP BY 1, 2)"
        " SELECT b.stretch, b.n, b.volts_low, b.volts_high, b.amps_low, b.amps_high, f.ampere_hours::float8, %1,"
        "  l.ampere_hours::float8, %2"
        " FROM b JOIN battery_sample f ON f.run_key = CAST(:Run AS uuid) AND f.station_key = b.first_key"
        " JOIN battery_sample l ON l.run_key = CAST(:Run AS uuid) AND l.station_key = b.last_key"
        " ORDER BY b.stretch, b.bucket");
    // first is false: a run with no samples up to hi gives no rows, which is not a failure, so
    // next is left to the loop.
    if (!run(query, statement.arg(kStamp.arg(QLatin1String("f")), kStamp.arg(QLatin1String("l"))),
             {{QStringLiteral(":Starts"), QStringLiteral("{%1}").arg(bounds.join(u','))},
              {QStringLiteral(":Hi"), hi},
              {QStringLiteral(":Width"), width}},
             error, false))
      return false;
    // The stretch becomes 0-based. Columns are taken out of select order: first Ah (6) and last Ah
    // (8) come before the two stamps (7 and 9).
    while (query.next())
      rows.push_back({query.value(0).toInt() - 1, query.value(1).toLongLong(), query.value(2).toDouble(),
                      query.value(3).toDouble(), query.value(4).toDouble(), query.value(5).toDouble(),
                      query.value(6).toDouble(), query.value(8).toDouble(),
                      QDateTime::fromString(query.value(7).toString(), Qt::ISODateWithMs),
                      QDateTime::fromString(query.value(9).toString(), Qt::ISODateWithMs)});
    // Checked after the loop, so an error while fetching is told apart from the end of the rows.
    return !query.lastError().isValid() || Fail(query, error);
  }

  bool rowFrom(qint64 key, qint64 last, BatteryRecordRow& row, QString& error) override {
    QSqlQuery query(db_);
    // Cleared, so a false return with an empty error means there is no row in the range.
    error.clear();
    // The run number is bound and selected as a column because samples hold only the run key; the
    // columns then line up with BatteryRowOf.
    if (!run(query, QStringLiteral("SELECT s.station_key, %1, %2, s.volts, s.amps, s.ampere_hours::text, s.watt_hours,"
                                   " CAST(:Number AS bigint) FROM battery_sample s WHERE s.run_key = CAST(:Run AS uuid)"
                                   " AND s.station_key BETWEEN :Key AND :Last ORDER BY s.station_key LIMIT 1")
                        .arg(kDay, kTimeOfDay),
             {{QStringLiteral(":Number"), number_}, {QStringLiteral(":Key"), key}, {QStringLiteral(":Last"), last}}, error,
             false))
      return false;
    if (!query.next()) return false;
    row = BatteryRowOf(query);
    return true;
  }

 private:
  // Runs `statement` with the run's key and `values` bound; with `first`, on its first row.
  bool run(QSqlQuery& query, const QString& statement, const QList<std::pair<QString, QVariant>>& values, QString& error,
           bool first = true) {
    query.setForwardOnly(true);
    if (!query.prepare(statement)) return Fail(query, error);
    // Every statement of this class uses :Run, so it is bound here once for all of them.
    query.bindValue(QStringLiteral(":Run"), key_);
    for (const auto& [name, value] : values) query.bindValue(name, value);
    // With first, having no row counts as a failure; callers then read values without calling
    // next.
    if (!query.exec() || (first && !query.next())) return Fail(query, error);
    return true;
  }

  // This is a reference: the source must not outlive the connection it was given.
  QSqlDatabase& db_;
  QString key_;
  qint64 number_;
};

}  // namespace

// Opens with url_ only when the connection is not already open, so each method can call this
// first.
bool PgBatteryStore::connect(QString& error) { return db_.isOpen() || db_.Open(url_, error); }

// Serves the filtered reads and the deletes; statements without a filter pass {}, for which
// BindFilter binds nothing.
bool PgBatteryStore::select(QSqlQuery& query, const QString& statement, const QString& recorderName,
                            const RecordsFilter& filter, QString& error) {
  query.setForwardOnly(true);
  if (!query.prepare(statement)) return Fail(query, error);
  query.bindValue(QStringLiteral(":Recorder"), recorderName);
  BindFilter(query, filter, false);
  return query.exec() || Fail(query, error);
}

bool PgBatteryStore::recorderNames(QStringList& names, QString& error) {
  names.clear();
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  // COLLATE "C" sorts by byte value, so the order does not depend on the server's locale.
  if (!query.exec(QStringLiteral("SELECT recorder FROM battery_run GROUP BY recorder ORDER BY recorder COLLATE \"C\"")))
    return Fail(query, error);
  while (query.next()) names << query.value(0).toString();
  return true;
}

bool PgBatteryStore::count(const QString& recorderName, const RecordsFilter& filter, qint64& count, QString& error) {
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  if (!select(query, QStringLiteral("SELECT COUNT(*)") + kRecorderSamples + FilterConditions(filter), recorderName, filter,
              error))
    return false;
  // COUNT(*) yields one row, so having no row here means the read failed.
  if (!query.next()) return Fail(query, error);
  count = query.value(0).toLongLong();
  return true;
}

bool PgBatteryStore::page(const QString& recorderName, const RecordsFilter& filter, qint64 offset, int limit,
                          QVector<BatteryRecordRow>& rows, QString& error) {
  rows.clear();
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  if (!select(query,
              QStringLiteral("SELECT ") + kRowColumns + kRecorderSamples + FilterConditions(filter) +
                  QStringLiteral(" ORDER BY s.sample_key LIMIT %1 OFFSET %2").arg(limit).arg(offset),
              recorderName, filter, error))
    return false;
  while (query.next()) rows.push_back(BatteryRowOf(query));
  // Checked after the loop, so a failed fetch is reported rather than returning a short page.
  return !query.lastError().isValid() || Fail(query, error);
}

std::unique_ptr<BatteryExportRows> PgBatteryStore::exportRows(const QString& recorderName, const RecordsFilter& filter,
                                                              QString& error) {
  if (!connect(error)) return nullptr;
  // Allocated on the heap because the returned BatteryExportRows takes the query over and reads it
  // after this method returns.
  auto query = std::make_unique<QSqlQuery>(db_.db());
  if (!select(*query, QStringLiteral("SELECT ") + kRowColumns + kRecorderSamples + FilterConditions(filter) +
                          QStringLiteral(" ORDER BY s.sample_key"),
              recorderName, filter, error))
    return nullptr;
  auto rows = std::make_unique<BatteryExportRows>();
  rows->take(std::move(query));
  return rows;
}

bool PgBatteryStore::runs(const QString& recorderName, QVector<BatteryRunInfo>& runs, QString& error) {
  runs.clear();
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  // Run start times come as epoch milliseconds and are converted by FromMs; BatteryRunOfRow reads
  // the other columns.
  if (!select(query,
              QStringLiteral("SELECT run_number, (EXTRACT(EPOCH FROM started) * 1000)::bigint, mode, end_condition, settings,"
                             " ampere_hours, watt_hours, elapsed_ms, list_position, ended, internal_resistance, start_voltage,"
                             " resistance_low, resistance_high, run_key::text FROM battery_run WHERE recorder = :Recorder"
                             " ORDER BY run_number"),
              recorderName, {}, error))
    return false;
  while (query.next()) runs.push_back(BatteryRunOfRow(query, FromMs(query.value(1))));
  // The same query object is prepared again for the gaps; the runs have already been copied out.
  if (!select(query,
              QStringLiteral("SELECT r.run_number, (EXTRACT(EPOCH FROM g.since) * 1000)::bigint,"
                             " (EXTRACT(EPOCH FROM g.until) * 1000)::bigint FROM battery_gap g JOIN battery_run r USING (run_key)"
                             " WHERE r.recorder = :Recorder ORDER BY g.since"),
              recorderName, {}, error))
    return false;
  // Each gap is matched to its run by run number, scanning every run for each gap row.
  while (query.next())
    for (BatteryRunInfo& info : runs)
      if (info.run == query.value(0).toLongLong()) info.gaps.push_back({FromMs(query.value(1)), FromMs(query.value(2))});
  QHash<qint64, QVector<ResistanceReading>> series;
  if (!resistanceSeries(recorderName, series, error)) return false;
  // A run with no readings gets an empty series from value().
  for (BatteryRunInfo& info : runs) info.resistanceSeries = series.value(info.run);
  return true;
}

// Gathers the readings of every run of the recorder, grouped by run number; they are in elapsed
// order within a run because the query orders by run and then elapsed_ms.
bool PgBatteryStore::resistanceSeries(const QString& recorderName, QHash<qint64, QVector<ResistanceReading>>& series,
                                      QString& error) {
  QSqlQuery query(db_.db());
  if (!select(query,
              QStringLiteral("SELECT r.run_number, (EXTRACT(EPOCH FROM m.taken_at) * 1000)::bigint, m.elapsed_ms,"
                             " m.ampere_hours, m.ohms, m.low_ohms, m.high_ohms FROM battery_resistance m"
                             " JOIN battery_run r USING (run_key) WHERE r.recorder = :Recorder"
                             " ORDER BY r.run_number, m.elapsed_ms"),
              recorderName, {}, error))
    return false;
  while (query.next())
    series[query.value(0).toLongLong()].push_back(
        {FromMs(query.value(1)), query.value(2).toLongLong(), query.value(3).toDouble(),
         {query.value(4).toDouble(), query.value(5).toDouble(), query.value(6).toDouble()}});
  return !query.lastError().isValid() || Fail(query, error);
}

bool PgBatteryStore::resistanceTable(const QString& recorderName, const RecordsFilter& filter, ExportTable& table,
                                     QString& error) {
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  QHash<qint64, QVector<ResistanceReading>> series;
  // The series are read for every run of the recorder first; the filtered select only decides
  // which run numbers get rows.
  if (!resistanceSeries(recorderName, series, error) ||
      !select(query,
              QStringLiteral("SELECT DISTINCT r.run_number") + kRecorderSamples + FilterConditions(filter) +
                  QStringLiteral(" ORDER BY r.run_number"),
              recorderName, filter, error))
    return false;
  StartResistanceTable(table);
  while (query.next()) {
    const qint64 run = query.value(0).toLongLong();
    // A run picked by the filter but with no readings gets an empty vector from value().
    AddResistanceRows(run, series.value(run), table);
  }
  return !query.lastError().isValid() || Fail(query, error);
}

bool PgBatteryStore::curve(const QString& recorderName, const BatteryRunInfo& run, int buckets, int listed,
                           BatteryCurve& curve, QString& error) {
  Q_UNUSED(recorderName);  // the run's key names it on the server
  if (!connect(error)) return false;
  // Built on the stack: it holds a reference to the connection and lives only for this call.
  PgCurveSource source(db_.db(), run);
  return ReadBatteryCurve(source, run, buckets, listed, curve, error);
}

bool PgBatteryStore::updateSample(const QString& recorderName, qint64 key, const QString& column, const QVariant& value,
                                  QString& error) {
  // Checked before connecting, so an unknown column is refused without reaching the server.
  const QString assignment = SampleColumn(column);
  if (assignment.isEmpty()) {
    error = QStringLiteral("The column %1 is not edited.").arg(column);
    return false;
  }
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  // The sub-select limits the update to the recorder's runs, so a row with the same key under
  // another recorder is left as it is.
  if (!query.prepare(QStringLiteral("UPDATE battery_sample SET %1 WHERE sample_key = :Key AND run_key IN"
                                    " (SELECT run_key FROM battery_run WHERE recorder = :Recorder)")
                         .arg(assignment)))
    return Fail(query, error);
  // Bound as text; the cast in the assignment converts it on the server.
  query.bindValue(QStringLiteral(":Value"), value.toString());
  query.bindValue(QStringLiteral(":Key"), key);
  query.bindValue(QStringLiteral(":Recorder"), recorderName);
  return query.exec() || Fail(query, error);
}

bool PgBatteryStore::deleteRecords(const QString& recorderName, const RecordsFilter& filter, QString& error) {
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  // Goes through select for the recorder and filter bindings; with neither filter flag set, every
  // sample of the recorder is deleted.
  return select(query,
                QStringLiteral("DELETE FROM battery_sample s USING battery_run r WHERE s.run_key = r.run_key"
                               " AND r.recorder = :Recorder") +
                    FilterConditions(filter),
                recorderName, filter, error);
}

bool PgBatteryStore::deleteTable(const QString& recorderName, QString& error) {
  if (!connect(error)) return false;
  QSqlQuery query(db_.db());
  return select(query, QStringLiteral("DELETE FROM battery_run WHERE recorder = :Recorder"), recorderName, {}, error);
}

bool PgBatteryStore::mayDelete(QString& why) {
  why.clear();
  if (!connect(why)) return false;
  QSqlQuery query(db_.db());
  // Both tables must allow DELETE for this login; a missing privilege on either one makes the
  // result false.
  if (!query.exec(QStringLiteral("SELECT has_table_privilege('battery_run', 'DELETE')"
                                 " AND has_table_privilege('battery_sample', 'DELETE')")) ||
      !query.next())
    return Fail(query, why);
  if (query.value(0).toBool()) return true;
  why = QStringLiteral("This login may not delete records on the records server.");
  return false;
}

qint64 PgBatteryStore::pendingRuns() {
  qint64 count = 0;
  QString error;
  outbox_.Pending(count, error);
  return count;
}

bool PgBatteryStore::sync(QString& error) {
  DrainResult result;
  // Sends the outbox's waiting records to the server named by url_; the drain's result details are
  // not passed on.
  return DrainRecordsOutbox(outbox_, db_, url_, result, error);
}

}  // namespace veldar
