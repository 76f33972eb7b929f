/*
 * Reads the [Remote] keys of the INI options file into RemoteOptions, and writes back the Enabled
 * key alone. Listen and Allow are parsed into a copy of the server options that replaces them only
 * on success, so a bad value never leaves them half-changed and the parser's message lands in
 * `problem`.
 */
#include "app/scpi/remote_options.h"

#include <QSettings>

namespace veldar::scpi {

namespace {
const QString kEnabledKey = QStringLiteral("Remote/Enabled");
const QString kListenKey = QStringLiteral("Remote/Listen");
const QString kAllowKey = QStringLiteral("Remote/Allow");
const QString kIdleKey = QStringLiteral("Remote/IdleTimeoutSeconds");
const QString kClientsKey = QStringLiteral("Remote/MaxClients");
constexpr int kMaxIdleSeconds = 86400;
constexpr int kMaxClients = 64;
}  // namespace

RemoteOptions ReadRemoteOptions(const QString& path) {
  const QSettings settings(path, QSettings::IniFormat);
  RemoteOptions options;
  options.enabled = settings.value(kEnabledKey, false).toBool();
  QString problem;
  if (settings.contains(kListenKey)) {
    ServerOptions server = options.server;
    if (ParseListenAddress(settings.value(kListenKey).toString(), server, problem)) options.server = server;
    else options.problem = problem;
  }
  if (settings.contains(kAllowKey)) {
    ServerOptions server = options.server;
    if (ParseAllowList(settings.value(kAllowKey).toString(), server, problem)) options.server = server;
    else options.problem = problem;
  }
  bool number = false;
  // A missing key also leaves `number` false, so an absent, non-numeric or out-of-range value
  // keeps the default; IdleTimeoutSeconds=90000, for one, is above 86400 and is ignored.
  const int idle = settings.value(kIdleKey).toInt(&number);
  if (number && idle >= 0 && idle <= kMaxIdleSeconds) options.server.idleTimeoutSeconds = idle;
  const int clients = settings.value(kClientsKey).toInt(&number);
  if (number && clients >= 1 && clients <= kMaxClients) options.server.maxClients = clients;
  return options;
}

bool WriteRemoteEnabled(const QString& path, bool enabled) {
  QSettings settings(path, QSettings::IniFormat);
  settings.setValue(kEnabledKey, enabled);
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace veldar::scpi
