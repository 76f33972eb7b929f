/*
 * Stores GO/NG runs in one SQLite file per recorder and reads them back. kColumns fixes each
 * column's name, SQL type and export kind in one order, and Values, GoNgRecordOf, the schema and
 * the export all follow that order by position. OpenTable checks the name, opens the file and, in
 * one transaction, creates or upgrades the table through EnsureSchema and NumberOlderRuns before
 * anything reads or writes it. Appends take the next run number inside their own write
 * transaction. Searches build their condition with GoNgWhereClause and must bind it with
 * BindGoNgSearch from the same search; reads go through GoNgColumnPositions, so a table lacking
 * later columns still yields records.
 */
#include "app/gong/gong_records.h"

#include "app/records/recorder_name.h"
#include "app/records/records_database.h"
#include "app/gong/gong_step_rules.h"
#include "app/gong/gong_table_file.h"

#include <QCryptographicHash>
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
// Times keep whole seconds only in this text, since Qt::ISODate writes hh:mm:ss.
QString TimeText(const QTime& time) { return time.toString(Qt::ISODate); }

// Name, declared SQL type and export kind of one records column; its index in kColumns is its
// position in every value list and every export row.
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
    {"Run", "INTEGER", ExportColumn::Kind::Number},
    {"Step", "INTEGER", ExportColumn::Kind::Number},
    {"Judged", "VARCHAR(20)", ExportColumn::Kind::Text},
    {"Link Error", "VARCHAR(20)", ExportColumn::Kind::Text},
};
constexpr int kColumnCount = int(std::size(kColumns));
// Indexes 0 to 10 are the original record fields, so column 11 ("Serial") is where EnsureSchema
// starts adding columns an older table lacks; indexes 16 to 19 are Run, Step, Judged and Link
// Error.
constexpr int kTraceabilityStart = 11;
constexpr int kRunColumn = 16, kStepColumn = 17, kJudgedColumn = 18, kLinkErrorColumn = 19;

// The texts the Judged and Link Error columns hold; GoNgRecordOf compares against the same texts.
QString YesNo(bool yes) { return yes ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The record's values in kColumns order, for binding positionally to the INSERT: the date and time
// become ISO text and the two flags Yes/No. The run is whatever the record holds, so
// AppendGoNgRuns sets it before calling.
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
          r.trace.tableHash,
          r.run,
          r.step,
          YesNo(r.judged),
          YesNo(r.linkError)};
}

}  // namespace

// For each kColumns entry, its index among the query's result fields, or -1 when the table has no
// such column, so rows are read by column name rather than by order.
QVector<int> GoNgColumnPositions(const QSqlQuery& query) {
  const QSqlRecord fields = query.record();
  QVector<int> positions;
  for (const Column& column : kColumns) positions << fields.indexOf(QLatin1String(column.name));
  return positions;
}

GoNgRecord GoNgRecordOf(const QSqlQuery& query, const QVector<int>& positions) {
  // A missing column reads as a null QVariant, so its text comes out empty and its number zero.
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
  // Dates and times are parsed back from ISO text; an empty or unparsable text gives an invalid
  // QDate or QTime.
  r.date = QDate::fromString(value(9).toString(), Qt::ISODate);
  r.time = QTime::fromString(value(10).toString(), Qt::ISODate);
  r.trace = {value(11).toString(), value(12).toString(), value(13).toString(), value(14).toString(),
             value(15).toString()};
  r.run = value(kRunColumn).toLongLong();
  r.step = value(kStepColumn).toInt();
  r.judged = value(kJudgedColumn).toString() != YesNo(false);  // judged in tables older than the column
  r.linkError = value(kLinkErrorColumn).toString() == YesNo(true);  // none in tables older than the column
  return r;
}

namespace {

// Copies the query's last error into `error` and returns false, so a caller can end with `return
// Fail(...)`.
bool Fail(const QSqlQuery& query, QString& error) {
  error = query.lastError().text();
  return false;
}

// True when the statement ran; otherwise false, with the query's error text in `error`.
bool Exec(QSqlQuery& query, const QString& statement, QString& error) {
  return query.exec(statement) || Fail(query, error);
}

// Numbers the runs of rows written before runs had numbers, told apart as they were then:
// consecutive rows with the same date, time, serial and station. Each step gets its position.
bool NumberOlderRuns(QSqlDatabase& db, const QString& name, QString& error) {
  const QString table = QuoteIdentifier(name);
  QSqlQuery query(db);
  // First checks whether any row lacks a run number, so an already numbered table never runs the
  // UPDATE.
  if (!Exec(query, QStringLiteral("SELECT 1 FROM %1 WHERE \"Run\" IS NULL LIMIT 1").arg(table), error)) return false;
  if (!query.next()) return true;
  // Over the unnumbered rows in rowid order, `starts` is 1 where the date, time, serial or station
  // differs from the row before (IS treats two NULLs as equal); the first row starts a group
  // unless all four fields are NULL. The running sum numbers the groups, run is that group number
  // plus the highest run already stored, and step counts rows within the group. Example:
  // unnumbered rows a and b share one stamp and c has another, after runs up to 3: a and b become
  // run 4, steps 1 and 2, and c becomes run 5, step 1.
  return Exec(query,
              QStringLiteral(
                  "UPDATE %1 SET \"Run\" = numbered.run, \"Step\" = numbered.step FROM ("
                  " SELECT id, base + grp AS run, ROW_NUMBER() OVER (PARTITION BY grp ORDER BY id) AS step FROM ("
                  "  SELECT id, SUM(starts) OVER (ORDER BY id) AS grp FROM ("
                  "   SELECT rowid AS id, CASE WHEN LAG(\"CurrentDate\") OVER w IS \"CurrentDate\""
                  "    AND LAG(\"CurrentTime\") OVER w IS \"CurrentTime\" AND LAG(\"Serial\") OVER w IS \"Serial\""
                  "    AND LAG(\"Station\") OVER w IS \"Station\" THEN 0 ELSE 1 END AS starts"
                  "   FROM %1 WHERE \"Run\" IS NULL WINDOW w AS (ORDER BY rowid))),"
                  "  (SELECT COALESCE(MAX(\"Run\"), 0) AS base FROM %1)"
                  ") AS numbered WHERE %1.rowid = numbered.id")
                  .arg(table),
              error);
}

// Creates the table and its indexes when missing, adds the columns a table written before them
// lacks and numbers its runs.
bool EnsureSchema(QSqlDatabase& db, const QString& name, QString& error) {
  // One definition per kColumns entry, such as "Mode" VARCHAR(20); a newly created table has every
  // column, so the loop below finds nothing to add.
  QStringList definitions;
  for (const Column& column : kColumns)
    definitions << QuoteIdentifier(QLatin1String(column.name)) + QLatin1Char(' ') + QLatin1String(column.sqlType);
  QSqlQuery query(db);
  if (!Exec(query, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(QuoteIdentifier(name), definitions.join(", ")), error) ||
      !Exec(query, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(name)), error))
    return false;
  QStringList present;
  while (query.next()) present << query.value(1).toString();
  // Only columns from Serial on are ever added; columns 0 to 10 are not checked.
  for (int c = kTraceabilityStart; c < kColumnCount; ++c) {
    if (present.contains(QLatin1String(kColumns[c].name))) continue;
    if (!Exec(query, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                         .arg(QuoteIdentifier(name), QuoteIdentifier(QLatin1String(kColumns[c].name)),
                              QLatin1String(kColumns[c].sqlType)), error))
      return false;
  }
  // Searches by dates (and times within them), and by times of any day; runs by their number.
  const auto index = [&](const QString& what, const QString& columns) {
    // Each index is named after the table plus a suffix, quoted as one identifier, for example
    // "GoNG by run".
    return Exec(query, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                           .arg(QuoteIdentifier(name + what), QuoteIdentifier(name), columns), error);
  };
  // Stops at the first failing step; the numbering runs last, once the Run and Step columns exist
  // and are indexed.
  return index(QStringLiteral(" by date and time"), QStringLiteral("\"CurrentDate\", \"CurrentTime\"")) &&
         index(QStringLiteral(" by time"), QStringLiteral("\"CurrentTime\"")) &&
         index(QStringLiteral(" by run"), QStringLiteral("\"Run\", \"Step\"")) && NumberOlderRuns(db, name, error);
}

// Opens the table's file; with `create` false a missing file is an error, not a new table. The
// table is brought up to the present columns in one transaction.
bool OpenTable(const QString& folder, const QString& name, bool create, RecordsDatabase& database, QString& error) {
  // The name is checked before any file path is built from it.
  if (!CheckRecorderName(name, error)) return false;
  const QString path = RecordsFilePath(folder, name);
  if (!create && !QFile::exists(path)) {
    error = QStringLiteral("There is no records table %1.").arg(name);
    return false;
  }
  if (!database.Open(path, error)) return false;
  QSqlDatabase& db = database.db();
  // The column additions and the run numbering share one write transaction, so a failure rolls
  // back every change made here.
  if (!BeginWriting(db, error)) return false;
  if (EnsureSchema(db, name, error) && db.commit()) return true;
  // A failing EnsureSchema has already set `error`, so an empty `error` means the commit failed
  // and the database's own error is used.
  if (error.isEmpty()) error = db.lastError().text();
  db.rollback();
  return false;
}

// The texts a search compares exactly, by column and parameter.
struct TextCondition {
  // Pointer to the GoNgSearch member that holds the text. Both the clause and the binding walk
  // this same table, so their parameter names agree.
  QString GoNgSearch::*field;
  const char* column;
  const char* parameter;
};
constexpr TextCondition kTextConditions[] = {
    {&GoNgSearch::serial, "Serial", ":Serial"},
    {&GoNgSearch::operatorName, "Operator", ":Operator"},
    {&GoNgSearch::station, "Station", ":Station"},
    {&GoNgSearch::tableFile, "Table File", ":TableFile"},
};

// The parameter of the k-th of the search's stations.
QString StationParameter(int k) { return QStringLiteral(":AnyStation%1").arg(k); }

}  // namespace

// " WHERE ..." for the search's ranges, bound as :OldDate, :NewDate, :OldTime and :NewTime, and its
// texts.
QString GoNgWhereClause(const GoNgSearch& search, GoNgSqlDialect dialect) {
  // Conditions are joined with AND in a fixed order. A search that restricts nothing gives an
  // empty string, so callers append the result straight after the table name.
  const bool sqlite = dialect == GoNgSqlDialect::SQLite;
  QStringList conditions;
  // Only the PostgreSQL form filters by recorder; in SQLite the recorder is the file and table
  // itself.
  if (!sqlite) conditions << QStringLiteral("(recorder=:Recorder)");
  if (search.dates) conditions << QStringLiteral("(\"CurrentDate\">=:OldDate AND \"CurrentDate\"<=:NewDate)");
  // With dates given, the unary + keeps SQLite's planner on the date-and-time index.
  if (search.times)
    conditions << (search.dates && sqlite ? QStringLiteral("(+\"CurrentTime\">=:OldTime AND +\"CurrentTime\"<=:NewTime)")
                                : QStringLiteral("(\"CurrentTime\">=:OldTime AND \"CurrentTime\"<=:NewTime)"));
  // Example: a search with only serial set gives " WHERE ("Serial"=:Serial)".
  for (const TextCondition& text : kTextConditions)
    if (!(search.*text.field).isEmpty())
      conditions << QStringLiteral("(%1=%2)").arg(QuoteIdentifier(QLatin1String(text.column)), QLatin1String(text.parameter));
  // Each station gets its own parameter, so two stations give ("Station" IN (:AnyStation0,
  // :AnyStation1)).
  if (!search.stations.isEmpty()) {
    QStringList names;
    for (int k = 0; k < search.stations.size(); ++k) names << StationParameter(k);
    conditions << QStringLiteral("(\"Station\" IN (%1))").arg(names.join(QStringLiteral(", ")));
  }
  return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// Binds exactly the parameters GoNgWhereClause adds for the same search. Dates and times use the
// same ISO text the rows store, so text comparison orders them by time. :Recorder is not bound
// here.
void BindGoNgSearch(QSqlQuery& query, const GoNgSearch& search) {
  for (const TextCondition& text : kTextConditions)
    if (!(search.*text.field).isEmpty()) query.bindValue(QLatin1String(text.parameter), search.*text.field);
  for (int k = 0; k < search.stations.size(); ++k) query.bindValue(StationParameter(k), search.stations[k]);
  if (search.dates) {
    query.bindValue(QStringLiteral(":OldDate"), DateText(search.dates->first));
    query.bindValue(QStringLiteral(":NewDate"), DateText(search.dates->second));
  }
  if (search.times) {
    query.bindValue(QStringLiteral(":OldTime"), TimeText(search.times->first));
    query.bindValue(QStringLiteral(":NewTime"), TimeText(search.times->second));
  }
}

QVector<GoNgRecord> GoNgRunRecords(const QVector<GoNgStep>& steps, const QVector<GoNgStepResult>& results,
                                   const QDateTime& at, const GoNgTraceability& trace, bool linkError) {
  QVector<GoNgRecord> records;
  // Seconds only: every row of the run carries the same time, as stored.
  const QTime time = QTime(at.time().hour(), at.time().minute(), at.time().second());
  for (int k = 0; k < steps.size(); ++k) {
    const GoNgStep& step = steps[k];
    // A step with no result at its index gets an empty result and is recorded as unjudged, with
    // actual 0 and "No Pass".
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
    // The step number is 1-based; run stays 0 until AppendGoNgRuns numbers the run.
    r.step = k + 1;
    // Whether the step was judged follows from a verdict being present, not from its value.
    r.judged = result.passed.has_value();
    r.linkError = linkError;
    records << r;
  }
  return records;
}

QString GoNgTableHash(const QVector<GoNgStep>& steps) {
  // Hex of the SHA-256 digest of GoNgTableBytes, in lower case as QByteArray::toHex writes it.
  return QString::fromLatin1(QCryptographicHash::hash(GoNgTableBytes(steps), QCryptographicHash::Sha256).toHex());
}

QString GoNgRecordsFolder(const QString& dataDirectory) {
  return RecordsFolder(dataDirectory, QLatin1String(kGoNgRecordsFolder));
}

bool AppendGoNgRun(const QString& folder, const QString& recorderName, const QVector<GoNgRecord>& run, QString& error) {
  // Hands out the single run on the first call and false on the next, so exactly one run is
  // appended; the assignment inside the return sets `handed` and yields true.
  bool handed = false;
  return AppendGoNgRuns(
      folder, recorderName,
      [&](QVector<GoNgRecord>& next) {
        if (handed) return false;
        next = run;
        return handed = true;
      },
      error);
}

bool AppendGoNgRuns(const QString& folder, const QString& recorderName,
                    const std::function<bool(QVector<GoNgRecord>& run)>& nextRun, QString& error) {
  // Creates the file and table when missing. OpenTable has already committed its own transaction,
  // so a second one begins here for the rows.
  RecordsDatabase database;
  if (!OpenTable(folder, recorderName, true, database, error)) return false;
  QSqlDatabase& db = database.db();
  if (!BeginWriting(db, error)) return false;
  QStringList names, placeholders;
  for (const Column& column : kColumns) {
    names << QuoteIdentifier(QLatin1String(column.name));
    placeholders << QStringLiteral("?");
  }
  // The run's number is taken inside the transaction that writes it, so two writers never share one.
  QSqlQuery last(db);
  // Example: with runs up to 7 stored, the first run handed out becomes 8 and the next 9; an empty
  // table starts at 1.
  bool written = Exec(last, QStringLiteral("SELECT COALESCE(MAX(\"Run\"), 0) FROM %1").arg(QuoteIdentifier(recorderName)), error) &&
                 last.next();
  qint64 number = written ? last.value(0).toLongLong() : 0;
  QSqlQuery insert(db);
  // One prepared INSERT, with one ? per column, is reused for every row and bound by position in
  // kColumns order.
  written = written && insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(QuoteIdentifier(recorderName), names.join(", "), placeholders.join(", ")));
  QVector<GoNgRecord> run;
  // Stops at the first failed insert. When nextRun returns false at once, nothing is written and
  // the empty transaction still commits as success.
  while (written && nextRun(run)) {
    ++number;
    for (int r = 0; written && r < run.size(); ++r) {
      // The run number is set on a copy of each record before its values are bound.
      GoNgRecord record = run[r];
      record.run = number;
      const QVariantList values = Values(record);
      for (int c = 0; c < values.size(); ++c) insert.bindValue(c, values[c]);
      written = insert.exec();
    }
  }
  if (written && db.commit()) return true;
  // A failed Exec has already filled `error`; otherwise the insert's error is used when it has
  // one, and the database's when not. The rollback discards every run of this call.
  if (error.isEmpty()) error = insert.lastError().isValid() ? insert.lastError().text() : db.lastError().text();
  db.rollback();
  return false;
}

bool OpenGoNgTable(const QString& folder, const QString& recorderName, RecordsDatabase& database, QString& error) {
  return OpenTable(folder, recorderName, false, database, error);
}

GoNgRecordCursor::GoNgRecordCursor() = default;
GoNgRecordCursor::~GoNgRecordCursor() {
  query_.reset();  // before its connection closes
}

bool GoNgRecordCursor::open(const QString& folder, const QString& recorderName, const GoNgSearch& search, QString& error) {
  // Any earlier query is dropped before the database it runs on is replaced.
  query_.reset();
  database_ = std::make_unique<RecordsDatabase>();
  if (!OpenTable(folder, recorderName, false, *database_, error)) return false;
  query_ = std::make_unique<QSqlQuery>(database_->db());
  // Forward-only, so the query does not cache rows it has already passed.
  query_->setForwardOnly(true);
  if (!query_->prepare(QStringLiteral("SELECT * FROM %1%2 ORDER BY rowid").arg(QuoteIdentifier(recorderName), GoNgWhereClause(search))))
    return Fail(*query_, error);
  BindGoNgSearch(*query_, search);
  if (!query_->exec()) return Fail(*query_, error);
  // Positions are taken once from the executed query and reused for every row.
  positions_ = GoNgColumnPositions(*query_);
  return true;
}

bool GoNgRecordCursor::next(GoNgRecord& record, QString& error) {
  // Returns false without touching `error` when open was never called or failed.
  if (!query_ || !query_->isActive()) return false;
  if (!query_->next()) {
    // Running out of rows is the normal end and leaves `error` as it was; only a query error fills
    // it.
    if (query_->lastError().isValid()) Fail(*query_, error);
    return false;
  }
  record = GoNgRecordOf(*query_, positions_);
  return true;
}

QVector<ExportColumn> GoNgExportRows::columns() const { return GoNgExportColumns(); }

bool GoNgExportRows::next(QVector<QVariant>& row) {
  // Once an error or a cancellation is recorded, every later call returns false.
  if (!error_.isEmpty()) return false;
  // Checked before a row is read: after 1000, 2000 and so on rows, the next call first asks
  // `progress` with that count, and false from it cancels.
  if (progress && read_ % 1000 == 0 && read_ > 0 && !progress(read_)) {
    error_ = QStringLiteral("Export cancelled.");
    return false;
  }
  GoNgRecord record;
  // A read error lands in error_, which error() then reports.
  if (!cursor_ || !cursor_->next(record, error_)) return false;
  ++read_;
  // Unlike the stored text, GoNgExportRow gives the date and time as QDate and QTime values.
  row = GoNgExportRow(record);
  return true;
}

bool ForEachGoNgRecord(const QString& folder, const QString& recorderName, const GoNgSearch& search,
                       const std::function<bool(const GoNgRecord&)>& visit, QString& error) {
  GoNgRecordCursor cursor;
  if (!cursor.open(folder, recorderName, search, error)) return false;
  GoNgRecord record;
  // An early false from `visit` still counts as success; otherwise the result is true only when
  // the cursor ended without an error.
  while (cursor.next(record, error))
    if (!visit(record)) return true;
  return error.isEmpty();
}

bool SearchGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search,
                       QVector<GoNgRecord>& records, QString& error) {
  // `records` is emptied first; on a read error it keeps the rows read so far.
  records.clear();
  return ForEachGoNgRecord(
      folder, recorderName, search,
      [&](const GoNgRecord& record) {
        records << record;
        return true;
      },
      error);
}

bool CountGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search, qint64& count,
                      QString& error) {
  RecordsDatabase database;
  if (!OpenTable(folder, recorderName, false, database, error)) return false;
  QSqlQuery query(database.db());
  // Uses the same clause as the cursor, so the count agrees with the rows a search returns.
  if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(QuoteIdentifier(recorderName), GoNgWhereClause(search))))
    return Fail(query, error);
  BindGoNgSearch(query, search);
  if (!query.exec() || !query.next()) return Fail(query, error);
  count = query.value(0).toLongLong();
  return true;
}

bool PageOfGoNgRecords(RecordsDatabase& database, const QString& recorderName, const GoNgSearch& search, qint64 offset,
                       int limit, QVector<GoNgRecord>& records, QString& error) {
  QSqlQuery query(database.db());
  query.setForwardOnly(true);
  // Ordered by rowid, so consecutive offsets give consecutive pages that do not overlap. The limit
  // and offset are written into the statement as numbers.
  if (!query.prepare(QStringLiteral("SELECT * FROM %1%2 ORDER BY rowid LIMIT %3 OFFSET %4")
                         .arg(QuoteIdentifier(recorderName), GoNgWhereClause(search))
                         .arg(limit)
                         .arg(offset)))
    return Fail(query, error);
  BindGoNgSearch(query, search);
  if (!query.exec()) return Fail(query, error);
  // `records` is replaced only after the query has run, so a failure leaves the caller's previous
  // page in place.
  records.clear();
  const QVector<int> positions = GoNgColumnPositions(query);
  while (query.next()) records << GoNgRecordOf(query, positions);
  return true;
}

bool DeleteGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search, int& deleted,
                       QString& error) {
  RecordsDatabase database;
  if (!OpenTable(folder, recorderName, false, database, error)) return false;
  QSqlQuery query(database.db());
  // The same clause as a search, so the rows deleted are the rows a search with these conditions
  // returns.
  if (!query.prepare(QStringLiteral("DELETE FROM %1%2").arg(QuoteIdentifier(recorderName), GoNgWhereClause(search))))
    return Fail(query, error);
  BindGoNgSearch(query, search);
  if (!query.exec()) return Fail(query, error);
  // The number of removed rows, as the driver reports it.
  deleted = query.numRowsAffected();
  return true;
}

bool DeleteGoNgTable(const QString& folder, const QString& recorderName, QString& error) {
  if (!CheckRecorderName(recorderName, error)) return false;
  const QString path = RecordsFilePath(folder, recorderName);
  // The write-ahead and shared-memory files are removed first, whether present or not.
  for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(path + suffix);
  // A main file that is already gone counts as deleted.
  if (QFile::exists(path) && !QFile::remove(path)) {
    error = QStringLiteral("Cannot delete %1.").arg(path);
    return false;
  }
  return true;
}

QVector<ExportColumn> GoNgExportColumns() {
  QVector<ExportColumn> columns;
  // The export columns take kColumns' names and kinds, so they line up with the values of
  // GoNgExportRow.
  for (const Column& column : kColumns) columns.push_back({QLatin1String(column.name), column.kind});
  return columns;
}

QVector<QVariant> GoNgExportRow(const GoNgRecord& record) {
  QVariantList values = Values(record);
  // Columns 9 and 10 (CurrentDate, CurrentTime) become QDate and QTime values to match their Date
  // and Time export kinds.
  values[9] = record.date;
  values[10] = record.time;
  return QVector<QVariant>(values.begin(), values.end());
}

ExportTable GoNgExportTable(const QVector<GoNgRecord>& records) {
  ExportTable table;
  table.columns = GoNgExportColumns();
  for (const GoNgRecord& record : records) table.rows.push_back(GoNgExportRow(record));
  return table;
}

}  // namespace veldar
