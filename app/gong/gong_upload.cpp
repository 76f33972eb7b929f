/*
 * Turns a finished run into the JSON payload that the outbox holds, and uploads that payload to
 * the server's gong_run and gong_step tables. Numbers and flags travel as text and are cast back
 * by the SQL. RegisterGoNgUpload hooks UploadGoNgRun to the outbox under kGoNgOutboxKind, so
 * entries queued by PgGoNgStore::appendRun end up there.
 */
#include "app/gong/gong_upload.h"

#include "app/records/pg_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace veldar {

namespace {

bool Fail(const QSqlQuery& query, QString& error) {
  error = PlainPgError(query.lastError());
  return false;
}

// Only the exact text "Yes" gives true.
QString Yes(const QString& text) { return text == QLatin1String("Yes") ? QStringLiteral("true") : QStringLiteral("false"); }
QString Bool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A value on its way to a numeric column: the shortest text that reads back as the same double
// (the 15 digits of the texts shown to people would round some away).
QString Exact(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

}  // namespace

QByteArray GoNgRunPayload(const QVector<GoNgRecord>& run) {
  QJsonArray steps;
  for (const GoNgRecord& r : run)
    steps.append(QJsonObject{{QStringLiteral("step"), r.step},
                             {QStringLiteral("mode"), r.mode},
                             {QStringLiteral("setting"), Exact(r.setting)},
                             {QStringLiteral("actual"), Exact(r.actual)},
                             {QStringLiteral("read_choice"), r.readChoice},
                             {QStringLiteral("upper_limit"), Exact(r.upperLimit)},
                             {QStringLiteral("lower_limit"), Exact(r.lowerLimit)},
                             {QStringLiteral("delay"), Exact(r.delay)},
                             {QStringLiteral("shorted"), Yes(r.shorted)},
                             {QStringLiteral("passed"), Bool(r.pass == QLatin1String("Pass"))},
                             {QStringLiteral("judged"), Bool(r.judged)}});
  // Run-wide fields come from the first record. An empty run uses a default record and has no
  // steps.
  const GoNgRecord first = run.isEmpty() ? GoNgRecord{} : run.first();
  // The date and time are read as local time and written with the local UTC offset, so "at" names
  // one instant for the server's timestamptz.
  const QDateTime local(first.date, first.time);
  const QJsonObject object{
      {QStringLiteral("at"), local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate)},
      {QStringLiteral("date"), first.date.toString(Qt::ISODate)},
      {QStringLiteral("time"), first.time.toString(Qt::ISODate)},
      {QStringLiteral("serial"), first.trace.serial},
      {QStringLiteral("operator"), first.trace.operatorName},
      {QStringLiteral("station"), first.trace.station},
      {QStringLiteral("table_file"), first.trace.tableFile},
      {QStringLiteral("table_hash"), first.trace.tableHash},
      {QStringLiteral("link_error"), Bool(first.linkError)},
      {QStringLiteral("steps"), steps}};
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool UploadGoNgRun(QSqlDatabase& db, const QUuid& runKey, const QString& recorderName, const QByteArray& payload,
                   bool& stored, QString& error) {
  // `stored` ends true only when this call inserted the run and committed.
  stored = false;
  const QJsonObject run = QJsonDocument::fromJson(payload).object();
  const QJsonArray steps = run.value(QStringLiteral("steps")).toArray();
  if (!db.transaction()) {
    error = PlainPgError(db.lastError());
    return false;
  }
  QSqlQuery query(db);
  const QString key = runKey.toString(QUuid::WithoutBraces);
  // With ON CONFLICT DO NOTHING a retried upload of a run key already on the server inserts no
  // row. `stored` stays false, the steps are skipped, and the commit still returns true.
  bool done = query.prepare(QStringLiteral(
                  "INSERT INTO gong_run (run_key, recorder, recorded_at, run_date, run_time, serial, operator, station,"
                  " table_file, table_hash, link_error) VALUES (CAST(? AS uuid), ?, CAST(? AS timestamptz), CAST(? AS date), CAST(? AS time), ?, ?, ?, ?, ?,"
                  " CAST(? AS boolean)) ON CONFLICT DO NOTHING")) ||
              Fail(query, error);
  if (done) {
    query.addBindValue(key);
    query.addBindValue(recorderName);
    // Values are bound in the column order after the recorder, all as text, including link_error's
    // "true"/"false" for the boolean cast.
    for (const char* field : {"at", "date", "time", "serial", "operator", "station", "table_file", "table_hash", "link_error"})
      query.addBindValue(run.value(QLatin1String(field)).toString());
    done = query.exec() || Fail(query, error);
  }
  stored = done && query.numRowsAffected() == 1;
  if (stored && !steps.isEmpty()) {
    // All steps go as one JSON array that json_to_recordset expands into one row per step, with
    // each text field cast to its numeric or boolean column.
    done = (query.prepare(QStringLiteral(
                "INSERT INTO gong_step (run_key, step, mode, setting, actual, read_choice, upper_limit, lower_limit, delay,"
                " shorted, passed, judged) SELECT CAST(? AS uuid), step, mode, setting::numeric, actual::numeric, read_choice,"
                " upper_limit::numeric, lower_limit::numeric, delay::numeric, shorted::boolean, passed::boolean,"
                " judged::boolean FROM json_to_recordset(CAST(? AS json)) AS s(step integer, mode text, setting text, actual text,"
                " read_choice text, upper_limit text, lower_limit text, delay text, shorted text, passed text, judged text)")) ||
            Fail(query, error));
    if (done) {
      query.addBindValue(key);
      query.addBindValue(QString::fromUtf8(QJsonDocument(steps).toJson(QJsonDocument::Compact)));
      done = query.exec() || Fail(query, error);
    }
  }
  if (done && db.commit()) return true;
  // A reason from a failed statement is kept; only a failed begin of commit takes the database's
  // error here.
  if (error.isEmpty()) error = PlainPgError(db.lastError());
  db.rollback();
  stored = false;
  return false;
}

void RegisterGoNgUpload() {
  // The outbox calls this for each entry of the GO/NG kind, passing the entry's run key, recorder
  // and payload through.
  RegisterRunUpload(QLatin1String(kGoNgOutboxKind), [](QSqlDatabase& db, const OutboxEntry& entry, bool& stored, QString& error) {
    return UploadGoNgRun(db, entry.runKey, entry.recorder, entry.payload, stored, error);
  });
}

}  // namespace veldar
