// Reading, searching and deleting the rows of a battery records file by date and time ranges, with
// bound values only.
#pragma once

#include "app/battery/battery_records.h"
#include "app/records/table_export.h"

#include <QDate>
#include <QSqlDatabase>
#include <QTime>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace veldar {

struct RecordsFilter {
  bool byDate = false;
  QDate fromDate, toDate;
  bool byTime = false;
  QTime fromTime, toTime;
};

struct BatteryRecordRow {
  qint64 key = 0;
  QDate date;
  QTime time;
  double volts = 0;
  double amps = 0;
  QString ampereHours;
  double wattHours = 0;
  qint64 run = 0;
};

// The " where ..." part for `filter` (empty without date or time), its parameters named Date1 and
// Date2 (OldDate and NewDate when deleting), OldTime and NewTime.
QString FilterClause(const RecordsFilter& filter, bool forDelete);
// Binds the clause's parameters.
void BindFilter(QSqlQuery& query, const RecordsFilter& filter, bool forDelete);

// The rows `filter` selects, in the order they were taken.
std::optional<QVector<BatteryRecordRow>> ReadBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter,
                                                            QString& error);
// How many rows `filter` selects.
bool CountBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, qint64& count, QString& error);
// The rows `offset` to `offset + limit - 1` of those `filter` selects, in the order they were taken.
bool PageOfBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, qint64 offset, int limit,
                          QVector<BatteryRecordRow>& rows, QString& error);
// The runs the rows `filter` selects belong to, by run number.
bool RunsOfBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, QVector<qint64>& runs, QString& error);

// The first row of run `run` whose key is `key` or above and at most `last`; false (and `error`
// empty) when there is none.
bool BatteryRowFrom(QSqlDatabase& db, qint64 run, qint64 key, qint64 last, BatteryRecordRow& row, QString& error);

// The records as viewed and exported: every field of a row, the key first.
QVector<ExportColumn> BatteryExportColumns();
QVector<QVariant> BatteryExportRow(const BatteryRecordRow& row);

// A row as a query over the samples gives it, in the order of BatteryExportColumns.
BatteryRecordRow BatteryRowOf(const QSqlQuery& query);

// The rows `filter` selects as rows of an export, read one at a time from the store. `progress` is
// told the rows read so far every 1000 rows; false from it cancels the export.
class BatteryExportRows : public ExportRows {
 public:
  BatteryExportRows();
  ~BatteryExportRows() override;
  // The rows of a records file.
  bool open(QSqlDatabase& db, const RecordsFilter& filter, QString& error);
  // The rows of `query`, executed, whose columns are those of BatteryRowOf.
  void take(std::unique_ptr<QSqlQuery> query);
  QVector<ExportColumn> columns() const override { return BatteryExportColumns(); }
  bool next(QVector<QVariant>& row) override;
  QString error() const override { return error_; }
  std::function<bool(qint64 read)> progress;

 private:
  std::unique_ptr<QSqlQuery> query_;
  qint64 read_ = 0;
  QString error_;
};

// Deletes the rows `filter` selects (all rows without date or time). The number deleted, or -1.
int DeleteBatteryRecords(QSqlDatabase& db, const RecordsFilter& filter, QString& error);

}  // namespace veldar
