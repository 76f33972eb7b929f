/*
 * Serves battery records from one SQLite file per recorder and keeps at most one of those files
 * open at a time. Each call about a recorder goes through open first. open keeps the current file
 * when the same recorder is asked for again; otherwise it checks the name, opens that recorder's
 * file and makes its tables. The work itself is passed to the shared battery-record functions
 * along with the open database. Deleting a recorder closes whatever file is open and removes the
 * database and its companion files, unless a holder is still writing it.
 */
#include "app/battery/battery_store_sqlite.h"

#include "app/battery/recorder_owner.h"
#include "app/battery/resistance_export.h"
#include "app/records/recorder_name.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace veldar {

bool SqliteBatteryStore::open(const QString& recorderName, QString& error) {
  // The open file is reused only when the name matches and the handle is still open; a closed
  // handle under the same name is opened again.
  if (openName_ == recorderName && database_.isOpen()) return true;
  // The name is cleared before trying, so a failure in any of the three steps leaves no name
  // behind and the next call tries again.
  openName_.clear();
  if (!CheckRecorderName(recorderName, error) || !database_.Open(RecordsFilePath(folder_, recorderName), error) ||
      !CreateBatteryTables(database_.db(), error))
    return false;
  openName_ = recorderName;
  return true;
}

bool SqliteBatteryStore::recorderNames(QStringList& names, QString& error) {
  error.clear();
  // The names come from the folder's files and no database is opened, so this call always
  // succeeds.
  names = ListRecorderNames(folder_);
  return true;
}

bool SqliteBatteryStore::count(const QString& recorderName, const RecordsFilter& filter, qint64& count, QString& error) {
  return open(recorderName, error) && CountBatteryRecords(database_.db(), filter, count, error);
}

bool SqliteBatteryStore::page(const QString& recorderName, const RecordsFilter& filter, qint64 offset, int limit,
                              QVector<BatteryRecordRow>& rows, QString& error) {
  return open(recorderName, error) && PageOfBatteryRecords(database_.db(), filter, offset, limit, rows, error);
}

std::unique_ptr<BatteryExportRows> SqliteBatteryStore::exportRows(const QString& recorderName, const RecordsFilter& filter,
                                                                  QString& error) {
  auto rows = std::make_unique<BatteryExportRows>();
  // Null comes back on any failure, with `error` set by whichever step failed.
  if (!open(recorderName, error) || !rows->open(database_.db(), filter, error)) return nullptr;
  return rows;
}

bool SqliteBatteryStore::runs(const QString& recorderName, QVector<BatteryRunInfo>& runs, QString& error) {
  if (!open(recorderName, error)) return false;
  // ReadBatteryRuns reports failure only through `error`, so `error` is cleared first and
  // afterwards its emptiness decides the result.
  error.clear();
  runs = ReadBatteryRuns(database_.db(), error);
  return error.isEmpty();
}

bool SqliteBatteryStore::curve(const QString& recorderName, const BatteryRunInfo& run, int buckets, int listed,
                               BatteryCurve& curve, QString& error) {
  return open(recorderName, error) && ReadBatteryCurve(database_.db(), run, buckets, listed, curve, error);
}

bool SqliteBatteryStore::updateSample(const QString& recorderName, qint64 key, const QString& column, const QVariant& value,
                                      QString& error) {
  if (!open(recorderName, error)) return false;
  QSqlQuery update(database_.db());
  // The column can't be a placeholder, since placeholders stand only for values, so it is quoted
  // as an identifier; the value and the key are bound in the order of the two ? marks.
  update.prepare(QStringLiteral("update %1 set %2 = ? where \"Key\" = ?")
                     .arg(QuoteIdentifier(QString::fromLatin1(kBatterySamplesTable)), QuoteIdentifier(column)));
  update.addBindValue(value);
  update.addBindValue(key);
  if (update.exec()) return true;
  error = update.lastError().text();
  return false;
}

bool SqliteBatteryStore::deleteRecords(const QString& recorderName, const RecordsFilter& filter, QString& error) {
  // A negative count from DeleteBatteryRecords means failure; any other count, zero included, is
  // success.
  return open(recorderName, error) && DeleteBatteryRecords(database_.db(), filter, error) >= 0;
}

bool SqliteBatteryStore::deleteTable(const QString& recorderName, QString& error) {
  // The name is checked before any path is built from it.
  if (!CheckRecorderName(recorderName, error)) return false;
  const QString path = RecordsFilePath(folder_, recorderName);
  if (const QString holder = RecorderHolder(path); !holder.isEmpty()) {
    error = QStringLiteral("%1 is being written by %2 and is not deleted.").arg(recorderName, holder);
    return false;
  }
  // The file that is open is closed even when it belongs to another recorder, and the name is
  // cleared so the next call opens it again.
  database_.Close();
  openName_.clear();
  // The main file, SQLite's write-ahead log and shared-memory files, and the owner marker. Each
  // removal's result is ignored, so a missing file does not fail the call.
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".owner")})
    QFile::remove(path + suffix);
  return true;
}

bool SqliteBatteryStore::resistanceTable(const QString& recorderName, const RecordsFilter& filter, ExportTable& table,
                                         QString& error) {
  QVector<qint64> runs;
  // The filter first yields the run numbers, and the resistance table is then built from those
  // runs alone.
  return open(recorderName, error) && RunsOfBatteryRecords(database_.db(), filter, runs, error) &&
         BatteryResistanceTable(database_.db(), runs, table, error);
}

// This store never forbids deletion.
bool SqliteBatteryStore::mayDelete(QString& why) {
  why.clear();
  return true;
}

}  // namespace veldar
