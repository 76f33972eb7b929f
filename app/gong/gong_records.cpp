#include "app/gong/gong_records.h"

#include "app/records/recorder_name.h"
#include "app/records/records_database.h"
#include "app/gong/gong_step_rules.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace veldar {

namespace {

// Dates and times are stored as ISO 8601 text ("2026-12-12", "20:30:15"), which sorts in time
// order and parses fast.
QString DateText(const QDate& date) { return date.toString(Qt::ISODate); }
QString TimeText(const QTime& time) { return time.toString(Qt::ISODate); }

struct Column {
  const char* name;
  const char* sqlType;
  ExportColumn::Kind kind;
};

// The records table's fields in their fixed order, then the traceability columns.
constexpr Column kColumns[] = {
    {"Mode", "VARCHAR(20)", ExportColumn::Kind::Text},
    {"Setting", "DOUBLE", ExportColumn::Kind::Number},
    {"Actual", "DOUBLE", ExportColumn::Kind::Number},
    {"Read Choice", "VARCHAR(20)", ExportColumn::Kind::Text},
    {"Upper Limit", "DOUBLE", ExportColumn::Kind::Number},
    {"Lower Limit", "DOUBLE", ExportColumn::Kind::Number},
    {"Delay", "DOUBLE", ExportColumn::Kind::Number},
    {"Short", "VARCHAR(20)", ExportColumn::Kind::Text},
    {"Pass", "VARCHAR(20)", ExportColumn::Kind::Text},
    {"CurrentDate", "DATE", ExportColumn::Kind::Date},
    {"CurrentTime", "TIME", ExportColumn::Kind::Time},
    {"Serial", "TEXT", ExportColumn::Kind::Text},
    {"Operator", "TEXT", ExportColumn::Kind::Text},
    {"Station", "TEXT", ExportColumn::Kind::Text},
    {"Table File", "TEXT", ExportColumn::Kind::Text},
    {"Table Hash", "TEXT", ExportColumn::Kind::Text},
};
constexpr int kColumnCount = int(std::size(kColumns));
constexpr int kTraceabilityStart = 11;

QVariantList Values(const GoNgRecord& r) {
  return {r.mode,
          r.setting,
          r.actual,
          r.readChoice,
          r.upperLimit,
          r.lowerLimit,
          r.delay,
          r.shorted,
          r.pass,
          DateText(r.date),
          TimeText(r.time),
          r.trace.serial,
          r.trace.operatorName,
          r.trace.station,
          r.trace.tableFile,
          r.trace.tableHash};
}

// Where each column sits in a query's rows; -1 for a column the table does not have (an older table).
QVector<int> ColumnPositions(const QSqlQuery& query) {
  const QSqlRecord fields = query.record();
  QVector<int> positions;
  for (const Column& column : kColumns) positions << fields.indexOf(QLatin1String(column.name));
  return positions;
}

GoNgRecord RecordOf(const QSqlQuery& query, const QVector<int>& positions) {
  auto value = [&](int column) { return positions[column] < 0 ? QVariant() : query.value(positions[column]); };
  GoNgRecord r;
  r.mode = value(0).toString();
  r.setting = value(1).toDouble();
  r.actual = value(2).toDouble();
  r.readChoice = value(3).toString();
  r.upperLimit = value(4).toDouble();
  r.lowerLimit = value(5).toDouble();
  r.delay = value(6).toDouble();
  r.shorted = value(7).toString();
  r.pass = value(8).toString();
  r.date = QDate::fromString(value(9).toString(), Qt::ISODate);
  r.time = QTime::fromString(value(10).toString(), Qt::ISODate);
  r.trace = {value(11).toString(), value(12).toString(), value(13).toString(), value(14).toString(),
             value(15).toString()};
  return r;
}

bool Fail(const QSqlQuery& query, QString& error) {
  error = query.lastError().text();
  return false;
}

// Opens the table's file; with `create` false a missing file is an error, not a new table.
bool OpenTable(const QString& folder, const QString& name, bool create, RecordsDatabase& database, QString& error) {
  if (!CheckRecorderName(name, error)) return false;
  const QString path = RecordsFilePath(folder, name);
  if (!create && !QFile::exists(path)) {
    error = QStringLiteral("There is no records table %1.").arg(name);
    return false;
  }
  return database.Open(path, error);
}

// Creates the table and its date-time index when missing, and adds the traceability columns to a
// table written before they existed.
bool EnsureSchema(QSqlDatabase& db, const QString& name, QString& error) {
  QStringList definitions;
  for (const Column& column : kColumns)
    definitions << QuoteIdentifier(QLatin1String(column.name)) + QLatin1Char(' ') + QLatin1String(column.sqlType);
  QSqlQuery query(db);
  if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(QuoteIdentifier(name), definitions.join(", "))))
    return Fail(query, error);
  if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(name)))) return Fail(query, error);
  QStringList present;
  while (query.next()) present << query.value(1).toString();
  for (int c = kTraceabilityStart; c < kColumnCount; ++c) {
    if (present.contains(QLatin1String(kColumns[c].name))) continue;
    if (!query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(QuoteIdentifier(name), QuoteIdentifier(QLatin1String(kColumns[c].name)),
                             QLatin1String(kColumns[c].sqlType))))
      return Fail(query, error);
  }
  // Searches by dates (and times within them), and by times of any day.
  if (!query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"CurrentDate\", \"CurrentTime\")")
                      .arg(QuoteIdentifier(name + QStringLiteral(" by date and time")), QuoteIdentifier(name))) ||
      !query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"CurrentTime\")")
                      .arg(QuoteIdentifier(name + QStringLiteral(" by time")), QuoteIdentifier(name))))
    return Fail(query, error);
  return true;
}

// " WHERE ..." for the search's ranges, bound as :OldDate, :NewDate, :OldTime and :NewTime.
QString WhereClause(const GoNgSearch& search) {
  QStringList conditions;
  if (search.dates) conditions << QStringLiteral("(\"CurrentDate\">=:OldDate AND \"CurrentDate\"<=:NewDate)");
  // With dates given, the unary + keeps the planner on the date-and-time index.
  if (search.times)
    conditions << (search.dates ? QStringLiteral("(+\"CurrentTime\">=:OldTime AND +\"CurrentTime\"<=:NewTime)")
                                : QStringLiteral("(\"CurrentTime\">=:OldTime AND \"CurrentTime\"<=:NewTime)"));
  if (!search.serial.isEmpty()) conditions << QStringLiteral("(\"Serial\"=:Serial)");
  return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

void BindSearch(QSqlQuery& query, const GoNgSearch& search) {
  if (!search.serial.isEmpty()) query.bindValue(QStringLiteral(":Serial"), search.serial);
  if (search.dates) {
    query.bindValue(QStringLiteral(":OldDate"), DateText(search.dates->first));
    query.bindValue(QStringLiteral(":NewDate"), DateText(search.dates->second));
  }
  if (search.times) {
    query.bindValue(QStringLiteral(":OldTime"), TimeText(search.times->first));
    query.bindValue(QStringLiteral(":NewTime"), TimeText(search.times->second));
  }
}

}  // namespace

QVector<GoNgRecord> GoNgRunRecords(const QVector<GoNgStep>& steps, const QVector<GoNgStepResult>& results,
                                   const QDateTime& at, const GoNgTraceability& trace) {
  QVector<GoNgRecord> records;
  // Seconds only: every row of the run carries the same time, as stored.
  const QTime time = QTime(at.time().hour(), at.time().minute(), at.time().second());
  for (int k = 0; k < steps.size(); ++k) {
    const GoNgStep& step = steps[k];
    const GoNgStepResult result = k < results.size() ? results[k] : GoNgStepResult{};
    GoNgRecord r;
    r.mode = GoNgModeName(step.Mode);
    r.setting = step.Setting;
    r.actual = result.actual.value_or(0.0);
    r.readChoice = GoNgReadChoiceName(step.ReadChoice);
    r.upperLimit = step.UpperLimit;
    r.lowerLimit = step.LowerLimit;
    r.delay = step.Delay;
    r.shorted = step.Short ? QStringLiteral("Yes") : QStringLiteral("No");
    r.pass = result.passed.value_or(false) ? QStringLiteral("Pass") : QStringLiteral("No Pass");
    r.date = at.date();
    r.time = time;
    r.trace = trace;
    records << r;
  }
  return records;
}

QString GoNgRecordsFolder(const QString& dataDirectory) {
  return RecordsFolder(dataDirectory, QLatin1String(kGoNgRecordsFolder));
}

bool AppendGoNgRun(const QString& folder, const QString& recorderName, const QVector<GoNgRecord>& run, QString& error) {
  RecordsDatabase database;
  if (!OpenTable(folder, recorderName, true, database, error)) return false;
  QSqlDatabase& db = database.db();
  if (!db.transaction()) {
    error = db.lastError().text();
    return false;
  }
  QStringList names, placeholders;
  for (const Column& column : kColumns) {
    names << QuoteIdentifier(QLatin1String(column.name));
    placeholders << QStringLiteral("?");
  }
  bool written = EnsureSchema(db, recorderName, error);
  QSqlQuery insert(db);
  written = written && insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(QuoteIdentifier(recorderName), names.join(", "), placeholders.join(", ")));
  for (int r = 0; written && r < run.size(); ++r) {
    const QVariantList values = Values(run[r]);
    for (int c = 0; c < values.size(); ++c) insert.bindValue(c, values[c]);
    written = insert.exec();
  }
  if (written && db.commit()) return true;
  if (error.isEmpty()) error = insert.lastError().isValid() ? insert.lastError().text() : db.lastError().text();
  db.rollback();
  return false;
}

bool SearchGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search,
                       QVector<GoNgRecord>& records, QString& error) {
  RecordsDatabase database;
  if (!OpenTable(folder, recorderName, false, database, error)) return false;
  QSqlQuery query(database.db());
  query.setForwardOnly(true);
  if (!query.prepare(QStringLiteral("SELECT * FROM %1%2 ORDER BY rowid").arg(QuoteIdentifier(recorderName), WhereClause(search))))
    return Fail(query, error);
  BindSearch(query, search);
  if (!query.exec()) return Fail(query, error);
  records.clear();
  const QVector<int> positions = ColumnPositions(query);
  while (query.next()) records << RecordOf(query, positions);
  return true;
}

bool DeleteGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search, int& deleted,
                       QString& error) {
  RecordsDatabase database;
  if (!OpenTable(folder, recorderName, false, database, error)) return false;
  QSqlQuery query(database.db());
  if (!query.prepare(QStringLiteral("DELETE FROM %1%2").arg(QuoteIdentifier(recorderName), WhereClause(search))))
    return Fail(query, error);
  BindSearch(query, search);
  if (!query.exec()) return Fail(query, error);
  deleted = query.numRowsAffected();
  return true;
}

bool DeleteGoNgTable(const QString& folder, const QString& recorderName, QString& error) {
  if (!CheckRecorderName(recorderName, error)) return false;
  const QString path = RecordsFilePath(folder, recorderName);
  for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(path + suffix);
  if (QFile::exists(path) && !QFile::remove(path)) {
    error = QStringLiteral("Cannot delete %1.").arg(path);
    return false;
  }
  return true;
}

ExportTable GoNgExportTable(const QVector<GoNgRecord>& records) {
  ExportTable table;
  for (const Column& column : kColumns) table.columns.push_back({QLatin1String(column.name), column.kind});
  for (const GoNgRecord& record : records) {
    QVariantList values = Values(record);
    values[9] = record.date;
    values[10] = record.time;
    table.rows.push_back(QVector<QVariant>(values.begin(), values.end()));
  }
  return table;
}

}  // namespace veldar
