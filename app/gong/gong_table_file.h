// The GO/NG table file (*.gng): a signed 32-bit step count, then 35 packed bytes per step (mode,
// setting, short, read choice, upper limit, lower limit, delay), little-endian, nothing after.
#pragma once

#include "app/gong/gong_step.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace veldar {

inline constexpr int kGoNgFileStepSize = 35;
// More steps than any bench table holds; a larger count marks a damaged or hostile file.
inline constexpr int kMaxGoNgFileSteps = 100000;

QByteArray GoNgTableBytes(const QVector<GoNgStep>& steps);
// The whole file is checked before anything is handed out: its size must be 4 + 35·N, every code
// 1..4 and every number finite, the delay not negative. False with the reason in `error` and
// `steps` untouched otherwise.
bool ParseGoNgTable(const QByteArray& bytes, QVector<GoNgStep>& steps, QString& error);

// A name without ".gng" anywhere (in any letter case) gets ".gng" appended.
QString GoNgFileName(const QString& typed);
// Reads and parses the file at `path`.
bool ReadGoNgTableFile(const QString& path, QVector<GoNgStep>& steps, QString& error);
// Writes a new file and renames it over `path`, so a failure leaves the earlier file whole.
bool WriteGoNgTableFile(const QString& path, const QVector<GoNgStep>& steps, QString& error);

}  // namespace veldar
