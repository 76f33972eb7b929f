/*
 * Creates the battery tables of a records file, writes runs into them and reads them back.
 * BatteryRecordsWriter keeps appended samples and resistance readings in pending_ and
 * pendingResistance_ until Commit writes them with the run's totals in one transaction. A writer
 * is opened first. BeginRun then either inserts a run row and sets info.run, or, for a
 * continuation, records a gap and commits; Commit follows as often as wanted, and EndRun commits
 * the end and, with a server url, queues the run. The readers map rows in kRunColumns order
 * through BatteryRunOfRow.
 */
#include "app/battery/battery_records.h"

#include "app/battery/battery_settings.h"
#include "app/battery/battery_upload.h"
#include "app/records/records_location.h"
#include "app/records/records_outbox.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace veldar {

namespace {

QString Table(const char* name) { return QuoteIdentifier(QString::fromLatin1(name)); }

bool Run(QSqlQuery& query, QString& error) {
  if (query.exec()) return true;
  error = query.lastError().text();
  return false;
}

bool Exec(QSqlDatabase& db, const QString& statement, QString& error) {
  QSqlQuery query(db);
  if (query.exec(statement)) return true;
  error = query.lastError().text();
  return false;
}

// The order is the one BatteryRunOfRow reads by index, with Started at 1 parsed by RunOf, so a
// column added here must be added there too.
const QString kRunColumns = QStringLiteral(
    "Run, Started, Mode, EndCondition, Settings, Ah, Wh, ElapsedMs, ListPosition, Ended, InternalResistance, StartVoltage, "
    "ResistanceLow, ResistanceHigh, RunKey");

// An absent value is bound as null, so the column holds NULL and BatteryRunOfRow reads it back as
// absent.
QVariant Optional(const std::optional<double>& value) { return value ? QVariant(*value) : QVariant(); }

// Rewrites the run row's totals, end, resistance values and RunKey from info on each commit. The
// values are bound in the order of the placeholders, with Run last.
bool WriteTotals(QSqlDatabase& db, const BatteryRunInfo& info, QString& error) {
  QSqlQuery query(db);
  query.prepare(QStringLiteral("UPDATE %1 SET Ah=?, Wh=?, ElapsedMs=?, ListPosition=?, Ended=?, "
                               "InternalResistance=?, StartVoltage=?, ResistanceLow=?, ResistanceHigh=?, RunKey=? WHERE Run=?")
                    .arg(Table(kBatteryRunsTable)));
  query.addBindValue(info.totals.ampereHours);
  query.addBindValue(info.totals.wattHours);
  query.addBindValue(info.totals.elapsedMs);
  query.addBindValue(info.listPosition);
  // An empty end is stored as NULL, which is what FindInterruptedRun looks for in a run that is
  // still going on.
  query.addBindValue(info.ended.isEmpty() ? QVariant() : QVariant(info.ended));
  query.addBindValue(Optional(info.internalResistance));
  query.addBindValue(Optional(info.startVoltage));
  // Both bounds are NULL together when no spread is known, and BatteryRunOfRow restores a spread
  // only when both are set.
  query.addBindValue(info.resistanceSpread ? QVariant(info.resistanceSpread->first) : QVariant());
  query.addBindValue(info.resistanceSpread ? QVariant(info.resistanceSpread->second) : QVariant());
  // Written on every commit, so a key that BeginRun gives to a run from an older file reaches its
  // row.
  query.addBindValue(info.runKey.toString(QUuid::WithoutBraces));
  query.addBindValue(info.run);
  return Run(query, error);
}

BatteryRunInfo RunOf(const QSqlQuery& query) {
  return BatteryRunOfRow(query, QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs));
}

// Files written before a column existed get it, empty in their earlier rows.
bool AddMissingColumns(QSqlDatabase& db, const char* table, const QStringList& columns, const char* type, QString& error) {
  QSqlQuery info(db);
  if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(Table(table)))) {
    error = info.lastError().text();
    return false;
  }
  QStringList present;
  while (info.next()) present << info.value(1).toString();
  // Each absent column is added with the given type, and its earlier rows read NULL. The first
  // failing ALTER stops the loop with its message.
  for (const QString& column : columns)
    if (!present.contains(column) &&
        !Exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(Table(table), QuoteIdentifier(column), QLatin1String(type)), error))
      return false;
  return true;
}

}  // namespace

BatteryRunInfo BatteryRunOfRow(const QSqlQuery& query, const QDateTime& started) {
  BatteryRunInfo info;
  info.run = query.value(0).toLongLong();
  info.started = started;
  info.mode = query.value(2).toString();
  info.endCondition = query.value(3).toString();
  info.settings = query.value(4).toString();
  info.totals = {query.value(5).toDouble(), query.value(6).toDouble(), query.value(7).toLongLong()};
  info.listPosition = query.value(8).toInt();
  info.ended = query.value(9).toString();
  if (!query.value(10).isNull()) info.internalResistance = query.value(10).toDouble();
  if (!query.value(11).isNull()) info.startVoltage = query.value(11).toDouble();
  if (!query.value(12).isNull() && !query.value(13).isNull())
    info.resistanceSpread = std::make_pair(query.value(12).toDouble(), query.value(13).toDouble());
  // An empty or unreadable RunKey gives a null QUuid, which BeginRun and CloseInterruptedRun
  // replace with a new key.
  info.runKey = QUuid::fromString(query.value(14).toString());
  return info;
}

bool CreateBatteryTables(QSqlDatabase& db, QString& error) {
  // The steps run in order and stop at the first failure, leaving its message in error. The runs
  // table must exist before its missing columns are added.
  return Exec(db,
              QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"Key\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "CurrentDate TEXT, CurrentTime TEXT, Voltage REAL, CurrentCurrent REAL, Ah TEXT, "
                             "Wh REAL, Run INTEGER)")
                  .arg(Table(kBatterySamplesTable)),
              error) &&
         // A run's first and last samples are found at once.
         Exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS BatteryRecordsRun ON %1 (Run)").arg(Table(kBatterySamplesTable)), error) &&
         Exec(db,
              QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Run INTEGER PRIMARY KEY AUTOINCREMENT, Started TEXT, "
                             "Mode TEXT, EndCondition TEXT, Settings TEXT, Ah REAL, Wh REAL, ElapsedMs INTEGER, "
                             "ListPosition INTEGER, Ended TEXT, InternalResistance REAL, StartVoltage REAL, "
                             "ResistanceLow REAL, ResistanceHigh REAL, RunKey TEXT)")
                  .arg(Table(kBatteryRunsTable)),
              error) &&
         AddMissingColumns(db, kBatteryRunsTable, {QStringLiteral("ResistanceLow"), QStringLiteral("ResistanceHigh")}, "REAL", error) &&
         AddMissingColumns(db, kBatteryRunsTable, {QStringLiteral("RunKey")}, "TEXT", error) &&
         Exec(db,
              QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Run INTEGER, Since TEXT, Until TEXT)").arg(Table(kBatteryGapsTable)),
              error) &&
         Exec(db,
              QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Run INTEGER, TakenAt TEXT, ElapsedMs INTEGER, Ah REAL, "
                             "Ohms REAL, LowOhms REAL, HighOhms REAL)")
                  .arg(Table(kBatteryResistanceTable)),
              error);
}

bool BatteryRecordsWriter::Open(const QString& path, QString& error, const QString& recordsUrl) {
  // Pending samples and readings are dropped, so nothing meant for a file opened earlier goes into
  // this one.
  pending_.clear();
  pendingResistance_.clear();
  path_ = path;
  toServer_ = IsPgUrl(recordsUrl);
  return database_.Open(path, error) && CreateBatteryTables(database_.db(), error);
}

bool BatteryRecordsWriter::BeginRun(BatteryRunInfo& info, const QDateTime& now, QString& error) {
  if (info.runKey.isNull()) info.runKey = NewRunKey();  // a run of a file older than the keys gets one now
  // A continuation records a gap that runs from the latest stamp among the run's samples (or from
  // the run's start when it has none) up to now. Whatever is pending is then committed with the
  // totals.
  if (info.run != 0) {
    QSqlQuery gap(database_.db());
    // The max of the joined text is the latest stamp, because date and time are written in
    // fixed-width form.
    gap.prepare(QStringLiteral("INSERT INTO %1 (Run, Since, Until) SELECT ?, COALESCE((SELECT MAX(CurrentDate || 'T' || "
                               "CurrentTime) FROM %2 WHERE Run = ?), ?), ?")
                    .arg(Table(kBatteryGapsTable), Table(kBatterySamplesTable)));
    gap.addBindValue(info.run);
    gap.addBindValue(info.run);
    gap.addBindValue(info.started.toString(Qt::ISODateWithMs));
    gap.addBindValue(now.toString(Qt::ISODateWithMs));
    return Run(gap, error) && Commit(info, error);
  }
  // A new run starts with zero totals and no end. Its number comes from the autoincrement key and
  // must be in info.run before any Commit, which tags samples and updates the row by it.
  QSqlQuery query(database_.db());
  query.prepare(QStringLiteral("INSERT INTO %1 (Started, Mode, EndCondition, Settings, Ah, Wh, ElapsedMs, ListPosition, RunKey) "
                               "VALUES (?, ?, ?, ?, 0, 0, 0, 0, ?)")
                    .arg(Table(kBatteryRunsTable)));
  query.addBindValue(info.started.toString(Qt::ISODateWithMs));
  query.addBindValue(info.mode);
  query.addBindValue(info.endCondition);
  query.addBindValue(info.settings);
  query.addBindValue(info.runKey.toString(QUuid::WithoutBraces));
  if (!Run(query, error)) return false;
  info.run = query.lastInsertId().toLongLong();
  return true;
}

bool BatteryRecordsWriter::Commit(const BatteryRunInfo& info, QString& error) {
  QSqlDatabase& db = database_.db();
  if (!db.transaction()) {
    error = db.lastError().text();
    return false;
  }
  QSqlQuery insert(db);
  insert.prepare(QStringLiteral("INSERT INTO %1 (CurrentDate, CurrentTime, Voltage, CurrentCurrent, Ah, Wh, Run) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)")
                     .arg(Table(kBatterySamplesTable)));
  for (const BatterySample& sample : pending_) {
    insert.addBindValue(sample.at.date().toString(Qt::ISODate));
    // The time is written with milliseconds, so date, 'T' and time read back as Qt::ISODateWithMs.
    insert.addBindValue(sample.at.time().toString(QStringLiteral("HH:mm:ss.zzz")));
    insert.addBindValue(sample.volts);
    insert.addBindValue(sample.amps);
    insert.addBindValue(sample.ampereHours);
    insert.addBindValue(sample.wattHours);
    insert.addBindValue(info.run);
    // A failing insert rolls everything back and keeps the pending lists, so a later Commit writes
    // them again.
    if (!Run(insert, error)) {
      db.rollback();
      return false;
    }
  }
  QSqlQuery resistance(db);
  resistance.prepare(QStringLiteral("INSERT INTO %1 (Run, TakenAt, ElapsedMs, Ah, Ohms, LowOhms, HighOhms) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)")
                         .arg(Table(kBatteryResistanceTable)));
  for (const ResistanceReading& reading : pendingResistance_) {
    resistance.addBindValue(info.run);
    resistance.addBindValue(reading.at.toString(Qt::ISODateWithMs));
    resistance.addBindValue(reading.elapsedMs);
    resistance.addBindValue(reading.ampereHours);
    resistance.addBindValue(reading.estimate.ohms);
    resistance.addBindValue(reading.estimate.lowOhms);
    resistance.addBindValue(reading.estimate.highOhms);
    if (!Run(resistance, error)) {
      db.rollback();
      return false;
    }
  }
  // When commit itself fails, no message has been set yet, so the database's message is used.
  if (!WriteTotals(db, info, error) || !db.commit()) {
    if (error.isEmpty()) error = db.lastError().text();
    db.rollback();
    return false;
  }
  // Cleared only after a successful commit.
  pending_.clear();
  pendingResistance_.clear();
  return true;
}

bool BatteryRecordsWriter::EndRun(BatteryRunInfo& info, const QString& reason, QString& error) {
  info.ended = reason;
  if (!toServer_) return Commit(info, error);
  // Queued before the end is committed as well as after: a kill between the two leaves the run
  // queued (its upload reads the file as it is then), and an upload between them of the run as it
  // was before its end leaves the end queued.
  QString queueError;
  // The first queueing reports into queueError, so its message cannot be mistaken for a commit
  // failure.
  const bool queued = QueueBatteryRun(path_, info, queueError);
  if (!Commit(info, error)) return false;
  // Success needs both queueings. The second one's message is reported, and the first one's is
  // used when the second left none.
  if (QueueBatteryRun(path_, info, error) && queued) return true;
  if (error.isEmpty()) error = queueError;
  return false;
}

QVector<BatteryGap> ReadBatteryGaps(QSqlDatabase& db, qint64 run, QString& error) {
  QVector<BatteryGap> gaps;
  QSqlQuery query(db);
  // Ordered by Since, the order in which ReadBatteryCurve searches them.
  query.prepare(QStringLiteral("SELECT Since, Until FROM %1 WHERE Run = ? ORDER BY Since").arg(Table(kBatteryGapsTable)));
  query.addBindValue(run);
  if (!query.exec()) {
    error = query.lastError().text();
    return gaps;
  }
  while (query.next())
    gaps.push_back({QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs),
                    QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs)});
  return gaps;
}

QVector<ResistanceReading> ReadBatteryResistance(QSqlDatabase& db, qint64 run, QString& error) {
  QVector<ResistanceReading> series;
  QSqlQuery query(db);
  // Ordered by ElapsedMs, so the readings come in the order they were taken during the run.
  query.prepare(QStringLiteral("SELECT TakenAt, ElapsedMs, Ah, Ohms, LowOhms, HighOhms FROM %1 WHERE Run = ? "
                               "ORDER BY ElapsedMs")
                    .arg(Table(kBatteryResistanceTable)));
  query.addBindValue(run);
  if (!query.exec()) {
    error = query.lastError().text();
    return series;
  }
  while (query.next())
    series.push_back({QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs), query.value(1).toLongLong(),
                      query.value(2).toDouble(),
                      {query.value(3).toDouble(), query.value(4).toDouble(), query.value(5).toDouble()}});
  return series;
}

QVector<BatteryRunInfo> ReadBatteryRuns(QSqlDatabase& db, QString& error) {
  QVector<BatteryRunInfo> runs;
  QSqlQuery query(db);
  if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY Run").arg(kRunColumns, Table(kBatteryRunsTable)))) {
    error = query.lastError().text();
    return runs;
  }
  while (query.next()) runs.push_back(RunOf(query));
  // Each run's gaps and readings take a query of their own. A failing read leaves its message in
  // error, and the runs are still returned.
  for (BatteryRunInfo& run : runs) {
    run.gaps = ReadBatteryGaps(db, run.run, error);
    run.resistanceSeries = ReadBatteryResistance(db, run.run, error);
  }
  return runs;
}

bool ReadBatteryRun(QSqlDatabase& db, qint64 run, BatteryRunInfo& info, QString& error) {
  // Cleared so that false with an empty error means there is no such run, as opposed to a failed
  // query.
  error.clear();
  QSqlQuery query(db);
  query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Run = ?").arg(kRunColumns, Table(kBatteryRunsTable)));
  query.addBindValue(run);
  if (!query.exec()) return Run(query, error);
  if (!query.next()) return false;
  info = RunOf(query);
  // Only the gaps are read here, not the resistance series.
  info.gaps = ReadBatteryGaps(db, run, error);
  return error.isEmpty();
}

std::optional<BatteryRunInfo> FindInterruptedRun(const QString& path) {
  RecordsDatabase database;
  QString error;
  // The tables are created first, so a file of any age, or a new one, can be queried. Any failure
  // gives nothing, and its message is dropped.
  if (!database.Open(path, error) || !CreateBatteryTables(database.db(), error)) return std::nullopt;
  QSqlQuery query(database.db());
  // A run whose link was lost is continued as one its process never ended.
  query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Ended IS NULL OR Ended = ? ORDER BY Run DESC LIMIT 1")
                    .arg(kRunColumns, Table(kBatteryRunsTable)));
  query.addBindValue(QString::fromLatin1(kLinkLostEnd));
  if (!query.exec() || !query.next()) return std::nullopt;
  return RunOf(query);
}

QString NotContinuedEnd(const BatteryRunInfo& run) {
  // An empty end gives "interrupted"; any other end is kept, with ", not continued" after it.
  return run.ended.isEmpty() ? QStringLiteral("interrupted") : run.ended + QStringLiteral(", not continued");
}

bool CloseInterruptedRun(const QString& path, qint64 run, const QString& reason, QString& error,
                         const QString& recordsUrl) {
  RecordsDatabase database;
  BatteryRunInfo info;
  // A missing run makes this fail, with error left empty by ReadBatteryRun.
  if (!database.Open(path, error) || !ReadBatteryRun(database.db(), run, info, error)) return false;
  if (info.runKey.isNull()) info.runKey = NewRunKey();
  info.ended = reason;
  QSqlQuery query(database.db());
  // Only the end and the key are written; the totals stay as last committed.
  query.prepare(QStringLiteral("UPDATE %1 SET Ended=?, RunKey=? WHERE Run=?").arg(Table(kBatteryRunsTable)));
  query.addBindValue(reason);
  query.addBindValue(info.runKey.toString(QUuid::WithoutBraces));
  query.addBindValue(run);
  // The run is queued only after its row was updated, and only when IsPgUrl accepts recordsUrl.
  return Run(query, error) && (!IsPgUrl(recordsUrl) || QueueBatteryRun(path, info, error));
}

}  // namespace veldar
