// Where the records live: empty for the SQLite files in the data folder, else a PostgreSQL
// server named by a URL in libpq's form ("postgresql://station@dbhost/line1?sslmode=verify-full").
// The URL is taken from the command line, else VELDAR_RECORDS_URL, else "[Records] Url=" of the
// options file. Passwords never live in our files: a URL carrying one is refused, and libpq's own
// means (~/.pgpass, PGSERVICE, client certificates) supply them.
#pragma once

#include <QString>

namespace veldar {

// The URL in the options file, empty when none is set.
QString RecordsUrlSetting(const QString& optionsPath);
// Writes the URL into the options file; false when the file cannot be written.
bool SaveRecordsUrlSetting(const QString& optionsPath, const QString& url);
// The URL in force: `commandLine` when not empty, else the environment, else the options file.
QString ChooseRecordsUrl(const QString& commandLine, const QString& optionsPath);
// The URL in force for the program (no command line) whose records folder is `recordsFolder`: its
// data directory's options file names it.
QString RecordsUrlOfFolder(const QString& recordsFolder);

// What a PostgreSQL URL names, in the parts the database driver takes.
struct PgAddress {
  QString host;  // a host name, or a folder holding the server's Unix socket
  int port = -1;
  QString database;
  QString user;
  QString options;  // the other parameters as "key=value;key=value"
};

// True for "postgresql://" and "postgres://" URLs.
bool IsPgUrl(const QString& url);
// The parts of a PostgreSQL URL; false with the reason in `error` for a malformed URL or one
// that carries a password.
bool ParsePgUrl(const QString& url, PgAddress& address, QString& error);

}  // namespace veldar
