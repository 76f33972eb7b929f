// A folder for fuzz targets whose readers take only file names: made once per process in memory
// (/dev/shm) where the system has it, so each input costs no disk write; removed at exit.
#pragma once

#include <QDir>
#include <QTemporaryDir>

namespace veldar::fuzz {

inline const QTemporaryDir& ScratchFolder() {
  static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                        ? QStringLiteral("/dev/shm/veldar-fuzz-XXXXXX")
                                        : QDir::tempPath() + QStringLiteral("/veldar-fuzz-XXXXXX"));
  return folder;
}

}  // namespace veldar::fuzz
