// What the tests of `loadctl gong run` stand on: loadsim serving COM1 on a real pseudo-terminal
// named in a temporary data folder's Ports.map, a table file, and loadctl run as a process.
// LOADCTL_PATH, LOADSIM_PATH and VELDAR_BUILT_DATA_DIR name the built programs and data.
#pragma once

#include "app/gong/gong_records.h"
#include "app/gong/gong_table_file.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace veldar {

struct LoadctlResult {
  int exitCode = -1;
  QByteArray out;
};

inline LoadctlResult Loadctl(const QStringList& arguments, int timeoutMs = 120000) {
  QProcess process;
  process.start(QStringLiteral(LOADCTL_PATH), arguments);
  if (!process.waitForFinished(timeoutMs)) return {};
  return {process.exitCode(), process.readAllStandardOutput()};
}

class GoNgRunRig {
 public:
  // loadsim at `baud` with the further options `loadsimOptions` (faults, a seed).
  explicit GoNgRunRig(int baud = 9600, const QStringList& loadsimOptions = {}) : baud_(QString::number(baud)) {
    QFile::copy(QStringLiteral(VELDAR_BUILT_DATA_DIR "/LoadType.dat"), dir_.filePath(QStringLiteral("LoadType.dat")));
    sim_.start(QStringLiteral(LOADSIM_PATH), QStringList{QStringLiteral("--data-dir"), dir_.path(), QStringLiteral("--load"),
                                                         QStringLiteral("COM1:VL150"), QStringLiteral("--baud"), baud_} +
                                                 loadsimOptions);
    const QDeadlineTimer deadline(20000);
    QFile map(dir_.filePath(QStringLiteral("Ports.map")));
    while (!deadline.hasExpired() && !(map.open(QIODevice::ReadOnly) && map.readAll().contains("COM1="))) {
      map.close();
      QThread::msleep(50);
    }
  }
  ~GoNgRunRig() {
    sim_.kill();
    sim_.waitForFinished(20000);
  }
  GoNgRunRig(const GoNgRunRig&) = delete;
  GoNgRunRig& operator=(const GoNgRunRig&) = delete;

  QString table(const QVector<GoNgStep>& steps) {
    const QString path = dir_.filePath(QStringLiteral("psu.gng"));
    QString error;
    EXPECT_TRUE(WriteGoNgTableFile(path, steps, error));
    return path;
  }
  // loadctl's arguments to run `gng`, with the options before the command (`--fast`) and after it.
  QStringList run(const QString& gng, const QStringList& more = {}, const QStringList& before = {}) const {
    return QStringList{QStringLiteral("--data-dir"), dir_.path(), QStringLiteral("--port"), QStringLiteral("COM1"),
                       QStringLiteral("--baud"), baud_} +
           before + QStringList{QStringLiteral("gong"), QStringLiteral("run"), gng} + more;
  }
  QVector<GoNgRecord> recorded(const char* name) const {
    QVector<GoNgRecord> records;
    QString error;
    SearchGoNgRecords(GoNgRecordsFolder(dir_.path()), QString::fromLatin1(name), {}, records, error);
    return records;
  }
  QString recordsFolder() const { return GoNgRecordsFolder(dir_.path()); }

 protected:
  QString baud_;
  QTemporaryDir dir_;
  QProcess sim_;
};

}  // namespace veldar
