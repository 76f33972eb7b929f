// Where battery records are read, searched, deleted and reported from: the records files of the
// "BatteryRecorder" folder or a PostgreSQL server, chosen by the records URL (records_location.h).
// The viewer, its report and exports and loadctl reach the records through this interface only.
// Runs are written by BatteryRecordsWriter into the station's records file either way; on a
// server they arrive through the outbox when they end (battery_upload.h).
#pragma once

#include "app/battery/battery_curve.h"
#include "app/battery/battery_records_query.h"
#include "app/records/table_export.h"

#include <QStringList>

#include <memory>

namespace veldar {

class BatteryStore {
 public:
  virtual ~BatteryStore() = default;

  // The recorder names that hold records, sorted.
  virtual bool recorderNames(QStringList& names, QString& error) = 0;
  virtual bool count(const QString& recorderName, const RecordsFilter& filter, qint64& count, QString& error) = 0;
  // The rows `offset` to `offset + limit - 1` of those `filter` selects, in the order they were taken.
  virtual bool page(const QString& recorderName, const RecordsFilter& filter, qint64 offset, int limit,
                    QVector<BatteryRecordRow>& rows, QString& error) = 0;
  // The rows `filter` selects, read one at a time; null with the reason in `error`.
  virtual std::unique_ptr<BatteryExportRows> exportRows(const QString& recorderName, const RecordsFilter& filter,
                                                        QString& error) = 0;
  // Every run of the recorder with its gaps, by run number.
  virtual bool runs(const QString& recorderName, QVector<BatteryRunInfo>& runs, QString& error) = 0;
  // The curve of one of those runs (battery_curve.h).
  virtual bool curve(const QString& recorderName, const BatteryRunInfo& run, int buckets, int listed, BatteryCurve& curve,
                     QString& error) = 0;
  // Writes `value` (as the viewer's cell check made it) into the column titled `column` of the
  // row whose key is `key`.
  virtual bool updateSample(const QString& recorderName, qint64 key, const QString& column, const QVariant& value,
                            QString& error) = 0;
  // Deletes the rows `filter` selects (all rows without date or time).
  virtual bool deleteRecords(const QString& recorderName, const RecordsFilter& filter, QString& error) = 0;
  // Deletes the recorder's runs and rows; refused while a discharge is writing them.
  virtual bool deleteTable(const QString& recorderName, QString& error) = 0;
  // The internal resistance measured during the runs of the rows `filter` selects
  // (resistance_export.h).
  virtual bool resistanceTable(const QString& recorderName, const RecordsFilter& filter, ExportTable& table,
                               QString& error) = 0;
  // False when this login may not delete records (`why` says so).
  virtual bool mayDelete(QString& why) = 0;
  // Runs waiting in the outbox for the server, and their upload (oldest first, with the other
  // records that wait); false with the reason when the server cannot take them now.
  virtual qint64 pendingRuns() { return 0; }
  virtual bool sync(QString& error) {
    error.clear();
    return true;
  }
};

// The store the URL names: "" for the files of `recordsFolder` (the "BatteryRecorder" folder of
// the data directory), else the server, with the outbox of the data folder that holds the records
// folder (as BatteryRecordsWriter queues into).
std::unique_ptr<BatteryStore> OpenBatteryStore(const QString& url, const QString& recordsFolder, QString& error);

}  // namespace veldar
