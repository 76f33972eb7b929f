// Where GO/NG runs are recorded and read back: the SQLite files of the data folder or a
// PostgreSQL server, chosen by the records URL (records_location.h). The runner, the viewer, the
// report, the exports and loadctl reach the records through this interface only.
#pragma once

#include "app/gong/gong_records.h"
#include "app/gong/gong_statistics.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace veldar {

// The line's yield grouped by one column, from the server's or the files' own aggregates.
enum class GoNgYieldBy { Station, Table, Day, Operator, Recorder };
struct GoNgYieldRow {
  QString group;
  qint64 runs = 0;
  qint64 linkErrorRuns = 0;
  qint64 passedRuns = 0;
  qint64 units = 0;
  qint64 firstPassUnits = 0;
  qint64 finalPassUnits = 0;
  qint64 steps = 0;
  qint64 notJudgedSteps = 0;
};

class GoNgStore {
 public:
  virtual ~GoNgStore() = default;

  // The recorder names that hold records, sorted.
  virtual bool recorderNames(QStringList& names, QString& error) = 0;
  // Records a finished run in one transaction (a server's store queues it in the outbox first).
  virtual bool appendRun(const QString& recorderName, const QVector<GoNgRecord>& run, QString& error) = 0;
  // The rows that match `search`, oldest first; empty with the reason in `error`.
  virtual std::unique_ptr<GoNgCursor> cursor(const QString& recorderName, const GoNgSearch& search, QString& error) = 0;
  virtual bool count(const QString& recorderName, const GoNgSearch& search, qint64& count, QString& error) = 0;
  // The matching rows `offset` to `offset + limit - 1`.
  virtual bool page(const QString& recorderName, const GoNgSearch& search, qint64 offset, int limit,
                    QVector<GoNgRecord>& records, QString& error) = 0;
  virtual bool deleteRecords(const QString& recorderName, const GoNgSearch& search, int& deleted, QString& error) = 0;
  virtual bool deleteTable(const QString& recorderName, QString& error) = 0;
  virtual bool summarize(const QString& recorderName, const GoNgSearch& search, GoNgSummary& summary, QString& error,
                         const std::function<bool(int stage, int stages)>& progress) = 0;
  // Yield per group over the runs of every recorder from `since` to `until` (invalid: open).
  virtual bool yield(GoNgYieldBy by, const QDate& since, const QDate& until, QVector<GoNgYieldRow>& rows,
                     QString& error) = 0;
  // False when this login may not delete records (`why` says so).
  virtual bool mayDelete(QString& why) = 0;
  // Runs waiting in the outbox for the server; uploads them (oldest first), false with the reason
  // when the server cannot take them now.
  virtual qint64 pendingRuns() { return 0; }
  virtual bool sync(QString& error) {
    error.clear();
    return true;
  }

  // Hands the matching rows to `visit`, oldest first, until it returns false.
  bool forEach(const QString& recorderName, const GoNgSearch& search, const std::function<bool(const GoNgRecord&)>& visit,
               QString& error);
};

// The store the URL names ("" for the SQLite files in `dataDirectory`). With `uploadAtOnce` a
// server's store uploads each run as it is recorded (loadctl); without, a background uploader
// does (the window).
std::unique_ptr<GoNgStore> OpenGoNgStore(const QString& url, const QString& dataDirectory, bool uploadAtOnce,
                                         QString& error);

}  // namespace veldar
