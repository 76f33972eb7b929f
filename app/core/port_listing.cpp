/*
 * Builds the labelled choices of the port map, each with a sysfs description of its device. It
 * also explains why a COM number could not be opened, checking in order the map entry, whether the
 * device exists, and whether it is readable and writable. Only when all three pass is the failure
 * put down to another program. Membership of the dialout group is judged from the effective user
 * and group ids and the supplementary groups.
 */
#include "app/core/port_listing.h"

#include "link/serial/port_map.h"

#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace veldar {

namespace {

// A short description from sysfs: the USB product name, the driver, or "pseudo-terminal".
QString describeDevice(const QString& device) {
  const QFileInfo info(device);
  const QString canonical = info.canonicalFilePath();
  // The canonical path resolves symlinks such as /dev/serial links, so the pts test and the sysfs
  // name both use the real device node.
  if (canonical.startsWith(QLatin1String("/dev/pts/"))) return QStringLiteral("pseudo-terminal");
  const QString sysfs = QStringLiteral("/sys/class/tty/%1/device").arg(QFileInfo(canonical).fileName());
  // The product file is looked for one and two levels above the tty's device link, then the
  // interface name. The first file that opens wins, and its trimmed content is returned even when
  // empty.
  for (const char* relative : {"/../product", "/../../product", "/interface"}) {
    QFile file(sysfs + QLatin1String(relative));
    if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll()).trimmed();
  }
  const QFileInfo driver(sysfs + QStringLiteral("/driver"));
  // The driver link's last component names the driver, for example ".../drivers/ftdi_sio" gives
  // "ftdi_sio". Without that link the description is empty.
  return driver.exists() ? QFileInfo(driver.symLinkTarget()).fileName() : QString();
}

}  // namespace

std::vector<PortChoice> ListPortChoices() {
  std::vector<PortChoice> choices;
  loadlink::PortMap map;
  for (const loadlink::PortMapEntry& entry : map.Enumerate()) {
    const QString device = QString::fromStdString(entry.device);
    // For COM 3 on /dev/ttyUSB0 this gives "COM3  /dev/ttyUSB0"; a description is appended after
    // two more spaces.
    QString label = QStringLiteral("COM%1  %2").arg(entry.com).arg(device);
    const QString description = describeDevice(device);
    if (!description.isEmpty()) label += QStringLiteral("  ") + description;
    choices.push_back({entry.com, label});
  }
  return choices;
}

namespace {

// Serial devices belong to the group dialout; a user outside it cannot open them.
bool MayOpenSerialDevices() {
  const group* dialout = ::getgrnam("dialout");
  // Root, a system without a dialout group, or dialout as the effective group all count as
  // allowed.
  if (::geteuid() == 0 || dialout == nullptr || ::getegid() == dialout->gr_gid) return true;
  // getgroups(0, nullptr) returns the count. The second call's result shrinks the vector to the
  // ids actually filled, and a failure (-1) leaves it empty.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  return std::find(groups.begin(), groups.end(), dialout->gr_gid) != groups.end();
}

QString DialoutAdvice() {
  return QStringLiteral("Add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in again.");
}

}  // namespace

QString DescribePortFailure(int com) {
  loadlink::PortMap map;
  const std::optional<std::string> device = map.Resolve(com);
  if (!device) {
    QString text = QStringLiteral("COM%1 is not assigned to a device. Add a line \"COM%1=/dev/ttyUSB0\" (your device) to %2.")
                       .arg(com).arg(QString::fromStdString(map.FilePath().string()));
    // Devices the user may not open are not offered either.
    if (!MayOpenSerialDevices()) text += QStringLiteral(" Serial devices can be opened only by the dialout group: ") + DialoutAdvice();
    return text;
  }
  const QByteArray path = QByteArray::fromStdString(*device);
  // errno is saved at once, before the string building can overwrite it.
  if (::access(path.constData(), F_OK) != 0) {
    const int error = errno;
    return QStringLiteral("COM%1 (%2) is not present: %3. Check the cable and the adapter.")
        .arg(com).arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(error)));
  }
  // The device exists but cannot be read and written, so the system's reason is followed by the
  // dialout advice.
  if (::access(path.constData(), R_OK | W_OK) != 0) {
    const int error = errno;
    return QStringLiteral("COM%1 (%2): %3. ").arg(com).arg(QString::fromLocal8Bit(path),
                                                         QString::fromLocal8Bit(std::strerror(error))) +
           DialoutAdvice();
  }
  // Reached when the device exists and is accessible, so the open failure is attributed to another
  // program.
  return QStringLiteral("COM%1 (%2) is in use by another program.").arg(com).arg(QString::fromLocal8Bit(path));
}

}  // namespace veldar
