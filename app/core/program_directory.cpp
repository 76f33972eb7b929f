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
}  // namespace

QString ChooseDataDirectory(const QString& chosen, const QString& fromEnvironment, const QString& portableDir,
                            const QString& userDir) {
  if (!chosen.isEmpty()) return chosen;
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return portableDir.isEmpty() ? userDir : portableDir;
}

QString PortableDirectory() {
  const QString beside = QCoreApplication::applicationDirPath();
  return QFileInfo::exists(QDir(beside).filePath(QString::fromLatin1(kPortableMarker))) ? beside : QString();
}

QString UserDataDirectory() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("veldar"));
}

QString SharedDataDirectory() {
  if (const QString portable = PortableDirectory(); !portable.isEmpty()) return portable;
  // The path from the binaries to the data of the prefix the program was built for.
  const QString relocated = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" VELDAR_BIN_TO_DATA));
  return QFileInfo(relocated).isDir() ? relocated : QStringLiteral(VELDAR_INSTALLED_DATA_DIR);
}

QString ProgramDirectory() {
  return ChooseDataDirectory(chosenDirectory(), qEnvironmentVariable("VELDAR_DATA_DIR"), PortableDirectory(),
                             UserDataDirectory());
}

void SetProgramDirectory(const QString& directory) {
  chosenDirectory() = QDir(directory).absolutePath();
}

QString ProgramFile(const QString& name) { return QDir(ProgramDirectory()).filePath(name); }

QString DataFileIn(const QString& dataDirectory, const QString& name) {
  const QString own = QDir(dataDirectory).filePath(name);
  if (QFileInfo::exists(own)) return own;
  const QString shared = QDir(SharedDataDirectory()).filePath(name);
  return QFileInfo::exists(shared) ? shared : own;
}

QString ProgramDataFile(const QString& name) { return DataFileIn(ProgramDirectory(), name); }

QStringList UserFileNames() {
  return {QStringLiteral("Config.dat"), QStringLiteral("Ports.map"), QStringLiteral("AllParam.Par")};
}

namespace {

// Marks a user's folder as one whose read-only files were put there on purpose.
constexpr const char* kLayoutStamp = ".veldar-layout";
constexpr const char* kRetiredFolder = "shipped-copies";

// Earlier versions copied every shipped file into the user's folder at the first start and read
// those copies ever after, so upgrades never reached them. A folder without the stamp has such
// copies: they are moved once into shipped-copies/, where the user finds them, and the shipped
// files are read again. Copies put there later, on purpose, are left in force.
bool RetireShippedCopies(const QString& source, const QString& target, QString& error) {
  const QDir user(target);
  if (QFileInfo::exists(user.filePath(QString::fromLatin1(kLayoutStamp)))) return true;
  const QDir shipped(source);
  QDirIterator entries(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString name = shipped.relativeFilePath(entries.next());
    const QString copy = user.filePath(name);
    if (UserFileNames().contains(name) || !QFileInfo(copy).isFile()) continue;
    const QString retired = user.filePath(QString::fromLatin1(kRetiredFolder) + QLatin1Char('/') + name);
    QDir().mkpath(QFileInfo(retired).absolutePath());
    QFile::remove(retired);
    if (!QFile::rename(copy, retired)) {
      error = QStringLiteral("Cannot move %1 to %2").arg(copy, retired);
      return false;
    }
  }
  QFile stamp(user.filePath(QString::fromLatin1(kLayoutStamp)));
  if (!stamp.open(QIODevice::WriteOnly) || stamp.write("shipped files are read from the installation\n") < 0) {
    error = QStringLiteral("%1: %2").arg(stamp.fileName(), stamp.errorString());
    return false;
  }
  return true;
}

}  // namespace

bool FillDataDirectory(const QString& source, const QString& target, QString& error) {
  if (!QDir().mkpath(target)) {
    error = QStringLiteral("Cannot create the data folder %1").arg(target);
    return false;
  }
  if (!RetireShippedCopies(source, target, error)) return false;
  for (const QString& name : UserFileNames()) {
    const QString file = QDir(source).filePath(name);
    const QString copy = QDir(target).filePath(name);
    if (!QFileInfo::exists(file) || QFileInfo::exists(copy)) continue;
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
  if (directory != UserDataDirectory() || !QFileInfo(SharedDataDirectory()).isDir()) return true;
  return FillDataDirectory(SharedDataDirectory(), directory, error);
}

}  // namespace veldar
