/*
 * Asks logind over the system bus for a blocking sleep inhibitor and keeps the returned descriptor
 * in lock_.
 */
#include "app/power/sleep_inhibitor.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace veldar {

bool SleepInhibitor::Acquire(const QString& why, QString& error) {
  // An inhibitor already held is kept, so a second call asks logind for nothing.
  if (held()) return true;
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    error = QStringLiteral("no system bus: %1").arg(bus.lastError().message());
    return false;
  }
  QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                         QStringLiteral("org.freedesktop.login1.Manager"), bus);
  const QDBusReply<QDBusUnixFileDescriptor> reply =
      manager.call(QStringLiteral("Inhibit"), QStringLiteral("sleep"), QStringLiteral("Veldar"), why,
                   QStringLiteral("block"));
  // A valid reply can still carry an invalid descriptor; both failures leave lock_ empty.
  if (!reply.isValid() || !reply.value().isValid()) {
    error = reply.isValid() ? QStringLiteral("logind gave no inhibitor") : reply.error().message();
    return false;
  }
  lock_ = reply.value();
  return true;
}

}  // namespace veldar
