/*
 * Opens named QPSQL connections to the records server and turns driver errors into plain
 * sentences. Open parses the URL, adds a connection under a fresh name, adds a default connect
 * timeout, turns off parallel gathers and migrates the schema, closing again on any failure. Close
 * removes the named connection, and the destructor relies on it. IsPgUnreachable and PlainPgError
 * both classify an error by matching phrases in its text.
 */
#include "app/records/pg_database.h"

#include "app/records/pg_schema.h"
#include "app/records/records_location.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace veldar {

namespace {

// A process-wide atomic counter gives each connection, in any thread, a distinct name: the first
// is veldar-pg-0, the next veldar-pg-1.
QString NextConnectionName() {
  static QAtomicInt counter;
  return QStringLiteral("veldar-pg-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Seconds to wait for the server before the records go to the outbox.
constexpr int kConnectTimeoutSeconds = 3;

bool Contains(const QString& text, const char* what) { return text.contains(QLatin1String(what), Qt::CaseInsensitive); }

}  // namespace

PgDatabase::~PgDatabase() { Close(); }

bool PgDatabase::Open(const QString& url, QString& error) {
  // Closing first drops any earlier connection, so Open may be called again on the same object.
  Close();
  PgAddress address;
  if (!ParsePgUrl(url, address, error)) return false;
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
    error = QStringLiteral("The PostgreSQL driver of Qt is not installed (package libqt6sql6-psql).");
    return false;
  }
  connectionName_ = NextConnectionName();
  db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
  db_.setHostName(address.host);
  if (address.port > 0) db_.setPort(address.port);
  db_.setDatabaseName(address.database);
  db_.setUserName(address.user);
  QString options = address.options;
  // A connect_timeout given in the URL wins; otherwise 3 seconds is appended, joined by ';' when
  // other options exist, so 'sslmode=require' becomes 'sslmode=require;connect_timeout=3'.
  if (!options.contains(QLatin1String("connect_timeout=")))
    options += (options.isEmpty() ? QString() : QStringLiteral(";")) +
               QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds);
  db_.setConnectOptions(options);
  if (!db_.open()) {
    error = PlainPgError(db_.lastError());
    Close();
    return false;
  }
  // A station's queries take a day or a run through the indexes; the planner's parallel scans of
  // whole tables, which it prefers for them once the tables are large, take many times longer.
  if (QSqlQuery settings(db_); !settings.exec(QStringLiteral("SET max_parallel_workers_per_gather = 0"))) {
    error = PlainPgError(settings.lastError());
    Close();
    return false;
  }
  if (!MigratePgSchema(db_, error)) {
    Close();
    return false;
  }
  return true;
}

void PgDatabase::Close() {
  // An empty name means nothing is open, so a second Close does nothing. db_ is reset before
  // removeDatabase because Qt expects no handle to a connection to remain when that connection is
  // removed.
  if (connectionName_.isEmpty()) return;
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName_);
  connectionName_.clear();
}

bool IsPgUnreachable(const QSqlError& error) {
  const QString text = error.text();
  // Any of these phrases, in any letter case, counts as unreachable; every other error, a refusal
  // included, does not.
  return (Contains(text, "could not connect") || Contains(text, "connection refused") ||
          Contains(text, "timeout expired") || Contains(text, "No such file or directory") ||
          Contains(text, "could not translate host name") || Contains(text, "server closed the connection") ||
          Contains(text, "no connection to the server") || Contains(text, "terminating connection"));
}

QString PlainPgError(const QSqlError& error) {
  const QString text = error.text().trimmed();
  QString plain;
  // The first matching case picks the sentence, and an error that matches none gets the generic
  // one.
  if (Contains(text, "permission denied"))
    plain = QStringLiteral("The records server refused: this role may not do that.");
  else if (Contains(text, "password authentication failed") || Contains(text, "no password supplied"))
    plain = QStringLiteral("The records server did not accept the login (check ~/.pgpass or the client certificate).");
  else if (Contains(text, "does not exist") && Contains(text, "database"))
    plain = QStringLiteral("The records database does not exist on the server.");
  else if (Contains(text, "role") && Contains(text, "does not exist"))
    plain = QStringLiteral("The server knows no such user.");
  else if (IsPgUnreachable(error))
    plain = QLatin1String(kPgUnreachable);
  else
    plain = QStringLiteral("The records server reported an error.");
  // The driver's own text follows in parentheses unless it is empty.
  return text.isEmpty() ? plain : plain + QStringLiteral(" (") + text + u')';
}

QString TestPgConnection(const QString& url, bool& ok) {
  // This local connection is closed by its destructor when the function returns.
  PgDatabase database;
  QString error;
  ok = database.Open(url, error);
  if (!ok) return error;
  QSqlQuery query(database.db());
  // A failed version query still counts as connected and shows '?' for the version.
  const QString server = query.exec(QStringLiteral("SHOW server_version")) && query.next() ? query.value(0).toString()
                                                                                         : QStringLiteral("?");
  return QStringLiteral("Connected to PostgreSQL %1; the records tables are ready (schema version %2).")
      .arg(server)
      .arg(kPgSchemaVersion);
}

}  // namespace veldar
