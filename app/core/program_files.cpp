/*
 * Reads the data folder's files in a fixed order: the language table, the icon, LoadType.dat, then
 * Config.dat. The first failure stops the reading with the message in error. The icon and
 * LoadType.dat may come from the shared folder, but Config.dat is read only from the data folder
 * itself.
 */
#include "app/core/program_files.h"

#include "app/core/program_directory.h"

#include <QDir>
#include <QFile>

namespace veldar {

QString FindIcon(const QString& directory) {
  // icon.png is preferred over icon.ico. Each name is looked up first in the data folder, then in
  // the shared folder.
  for (const char* name : {"icon.png", "icon.ico"}) {
    const QString path = DataFileIn(directory, QString::fromLatin1(name));
    if (QFile::exists(path)) return path;
  }
  return QString();
}

bool LoadProgramFiles(const QString& directory, std::uint16_t languageId, ProgramFiles& out, QString& error) {
  const QDir dir(directory);
  out.language = std::make_unique<TLoadSource>(directory, languageId);
  if (!out.language->LoadLanguage(error)) return false;
  out.iconPath = FindIcon(directory);
  if (out.iconPath.isEmpty()) {
    // The message names icon.png in the data folder, even though the shared folder was searched
    // too.
    error = QStringLiteral("%1: No such file or directory").arg(dir.filePath(QStringLiteral("icon.png")));
    return false;
  }
  if (!ReadLoadTypeFile(DataFileIn(directory, QStringLiteral("LoadType.dat")), out.models, error)) return false;
  return ReadConfigFile(dir.filePath(QStringLiteral("Config.dat")), out.config, error);
}

}  // namespace veldar
