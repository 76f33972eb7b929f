/*
 * Finds the records URL from the command line, then the VELDAR_RECORDS_URL environment variable,
 * then the Records/Url key of an INI options file, in that order. It also splits a PostgreSQL URL
 * into the host, port, database, user and leftover options that the driver takes.
 */
#include "app/records/records_location.h"

#include "app/core/poll_options.h"
#include "app/records/recorder_name.h"

#include <QDir>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace veldar {

namespace {

constexpr char kUrlKey[] = "Records/Url";

}  // namespace

QString RecordsUrlSetting(const QString& optionsPath) {
  return QSettings(optionsPath, QSettings::IniFormat).value(QLatin1String(kUrlKey)).toString().trimmed();
}

bool SaveRecordsUrlSetting(const QString& optionsPath, const QString& url) {
  QSettings settings(optionsPath, QSettings::IniFormat);
  settings.setValue(QLatin1String(kUrlKey), url.trimmed());
  settings.sync();
  // sync writes at once, so a failed write shows in the status here and not later.
  return settings.status() == QSettings::NoError;
}

QString RecordsUrlOfFolder(const QString& recordsFolder) {
  // With no command line, only the environment or the options file in the records folder's parent
  // directory decides.
  return ChooseRecordsUrl({}, QDir(RecordsDataDirectory(recordsFolder)).filePath(PollOptionsFileName()));
}

QString ChooseRecordsUrl(const QString& commandLine, const QString& optionsPath) {
  // A blank or whitespace-only command line falls through to the next source.
  if (!commandLine.trimmed().isEmpty()) return commandLine.trimmed();
  const QString environment = qEnvironmentVariable("VELDAR_RECORDS_URL").trimmed();
  if (!environment.isEmpty()) return environment;
  return RecordsUrlSetting(optionsPath);
}

bool IsPgUrl(const QString& url) {
  // Only these two lower-case schemes count, because the prefix test is case-sensitive.
  return url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"));
}

bool ParsePgUrl(const QString& text, PgAddress& address, QString& error) {
  const QUrl url(text, QUrl::StrictMode);
  if (!IsPgUrl(text) || !url.isValid()) {
    error = QStringLiteral("\"%1\" is not a PostgreSQL URL (postgresql://user@host/database).").arg(text);
    return false;
  }
  if (!url.password().isEmpty()) {
    error = QStringLiteral("The records URL must not carry a password: use ~/.pgpass, PGSERVICE or a client certificate.");
    return false;
  }
  address = {};
  address.host = url.host();
  // port() is -1 when the URL has none, and Open then leaves the port to the driver's default.
  address.port = url.port();
  address.user = url.userName();
  // The path loses its leading '/', so '/line1' gives 'line1'.
  address.database = url.path().mid(1);
  QStringList options;
  // Query parameters override the URL's own parts. A password key is refused just like a password
  // in the user part, and unknown keys pass through as driver options, so '?sslmode=verify-full'
  // gives 'sslmode=verify-full'.
  for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
    if (key == QLatin1String("password")) {
      error = QStringLiteral("The records URL must not carry a password: use ~/.pgpass, PGSERVICE or a client certificate.");
      return false;
    }
    if (key == QLatin1String("host")) {
      address.host = value;
    } else if (key == QLatin1String("port")) {
      bool ok = false;
      address.port = value.toInt(&ok);
      if (!ok) {
        error = QStringLiteral("The port \"%1\" of the records URL is not a number.").arg(value);
        return false;
      }
    } else if (key == QLatin1String("dbname")) {
      address.database = value;
    } else if (key == QLatin1String("user")) {
      address.user = value;
    } else {
      options << key + u'=' + value;
    }
  }
  address.options = options.join(u';');
  return true;
}

}  // namespace veldar
