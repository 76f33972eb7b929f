// Battery records on a PostgreSQL server: the runs every station uploaded, read, searched,
// deleted and reduced to report curves by the server's own queries. The station's outbox is
// counted and drained here too.
#pragma once

#include "app/battery/battery_store.h"
#include "app/records/pg_database.h"
#include "app/records/records_outbox.h"

#include <QHash>

namespace veldar {

class PgBatteryStore final : public BatteryStore {
 public:
  PgBatteryStore(QString url, QString dataDirectory) : url_(std::move(url)), dataDirectory_(std::move(dataDirectory)) {}

  bool openOutbox(QString& error) { return outbox_.Open(dataDirectory_, error); }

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
  qint64 pendingRuns() override;
  bool sync(QString& error) override;

 private:
  bool connect(QString& error);
  // Prepares `statement`, binds the recorder and the filter, and executes it.
  bool select(QSqlQuery& query, const QString& statement, const QString& recorderName, const RecordsFilter& filter,
              QString& error);
  // The resistance measured during the recorder's runs, by run number, each in the order taken.
  bool resistanceSeries(const QString& recorderName, QHash<qint64, QVector<ResistanceReading>>& series, QString& error);

  QString url_;
  QString dataDirectory_;
  RecordsOutbox outbox_;
  PgDatabase db_;
};

}  // namespace veldar
