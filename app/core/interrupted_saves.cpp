#include "app/core/interrupted_saves.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace veldar {

void RemoveInterruptedSaves(const QString& folder, const QStringList& names) {
  const QDir dir(folder);
  for (const QString& name : names) {
    // The saving file's own temporary name: the file's name, a point and six letters or digits.
    const QRegularExpression leftover(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(name)));
    for (const QString& entry : dir.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System))
      if (leftover.match(entry).hasMatch()) QFile::remove(dir.filePath(entry));
  }
}

}  // namespace veldar
