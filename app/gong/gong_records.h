// GO/NG records: one SQLite file "<recorder name>.db" per recorder name in the folder "GoNGTable",
// holding one table of that name with one row per step of every finished run. The fields of the
// records table come first in their fixed order; the traceability columns (serial number,
// operator, station, table file and its hash) follow, then the run's own number, the step's
// position in its run, whether the step was judged and whether the run ended in a link error.
// Tables written before these columns still
// open: the missing columns are added and the older runs numbered as they were told apart then.
#pragma once

#include "app/gong/gong_step.h"
#include "app/records/table_export.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace veldar {

class RecordsDatabase;

inline constexpr char kGoNgRecordsFolder[] = "GoNGTable";

// The longest serial number a unit is recorded under.
inline constexpr int kMaxGoNgSerialLength = 64;

// Who tested what, where and with which table.
struct GoNgTraceability {
  QString serial;
  QString operatorName;
  QString station;    // the host name unless set
  QString tableFile;  // the *.gng file's name
  QString tableHash;  // SHA-256 of the table's bytes as saved, in hex
};

// One recorded step.
struct GoNgRecord {
  QString mode;  // "CV" ...
  double setting = 0;
  double actual = 0;  // 0 when the step was not judged
  QString readChoice;
  double upperLimit = 0;
  double lowerLimit = 0;
  double delay = 0;
  QString shorted;  // "Yes" / "No"
  QString pass;     // "Pass" / "No Pass"
  QDate date;
  QTime time;
  GoNgTraceability trace;
  qint64 run = 0;       // the run's number in its table, given when the run is appended
  int step = 0;         // 1-based position in the run
  bool judged = true;   // false: no reading was judged for the step
  bool linkError = false;  // the run ended for want of answers: it says nothing of the unit
};

// The table's traceability hash: SHA-256, in hex, of its bytes as a *.gng file saves them.
QString GoNgTableHash(const QVector<GoNgStep>& steps);

// What each step of a run gave: the value it was judged on and the verdict, both empty when it was
// not judged.
struct GoNgStepResult {
  std::optional<double> actual;
  std::optional<bool> passed;
};

// The rows of one run, all with the same date and time; `linkError`: the run ended for want of
// answers.
QVector<GoNgRecord> GoNgRunRecords(const QVector<GoNgStep>& steps, const QVector<GoNgStepResult>& results,
                                   const QDateTime& at, const GoNgTraceability& trace, bool linkError = false);

// Manual or automatic recorder names; the automatic name is the base name and the counter.
struct GoNgNaming {
  QString baseName = QStringLiteral("GoNG");
  QString manualName = QStringLiteral("GoNG");
  bool automatic = false;
  int counter = 0;
  QString recorderName() const {
    return automatic ? baseName + QString::number(counter) : manualName;
  }
};

// Date and time ranges of a search, and the unit's serial number, the operator, the station and
// the table file; an empty one does not restrict. `stations` picks several stations of a line at
// once (a run of any of them matches).
struct GoNgSearch {
  std::optional<std::pair<QDate, QDate>> dates;
  std::optional<std::pair<QTime, QTime>> times;
  QString serial;
  QString operatorName;
  QString station;
  QString tableFile;
  QStringList stations;
};

// " WHERE ..." of `search` (empty when it does not restrict), and its values bound to a prepared
// query. The SQLite form steers the planner to the date-and-time index; the PostgreSQL form also
// restricts the rows to the recorder bound as :Recorder.
enum class GoNgSqlDialect { SQLite, PostgreSQL };
QString GoNgWhereClause(const GoNgSearch& search, GoNgSqlDialect dialect = GoNgSqlDialect::SQLite);
void BindGoNgSearch(QSqlQuery& query, const GoNgSearch& search);

// The records folder inside `dataDirectory`.
QString GoNgRecordsFolder(const QString& dataDirectory);

// Appends the run in one transaction under the next run number, creating the file and its table
// when missing. False with the reason in `error` (a refused name included) and nothing written.
bool AppendGoNgRun(const QString& folder, const QString& recorderName, const QVector<GoNgRecord>& run, QString& error);
// Appends every run `nextRun` hands out (until it returns false) in one transaction, each under its
// own run number.
bool AppendGoNgRuns(const QString& folder, const QString& recorderName,
                    const std::function<bool(QVector<GoNgRecord>& run)>& nextRun, QString& error);
// Opens the records table for reading, bringing an older table up to the present columns. A
// missing file is an error, not a new table.
bool OpenGoNgTable(const QString& folder, const QString& recorderName, RecordsDatabase& database, QString& error);
// Where each column of the records sits in a query's rows (-1 for a column an older table lacks),
// and the record of the query's current row.
QVector<int> GoNgColumnPositions(const QSqlQuery& query);
GoNgRecord GoNgRecordOf(const QSqlQuery& query, const QVector<int>& positions);

// Reads the rows that match a search one at a time, oldest first, holding only the current one.
class GoNgCursor {
 public:
  virtual ~GoNgCursor() = default;
  // The next row into `record`; false at the end or on a read error (then `error` says why).
  virtual bool next(GoNgRecord& record, QString& error) = 0;
};

// The cursor over a records file.
class GoNgRecordCursor final : public GoNgCursor {
 public:
  GoNgRecordCursor();
  ~GoNgRecordCursor() override;
  GoNgRecordCursor(const GoNgRecordCursor&) = delete;
  GoNgRecordCursor& operator=(const GoNgRecordCursor&) = delete;

  bool open(const QString& folder, const QString& recorderName, const GoNgSearch& search, QString& error);
  bool next(GoNgRecord& record, QString& error) override;

 private:
  std::unique_ptr<RecordsDatabase> database_;
  std::unique_ptr<QSqlQuery> query_;
  QVector<int> positions_;
};

// The rows a cursor reads as rows of an export, with the columns of GoNgExportColumns.
// `progress` is told the rows read so far every 1000 rows; false from it cancels the export.
class GoNgExportRows : public ExportRows {
 public:
  explicit GoNgExportRows(std::unique_ptr<GoNgCursor> cursor) : cursor_(std::move(cursor)) {}
  QVector<ExportColumn> columns() const override;
  bool next(QVector<QVariant>& row) override;
  QString error() const override { return error_; }
  std::function<bool(qint64 read)> progress;

 private:
  std::unique_ptr<GoNgCursor> cursor_;
  qint64 read_ = 0;
  QString error_;
};

// Hands the rows that match `search` to `visit` one at a time, oldest first, until it returns false.
bool ForEachGoNgRecord(const QString& folder, const QString& recorderName, const GoNgSearch& search,
                       const std::function<bool(const GoNgRecord&)>& visit, QString& error);
// The rows of the table that match `search`, oldest first.
bool SearchGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search,
                       QVector<GoNgRecord>& records, QString& error);
// How many rows match `search`.
bool CountGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search, qint64& count,
                      QString& error);
// The rows `offset` to `offset + limit - 1` of those that match `search`, on an open table.
bool PageOfGoNgRecords(RecordsDatabase& database, const QString& recorderName, const GoNgSearch& search, qint64 offset,
                       int limit, QVector<GoNgRecord>& records, QString& error);
// Deletes the rows that match `search`; `deleted` is how many.
bool DeleteGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search, int& deleted,
                       QString& error);
// Removes the table's file (and its write-ahead files).
bool DeleteGoNgTable(const QString& folder, const QString& recorderName, QString& error);

// The columns of the records as viewed and exported: the record fields in order, then the
// traceability columns, the run's number ("Run"), the step, whether it was judged and whether the
// run ended in a link error.
QVector<ExportColumn> GoNgExportColumns();
// One record's values in the order of the export columns.
QVector<QVariant> GoNgExportRow(const GoNgRecord& record);
// The records as an export table.
ExportTable GoNgExportTable(const QVector<GoNgRecord>& records);

}  // namespace veldar
