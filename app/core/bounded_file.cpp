/*
 * Reads a whole data file within a size limit. It refuses the file if it does not exist, is not a
 * regular file, or is already too large, all before opening it. It then reads one byte past the
 * limit, to catch a file that grew in between. IsOtherThanAFile is the same regular-file test for
 * readers that stream the file.
 */
#include "app/core/bounded_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace veldar {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("BoundedFile", text); }
}  // namespace

FileReadResult ReadBoundedFile(const QString& path, qint64 maximumBytes, QByteArray& bytes, QString& error) {
  const QFileInfo info(path);
  if (!info.exists()) {
    error = tr("The file %1 does not exist.").arg(path);
    return FileReadResult::Missing;
  }
  // This runs before the open, so a device or FIFO is never opened and the read never blocks on
  // it.
  if (IsOtherThanAFile(path, error)) return FileReadResult::Failed;
  if (info.size() > maximumBytes) {
    error = tr("%1 is larger (%2 bytes) than such a file can be (%3 bytes).").arg(path).arg(info.size()).arg(maximumBytes);
    return FileReadResult::Failed;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return FileReadResult::Failed;
  }
  // One byte more than allowed tells a file that grew after it was looked at.
  QByteArray read = file.read(maximumBytes + 1);
  // A read error is reported rather than treated as a short file.
  if (file.error() != QFileDevice::NoError) {
    error = file.errorString();
    return FileReadResult::Failed;
  }
  if (read.size() > maximumBytes) {
    error = tr("%1 is larger than such a file can be (%2 bytes).").arg(path).arg(maximumBytes);
    return FileReadResult::Failed;
  }
  // `bytes` is changed only on success; every failure leaves it as it was.
  bytes = std::move(read);
  return FileReadResult::Read;
}

bool IsOtherThanAFile(const QString& path, QString& error) {
  const QFileInfo info(path);
  // A missing path is not reported here; the callers handle it on their own.
  if (!info.exists() || info.isFile()) return false;
  error = tr("%1 is not a file.").arg(path);
  return true;
}

}  // namespace veldar
