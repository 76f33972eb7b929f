#include "app/core/program_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace veldar {

namespace {
QString& chosenDirectory() {
  static QString directory;
  return directory;
}

bool WritableDirectory(const QString& path) {
  const QFileInfo info(path);
  return !path.isEmpty() && info.isDir() && info.isWritable();
}
}  // namespace

QString ChooseDataDirectory(const QString& chosen, const QString& fromEnvironment, const QString& executableDir,
                            const QString& userDir) {
  if (!chosen.isEmpty()) return chosen;
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return WritableDirectory(executableDir) ? executableDir : userDir;
}

QString UserDataDirectory() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("veldar"));
}

QString InstalledDataDirectory() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/veldar"));
}

QString ProgramDirectory() {
  return ChooseDataDirectory(chosenDirectory(), qEnvironmentVariable("VELDAR_DATA_DIR"),
                             QCoreApplication::applicationDirPath(), UserDataDirectory());
}

void SetProgramDirectory(const QString& directory) {
  chosenDirectory() = QDir(directory).absolutePath();
}

QString ProgramFile(const QString& name) { return QDir(ProgramDirectory()).filePath(name); }

bool FillDataDirectory(const QString& source, const QString& target, QString& error) {
  const QDir from(source);
  if (!QDir().mkpath(target)) {
    error = QStringLiteral("Cannot create the data folder %1").arg(target);
    return false;
  }
  QDirIterator entries(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString file = entries.next();
    const QString copy = QDir(target).filePath(from.relativeFilePath(file));
    if (QFileInfo::exists(copy)) continue;
    QDir().mkpath(QFileInfo(copy).absolutePath());
    if (!QFile::copy(file, copy)) {
      error = QStringLiteral("Cannot copy %1 to %2").arg(file, copy);
      return false;
    }
    // Installed files are read-only; the user's copies are the user's to change.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
  }
  return true;
}

bool PrepareProgramDirectory(QString& error) {
  const QString directory = ProgramDirectory();
  if (directory != UserDataDirectory() || !QFileInfo(InstalledDataDirectory()).isDir()) return true;
  return FillDataDirectory(InstalledDataDirectory(), directory, error);
}

}  // namespace veldar
