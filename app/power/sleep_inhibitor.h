// A logind sleep inhibitor: while it is held, the computer does not suspend (a battery discharge
// of many hours must not stop because the laptop went to sleep). Without logind or a system bus
// (containers, other init systems) nothing is held and the caller goes on without it.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QString>

namespace veldar {

class SleepInhibitor {
 public:
  // Takes the inhibitor, `why` shown by the system to whoever tries to suspend. False with the
  // reason in `error` when logind cannot be asked.
  bool Acquire(const QString& why, QString& error);
  // Lets the computer sleep again.
  void Release() { lock_ = QDBusUnixFileDescriptor(); }
  bool held() const { return lock_.isValid(); }

 private:
  QDBusUnixFileDescriptor lock_;  // the inhibitor lasts as long as this descriptor is open
};

}  // namespace veldar
