// Battery records in the files "<recorder name>.db" of the "BatteryRecorder" folder, the default
// store: each file opened as its recorder is asked for.
#pragma once

#include "app/battery/battery_store.h"
#include "app/records/records_database.h"

namespace veldar {

class SqliteBatteryStore final : public BatteryStore {
 public:
  explicit SqliteBatteryStore(QString folder) : folder_(std::move(folder)) {}

  bool recorderNames(QStringList& names, QString& error) override;
  bool count(const QString& recorderName, const RecordsFilter& filter, qint64& count, QString& error) override;
  bool page(const QString& recorderName, const RecordsFilter& filter, qint64 offset, int limit,
            QVector<BatteryRecordRow>& rows, QString& error) override;
  std::unique_ptr<BatteryExportRows> exportRows(const QString& recorderName, const RecordsFilter& filter,
                                                QString& error) override;
  bool runs(const QString& recorderName, QVector<BatteryRunInfo>& runs, QString& error) override;
  bool curve(const QString& recorderName, const BatteryRunInfo& run, int buckets, int listed, BatteryCurve& curve,
             QString& error) override;
  bool updateSample(const QString& recorderName, qint64 key, const QString& column, const QVariant& value,
                    QString& error) override;
  bool deleteRecords(const QString& recorderName, const RecordsFilter& filter, QString& error) override;
  bool deleteTable(const QString& recorderName, QString& error) override;
  bool resistanceTable(const QString& recorderName, const RecordsFilter& filter, ExportTable& table,
                       QString& error) override;
  bool mayDelete(QString& why) override;

 private:
  // The recorder's file, opened (and its tables made) when another recorder's was open.
  bool open(const QString& recorderName, QString& error);

  QString folder_;
  QString openName_;
  RecordsDatabase database_;
};

}  // namespace veldar
