// One connection to the PostgreSQL records server, on its own connection name so that several may
// live in one process and in several threads (one per thread). Opening brings the schema up to date.
#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace veldar {

class PgDatabase {
 public:
  PgDatabase() = default;
  ~PgDatabase();
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;

  // Connects to the server the URL names and migrates its schema. False with the reason in plain
  // words in `error`.
  bool Open(const QString& url, QString& error);
  void Close();

  bool isOpen() const { return db_.isOpen(); }
  QSqlDatabase& db() { return db_; }

 private:
  QString connectionName_;
  QSqlDatabase db_;
};

// How the plain words of an error that says the server could not be reached begin.
inline constexpr char kPgUnreachable[] = "The records server cannot be reached.";

// The server's or driver's error in plain words, its own text after them.
QString PlainPgError(const QSqlError& error);
// True when the error says the server could not be reached (as opposed to a refusal).
bool IsPgUnreachable(const QSqlError& error);

// Connects, checks the schema and says what happened in one sentence, for the Config dialog.
QString TestPgConnection(const QString& url, bool& ok);

}  // namespace veldar
