#include "app/core/program_directory.h"

#include <QCoreApplication>
#include <QDir>

namespace veldar {

namespace {
QString& chosenDirectory() {
  static QString directory;
  return directory;
}
}  // namespace

QString ProgramDirectory() {
  if (!chosenDirectory().isEmpty()) return chosenDirectory();
  const QString fromEnvironment = qEnvironmentVariable("VELDAR_DATA_DIR");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return QCoreApplication::applicationDirPath();
}

void SetProgramDirectory(const QString& directory) {
  chosenDirectory() = QDir(directory).absolutePath();
}

QString ProgramFile(const QString& name) { return QDir(ProgramDirectory()).filePath(name); }

}  // namespace veldar
