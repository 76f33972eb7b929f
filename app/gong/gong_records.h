// GO/NG records: one SQLite file "<recorder name>.db" per recorder name in the folder "GoNGTable",
// holding one table of that name with one row per step of every finished run. The fields of the
// records table come first in their fixed order; the traceability columns (serial number,
// operator, station, table file and its hash) follow, and tables written before them still open.
#pragma once

#include "app/gong/gong_step.h"
#include "app/records/table_export.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVector>

#include <optional>

namespace veldar {

inline constexpr char kGoNgRecordsFolder[] = "GoNGTable";

// Who tested what, where and with which table.
struct GoNgTraceability {
  QString serial;
  QString operatorName;
  QString station;    // the host name unless set
  QString tableFile;  // the *.gng file's name
  QString tableHash;  // SHA-256 of its bytes, in hex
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
};

// What each step of a run gave: the value it was judged on and the verdict, both empty when it was
// not judged.
struct GoNgStepResult {
  std::optional<double> actual;
  std::optional<bool> passed;
};

// The rows of one run, all with the same date and time.
QVector<GoNgRecord> GoNgRunRecords(const QVector<GoNgStep>& steps, const QVector<GoNgStepResult>& results,
                                   const QDateTime& at, const GoNgTraceability& trace);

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

// Date and time ranges of a search, and the unit's serial number; an empty one does not restrict.
struct GoNgSearch {
  std::optional<std::pair<QDate, QDate>> dates;
  std::optional<std::pair<QTime, QTime>> times;
  QString serial;
};

// The records folder inside `dataDirectory`.
QString GoNgRecordsFolder(const QString& dataDirectory);

// Appends the run in one transaction, creating the file and its table when missing. False with the
// reason in `error` (a refused name included) and nothing written.
bool AppendGoNgRun(const QString& folder, const QString& recorderName, const QVector<GoNgRecord>& run, QString& error);
// The rows of the table that match `search`, oldest first.
bool SearchGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search,
                       QVector<GoNgRecord>& records, QString& error);
// Deletes the rows that match `search`; `deleted` is how many.
bool DeleteGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search, int& deleted,
                       QString& error);
// Removes the table's file (and its write-ahead files).
bool DeleteGoNgTable(const QString& folder, const QString& recorderName, QString& error);

// The records as an export table: the record fields in order, then the traceability columns.
ExportTable GoNgExportTable(const QVector<GoNgRecord>& records);

}  // namespace veldar
