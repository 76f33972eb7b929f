// GO/NG records on a PostgreSQL server. A finished run goes into the station's outbox at once and
// is uploaded from there: at once by loadctl, by a background uploader in the window, so that the
// operator never waits for the network. Reads, deletions and aggregates are the server's.
#pragma once

#include "app/gong/gong_store.h"
#include "app/records/pg_database.h"
#include "app/records/records_outbox.h"

#include <QDeadlineTimer>

namespace veldar {

class PgGoNgStore final : public GoNgStore {
 public:
  PgGoNgStore(QString url, QString dataDirectory, bool uploadAtOnce)
      : url_(std::move(url)), dataDirectory_(std::move(dataDirectory)), uploadAtOnce_(uploadAtOnce) {}

  bool openOutbox(QString& error) { return outbox_.Open(dataDirectory_, error); }

  bool recorderNames(QStringList& names, QString& error) override;
  bool appendRun(const QString& recorderName, const QVector<GoNgRecord>& run, QString& error) override;
  std::unique_ptr<GoNgCursor> cursor(const QString& recorderName, const GoNgSearch& search, QString& error) override;
  bool count(const QString& recorderName, const GoNgSearch& search, qint64& count, QString& error) override;
  bool page(const QString& recorderName, const GoNgSearch& search, qint64 offset, int limit,
            QVector<GoNgRecord>& records, QString& error) override;
  bool deleteRecords(const QString& recorderName, const GoNgSearch& search, int& deleted, QString& error) override;
  bool deleteTable(const QString& recorderName, QString& error) override;
  bool summarize(const QString& recorderName, const GoNgSearch& search, GoNgSummary& summary, QString& error,
                 const std::function<bool(int stage, int stages)>& progress) override;
  bool yield(GoNgYieldBy by, const QDate& since, const QDate& until, QVector<GoNgYieldRow>& rows,
             QString& error) override;
  bool mayDelete(QString& why) override;
  qint64 pendingRuns() override;
  bool sync(QString& error) override;

 private:
  bool connect(QString& error);

  QString url_;
  QString dataDirectory_;
  bool uploadAtOnce_;
  RecordsOutbox outbox_;
  PgDatabase db_;
  // After the server could not be reached, runs only queue until this expires.
  QDeadlineTimer retryAfter_;
};

}  // namespace veldar
