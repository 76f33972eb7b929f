/*
 * Holds an exclusive flock on a file beside the records while this process writes, and notes the
 * holder in it for others to read.
 */
#include "app/battery/recorder_owner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veldar {

namespace {

QByteArray OwnerPath(const QString& recordsPath) { return QFile::encodeName(recordsPath + QStringLiteral(".owner")); }

QString HolderText(int fd) {
  char text[256] = {};
  // Reads at most 255 bytes from the start, leaving a terminating zero; an empty or unreadable
  // note becomes "another process".
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  const QString holder = n > 0 ? QString::fromUtf8(text, static_cast<qsizetype>(n)).trimmed() : QString();
  return holder.isEmpty() ? QStringLiteral("another process") : holder;
}

}  // namespace

bool RecorderOwner::Acquire(const QString& recordsPath, const QString& port, QString& error) {
  // Dropping a held lock first means a second Acquire never leaks the earlier descriptor.
  Release();
  QDir().mkpath(QFileInfo(recordsPath).absolutePath());  // the records folder is made at the first start
  const int fd = open(OwnerPath(recordsPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = QStringLiteral("cannot open the owner lock of %1: %2").arg(recordsPath, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  // Non-blocking: fails at once instead of waiting while another process holds the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = QStringLiteral("the recorder is in use by a discharge of %1").arg(HolderText(fd));
    close(fd);
    return false;
  }
  const QByteArray holder =
      QStringLiteral("process %1 on %2\n").arg(QCoreApplication::applicationPid()).arg(port.isEmpty() ? QStringLiteral("?") : port).toUtf8();
  // The note is written after the lock is taken, so a reader in between finds it empty.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, holder.constData(), static_cast<size_t>(holder.size()), 0) < 0) {
    // The lock holds all the same; only the note of who holds it is missing.
  }
  fd_ = fd;
  return true;
}

void RecorderOwner::Release() {
  if (fd_ < 0) return;
  close(fd_);  // drops the lock
  fd_ = -1;
}

QString RecorderHolder(const QString& recordsPath) {
  const int fd = open(OwnerPath(recordsPath).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  QString holder;
  // A shared lock fails only while an exclusive one is held; when it succeeds, close drops it
  // again.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) holder = HolderText(fd);
  close(fd);
  return holder;
}

}  // namespace veldar
