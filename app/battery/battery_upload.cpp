/*
 * Uploads one queued battery run from a station's SQLite records file to the PostgreSQL server,
 * and queues runs in the outbox. QueueBatteryRun stores the file's absolute path and the run
 * number as the entry's JSON payload. UploadBatteryRun is registered with the outbox drain under
 * the battery kind; it reads that payload back, reads the run and its resistance series from the
 * file, and writes the run row, gaps, readings and samples in one transaction. Bulk rows travel as
 * one JSON text per statement, which the server expands with json_to_recordset, and ON CONFLICT DO
 * NOTHING skips rows it already holds, so the same upload can run again.
 */
#include "app/battery/battery_upload.h"

#include "app/records/pg_database.h"
#include "app/records/recorder_name.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace veldar {

namespace {

// Samples sent to the server in one statement.
constexpr int kSamplesPerStatement = 5000;

// Always returns false, so callers can write `return Fail(...)`; the message is the server's error
// passed through PlainPgError.
bool Fail(const QSqlQuery& query, QString& error) {
  error = PlainPgError(query.lastError());
  return false;
}

// A number on its way to the server: the shortest text that reads back as the same double.
QVariant Exact(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }
// An absent value binds as a null QVariant, so the column receives SQL null.
QVariant Exact(const std::optional<double>& value) { return value ? Exact(*value) : QVariant(); }

// A local time with its offset from UTC, as a timestamptz takes it whatever the server's zone.
QString Zoned(const QDateTime& at) { return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs); }

QString Json(const QJsonArray& rows) { return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)); }

// Inserts or brings up to date the run's row; `changed` when the server's row was written. A text
// the file left empty (null) is stored empty.
bool UpsertRun(QSqlQuery& query, const QString& key, const QString& recorder, const BatteryRunInfo& run, bool& changed,
               QString& error) {
  // On a conflicting run key only the totals, the end, the list position and the resistance
  // figures are replaced; the start, mode, end condition, settings and recorder keep their first
  // values. The WHERE skips the update when ended and elapsed_ms both match, treating two nulls as
  // equal, so an unchanged rerun affects no row.
  if (!query.prepare(QStringLiteral(
          "INSERT INTO battery_run (run_key, recorder, started, mode, end_condition, settings, ampere_hours, watt_hours,"
          " elapsed_ms, list_position, ended, internal_resistance, start_voltage, resistance_low, resistance_high)"
          " VALUES (CAST(? AS uuid), ?, CAST(? AS timestamptz), COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''),"
          " CAST(? AS float8), CAST(? AS float8), ?, ?, COALESCE(?, ''),"
          " CAST(? AS float8), CAST(? AS float8), CAST(? AS float8), CAST(? AS float8))"
          " ON CONFLICT (run_key) DO UPDATE SET ampere_hours = EXCLUDED.ampere_hours, watt_hours = EXCLUDED.watt_hours,"
          " elapsed_ms = EXCLUDED.elapsed_ms, list_position = EXCLUDED.list_position, ended = EXCLUDED.ended,"
          " internal_resistance = EXCLUDED.internal_resistance, start_voltage = EXCLUDED.start_voltage,"
          " resistance_low = EXCLUDED.resistance_low, resistance_high = EXCLUDED.resistance_high"
          " WHERE (battery_run.ended, battery_run.elapsed_ms) IS DISTINCT FROM (EXCLUDED.ended, EXCLUDED.elapsed_ms)")))
    return Fail(query, error);
  // Fifteen values in the order of the fifteen placeholders. Without a resistance spread, both its
  // bounds bind as null.
  for (const QVariant& value :
       {QVariant(key), QVariant(recorder), QVariant(Zoned(run.started)), QVariant(run.mode), QVariant(run.endCondition),
        QVariant(run.settings), Exact(run.totals.ampereHours), Exact(run.totals.wattHours), QVariant(run.totals.elapsedMs),
        QVariant(run.listPosition), QVariant(run.ended), Exact(run.internalResistance), Exact(run.startVoltage),
        run.resistanceSpread ? Exact(run.resistanceSpread->first) : QVariant(),
        run.resistanceSpread ? Exact(run.resistanceSpread->second) : QVariant()})
    query.addBindValue(value);
  if (!query.exec()) return Fail(query, error);
  // One row is affected by a fresh insert or by a real update; none when the WHERE skipped the
  // update.
  changed = query.numRowsAffected() > 0;
  return true;
}

bool InsertGaps(QSqlQuery& query, const QString& key, const QVector<BatteryGap>& gaps, QString& error) {
  if (gaps.isEmpty()) return true;
  QJsonArray rows;
  // Each gap's ends travel as text with their UTC offset and are cast to timestamptz on the
  // server.
  for (const BatteryGap& gap : gaps)
    rows.append(QJsonObject{{QStringLiteral("since"), Zoned(gap.from)}, {QStringLiteral("until"), Zoned(gap.until)}});
  if (!query.prepare(QStringLiteral("INSERT INTO battery_gap (run_key, since, until) SELECT CAST(? AS uuid),"
                                    " since::timestamptz, until::timestamptz FROM json_to_recordset(CAST(? AS json))"
                                    " AS g(since text, until text) ON CONFLICT DO NOTHING")))
    return Fail(query, error);
  query.addBindValue(key);
  query.addBindValue(Json(rows));
  // The `||` turns a failed exec into Fail's false, with `error` set.
  return query.exec() || Fail(query, error);
}

// The measurements the server does not hold yet, keyed by the discharge's time.
bool InsertResistance(QSqlQuery& query, const QString& key, const QVector<ResistanceReading>& series, qint64& added,
                      QString& error) {
  if (series.isEmpty()) return true;
  QJsonArray rows;
  // Hours and ohms go as shortest round-trip text and are cast back with ::float8 on the server;
  // the elapsed milliseconds stay a JSON number and are read as bigint.
  for (const ResistanceReading& reading : series)
    rows.append(QJsonObject{{QStringLiteral("at"), Zoned(reading.at)},
                            {QStringLiteral("ms"), reading.elapsedMs},
                            {QStringLiteral("ah"), Exact(reading.ampereHours).toString()},
                            {QStringLiteral("ohms"), Exact(reading.estimate.ohms).toString()},
                            {QStringLiteral("low"), Exact(reading.estimate.lowOhms).toString()},
                            {QStringLiteral("high"), Exact(reading.estimate.highOhms).toString()}});
  if (!query.prepare(QStringLiteral(
          "INSERT INTO battery_resistance (run_key, taken_at, elapsed_ms, ampere_hours, ohms, low_ohms, high_ohms)"
          " SELECT CAST(? AS uuid), at::timestamptz, ms, ah::float8, ohms::float8, low::float8, high::float8"
          " FROM json_to_recordset(CAST(? AS json)) AS r(at text, ms bigint, ah text, ohms text, low text, high text)"
          " ON CONFLICT DO NOTHING")))
    return Fail(query, error);
  query.addBindValue(key);
  query.addBindValue(Json(rows));
  if (!query.exec()) return Fail(query, error);
  // Only newly inserted readings add to `added`; a reading the server already holds adds nothing.
  // `added` is shared with the samples of the same upload.
  added += query.numRowsAffected();
  return true;
}

// Sends the samples of `run` from the file in statements of kSamplesPerStatement; `added` counts
// those the server did not hold.
bool InsertSamples(QSqlDatabase& file, qint64 run, QSqlQuery& insert, const QString& key, qint64& added, QString& error) {
  // An empty Ah text from the file becomes NULL and then 0 through NULLIF and COALESCE, rather
  // than failing the numeric cast.
  if (!insert.prepare(QStringLiteral(
          "INSERT INTO battery_sample (run_key, station_key, sample_date, sample_time, volts, amps, ampere_hours,"
          " watt_hours) SELECT CAST(? AS uuid), k, d::date, t::time, v::float8, a::float8,"
          " COALESCE(NULLIF(ah, '')::numeric, 0), wh::float8 FROM json_to_recordset(CAST(? AS json))"
          " AS s(k bigint, d text, t text, v text, a text, ah text, wh text) ON CONFLICT DO NOTHING")))
    return Fail(insert, error);
  QSqlQuery samples(file);
  // The rows are read once, in key order, so a forward-only cursor is enough.
  samples.setForwardOnly(true);
  samples.prepare(QStringLiteral("SELECT \"Key\", CurrentDate, CurrentTime, Voltage, CurrentCurrent, Ah, Wh FROM %1"
                                 " WHERE Run = ? ORDER BY \"Key\"")
                      .arg(QuoteIdentifier(QString::fromLatin1(kBatterySamplesTable))));
  samples.addBindValue(run);
  if (!samples.exec()) {
    error = samples.lastError().text();
    return false;
  }
  QJsonArray rows;
  // Each batch binds the key and its JSON again on the same prepared insert and then empties
  // `rows`. An empty batch sends nothing, so a run with no samples, or with an exact multiple of
  // the batch size, runs no empty statement.
  auto send = [&] {
    if (rows.isEmpty()) return true;
    insert.addBindValue(key);
    insert.addBindValue(Json(rows));
    rows = {};
    if (!insert.exec()) return Fail(insert, error);
    added += insert.numRowsAffected();
    return true;
  };
  while (samples.next()) {
    // Date, time and Ah keep the file's text as it is; voltage, current and Wh are read as doubles
    // and written again as shortest text.
    rows.append(QJsonObject{{QStringLiteral("k"), samples.value(0).toLongLong()},
                            {QStringLiteral("d"), samples.value(1).toString()},
                            {QStringLiteral("t"), samples.value(2).toString()},
                            {QStringLiteral("v"), Exact(samples.value(3).toDouble()).toString()},
                            {QStringLiteral("a"), Exact(samples.value(4).toDouble()).toString()},
                            {QStringLiteral("ah"), samples.value(5).toString()},
                            {QStringLiteral("wh"), Exact(samples.value(6).toDouble()).toString()}});
    // For example, 12000 samples go as 5000 and 5000 here, and the last 2000 go in the final send.
    if (rows.size() == kSamplesPerStatement && !send()) return false;
  }
  // A read error also ends the loop, so it is checked before the last batch is sent.
  if (samples.lastError().isValid()) {
    error = samples.lastError().text();
    return false;
  }
  return send();
}

}  // namespace

bool QueueBatteryRun(const QString& path, const BatteryRunInfo& run, QString& error) {
  RecordsOutbox outbox;
  // The absolute path makes the payload independent of the working directory of whatever drains
  // the outbox.
  const QJsonObject where{{QStringLiteral("file"), QFileInfo(path).absoluteFilePath()},
                          {QStringLiteral("run"), run.run}};
  // The outbox lives in the data directory derived from the file's folder, and the recorder name
  // is the file name without its extension, for example "Bench" for "Bench.db".
  return outbox.Open(RecordsDataDirectory(QFileInfo(path).absolutePath()), error) &&
         outbox.Requeue({0, run.runKey, QLatin1String(kBatteryOutboxKind), QFileInfo(path).completeBaseName(),
                         QJsonDocument(where).toJson(QJsonDocument::Compact)},
                        error);
}

bool UploadBatteryRun(QSqlDatabase& db, const OutboxEntry& entry, bool& stored, QString& error) {
  stored = false;
  const QJsonObject where = QJsonDocument::fromJson(entry.payload).object();
  const QString path = where.value(QStringLiteral("file")).toString();
  // When the file is gone the call succeeds with nothing stored and no error.
  if (!QFileInfo::exists(path)) return true;
  RecordsDatabase file;
  BatteryRunInfo run;
  if (!file.Open(path, error) || !CreateBatteryTables(file.db(), error)) return false;
  // A false result with no error means the run is not in the file, which counts as success with
  // nothing stored; a false result with an error is a failure.
  if (!ReadBatteryRun(file.db(), where.value(QStringLiteral("run")).toInteger(), run, error)) return error.isEmpty();
  // ReadBatteryResistance reports failure only through `error`.
  run.resistanceSeries = ReadBatteryResistance(file.db(), run.run, error);
  if (!error.isEmpty()) return false;
  // The whole upload is one transaction, so the run, its gaps, its readings and its samples are
  // committed together or not at all.
  if (!db.transaction()) {
    error = PlainPgError(db.lastError());
    return false;
  }
  const QString key = entry.runKey.toString(QUuid::WithoutBraces);
  QSqlQuery query(db);
  bool changed = false;
  qint64 added = 0;
  // The `&&` chain stops at the first failed step. The same query object is prepared again by each
  // step, and the samples are read from the file through their own query.
  const bool done = UpsertRun(query, key, entry.recorder, run, changed, error) && InsertGaps(query, key, run.gaps, error) &&
                    InsertResistance(query, key, run.resistanceSeries, added, error) &&
                    InsertSamples(file.db(), run.run, query, key, added, error);
  // `stored` is true when the run row was written or any row was added; rerunning an unchanged run
  // commits with `stored` false.
  if (done && db.commit()) {
    stored = changed || added > 0;
    return true;
  }
  // A failed commit sets no `error`, so the connection's last error is taken before rolling back.
  if (error.isEmpty()) error = PlainPgError(db.lastError());
  db.rollback();
  return false;
}

void RegisterBatteryUpload() { RegisterRunUpload(QLatin1String(kBatteryOutboxKind), UploadBatteryRun); }

}  // namespace veldar
