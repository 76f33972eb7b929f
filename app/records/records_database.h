// One SQLite records file, opened on its own connection: write-ahead logging, so a run committed in
// one transaction survives a crash or a kill of the writer, and readers never block it.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace veldar {

class RecordsDatabase {
 public:
  RecordsDatabase() = default;
  ~RecordsDatabase();
  RecordsDatabase(const RecordsDatabase&) = delete;
  RecordsDatabase& operator=(const RecordsDatabase&) = delete;

  // Opens (creating when missing) the file at `path`, its folder included. False with the
  // reason in `error`.
  bool Open(const QString& path, QString& error);
  void Close();

  bool isOpen() const { return db_.isOpen(); }
  QSqlDatabase& db() { return db_; }

 private:
  QString connectionName_;
  QSqlDatabase db_;
};

// Begins a transaction that writes: it takes the write lock at once, waiting for another writer
// (another process included) as long as the busy timeout allows, where a transaction that reads
// first would fail at its first write.
bool BeginWriting(QSqlDatabase& db, QString& error);

// A column or table name quoted for SQL: in double quotes, inner quotes doubled.
QString QuoteIdentifier(const QString& name);

}  // namespace veldar
