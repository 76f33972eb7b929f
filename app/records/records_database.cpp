/*
 * Opens SQLite records files on uniquely named QSQLITE connections, with a long busy timeout and
 * WAL journaling, and adds helpers that start a writing transaction and quote identifiers. Close
 * removes the connection, so Open can be repeated, and the destructor cleans up through it.
 */
#include "app/records/records_database.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace veldar {

namespace {

QString NextConnectionName() {
  static QAtomicInt counter;
  return QStringLiteral("veldar-records-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool Exec(QSqlDatabase& db, const QString& statement, QString& error) {
  QSqlQuery query(db);
  if (query.exec(statement)) return true;
  error = query.lastError().text();
  return false;
}

}  // namespace

RecordsDatabase::~RecordsDatabase() { Close(); }

bool RecordsDatabase::Open(const QString& path, QString& error) {
  Close();
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    error = QStringLiteral("Cannot create the folder %1.").arg(QFileInfo(path).absolutePath());
    return false;
  }
  connectionName_ = NextConnectionName();
  db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
  db_.setDatabaseName(path);
  // Stations sharing one records folder take turns at writing; on a loaded PC eight of them kept
  // one waiting for more than five seconds, and a run that gives up waiting loses its record.
  db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
  if (!db_.open()) {
    error = QStringLiteral("Cannot open %1: %2").arg(path, db_.lastError().text());
    Close();
    return false;
  }
  if (!Exec(db_, QStringLiteral("PRAGMA journal_mode=WAL"), error) ||
      !Exec(db_, QStringLiteral("PRAGMA synchronous=NORMAL"), error)) {
    error = QStringLiteral("Cannot use %1: %2").arg(path, error);
    Close();
    return false;
  }
  return true;
}

void RecordsDatabase::Close() {
  if (connectionName_.isEmpty()) return;
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName_);
  connectionName_.clear();
}

bool BeginWriting(QSqlDatabase& db, QString& error) { return Exec(db, QStringLiteral("BEGIN IMMEDIATE"), error); }

QString QuoteIdentifier(const QString& name) {
  QString quoted = name;
  // Doubling the inner quotes keeps the name a single identifier: a"b becomes "a""b".
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

}  // namespace veldar
