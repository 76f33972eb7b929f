// GO/NG records in the SQLite files of a records folder, one file per recorder name.
#pragma once

#include "app/gong/gong_store.h"
#include "app/records/records_database.h"

namespace veldar {

// Each call works on the file of its recorder name in folder_; only page and deleteTable share the
// file kept open in reading_.
class SqliteGoNgStore final : public GoNgStore {
 public:
  explicit SqliteGoNgStore(QString folder) : folder_(std::move(folder)) {}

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
  // The folder store never refuses a deletion.
  bool mayDelete(QString& why) override {
    why.clear();
    return true;
  }

 private:
  // The records folder, fixed at construction.
  QString folder_;
  // The file the viewer pages through, kept open between pages.
  RecordsDatabase reading_;
  // The name of the file open in reading_, empty when none is. page compares against it to reuse
  // the file, and deleteTable to close it.
  QString readingName_;
};

}  // namespace veldar
