// The explanation shown when a port cannot be opened names the dialout group whenever the user
// may not open serial devices: on a fresh account that is the first start's message.
#include "app/core/port_listing.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "link/serial/port_map.h"

namespace {

constexpr uid_t kNobody = 65534;

// DescribePortFailure(com) as an unprivileged user outside the dialout group: in a child process
// when the test runs as root, else here.
std::string DescribedAsUnprivileged(int com) {
  if (::geteuid() != 0) return veldar::DescribePortFailure(com).toStdString();
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
    const QByteArray text = veldar::DescribePortFailure(com).toUtf8();
    const bool written = ::write(channel[1], text.constData(), static_cast<std::size_t>(text.size())) == text.size();
    ::_exit(written ? 0 : 1);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

TEST(PortFailure, NamesTheDialoutGroupToAUserOutsideIt) {
  const group* dialout = ::getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no dialout group here";
  std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
  groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  groups.push_back(::getegid());
  if (::geteuid() != 0 && std::find(groups.begin(), groups.end(), dialout->gr_gid) != groups.end()) {
    GTEST_SKIP() << "the user is in the dialout group";
  }
  QTemporaryDir data;
  QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                         QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
  const QString device = QDir(data.path()).filePath(QStringLiteral("ttyUSB9"));
  QFile(device).open(QIODevice::WriteOnly);
  QFile::setPermissions(device, QFile::ReadOwner | QFile::WriteOwner);  // as a serial device: root and dialout only
  QFile map(QDir(data.path()).filePath(QStringLiteral("Ports.map")));
  ASSERT_TRUE(map.open(QIODevice::WriteOnly));
  map.write(("COM2=" + device.toStdString() + "\nCOM3=/dev/nowhere-veldar\n").c_str());
  map.close();
  loadlink::PortMap::SetDataDirectory(data.path().toStdString());

  struct Case {
    int com;
    const char* says;
    bool dialout;
  };
  for (const Case& c : {Case{1, "is not assigned to a device", true}, Case{2, "Permission denied", true},
                        Case{3, "is not present", false}}) {
    const std::string text = DescribedAsUnprivileged(c.com);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("usermod -aG dialout") != std::string::npos, c.dialout) << text;
  }
}

}  // namespace
