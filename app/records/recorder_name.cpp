/*
 * Checks user-typed recorder names character by character and builds the records folder and file
 * paths from them. ListRecorderNames keeps only the files whose base names pass that same check.
 */
#include "app/records/recorder_name.h"

#include <QDir>
#include <QFileInfo>

namespace veldar {

namespace {

bool AllowedCharacter(QChar c) {
  return c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u'.';
}

}  // namespace

bool CheckRecorderName(const QString& name, QString& error) {
  if (name.isEmpty()) {
    error = QStringLiteral("The recorder name is empty.");
    return false;
  }
  if (name.size() > kMaxRecorderNameLength) {
    error = QStringLiteral("The recorder name is longer than %1 characters.").arg(kMaxRecorderNameLength);
    return false;
  }
  // Each character must be a letter, a digit, a space, '-', '_' or '.'; path separators therefore
  // never pass, and the name stays inside its folder.
  for (const QChar c : name) {
    if (!AllowedCharacter(c)) {
      error = QStringLiteral("The recorder name may hold only letters, digits, spaces, '-', '_' and '.'.");
      return false;
    }
  }
  // The storage engine keeps its own tables under this prefix and refuses a table of such a name.
  if (name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive)) {
    error = QStringLiteral("The recorder name may not begin with \"sqlite_\".");
    return false;
  }
  // front() and back() need a name that is not empty, which the first check ensures.
  if (name.front() == u'.' || name.front() == u' ' || name.back() == u'.' || name.back() == u' ') {
    error = QStringLiteral("The recorder name may not start or end with '.' or a space.");
    return false;
  }
  return true;
}

QString RecordsFolder(const QString& dataDirectory, const QString& folderName) {
  return QDir(dataDirectory).filePath(folderName);
}

QString RecordsDataDirectory(const QString& recordsFolder) {
  // The folder is made absolute, then its parent is taken, so /data/GoNGTable gives /data.
  return QFileInfo(QDir(recordsFolder).absolutePath()).absolutePath();
}

QString RecordsFilePath(const QString& folder, const QString& name) {
  return QDir(folder).filePath(name + QStringLiteral(".db"));
}

QStringList ListRecorderNames(const QString& folder) {
  QStringList names;
  // Only files are listed, sorted by name; completeBaseName drops only the last suffix, so
  // 'line.1.db' yields 'line.1'.
  const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
  for (const QFileInfo& file : files) {
    QString error;
    if (CheckRecorderName(file.completeBaseName(), error)) names << file.completeBaseName();
  }
  return names;
}

}  // namespace veldar
