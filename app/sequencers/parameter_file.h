// Parameter files (.Par, and AllParam.Par beside the program): the 1016-byte parameter block, the
// four list programs (a 32-bit count, then 16-byte steps), the GO/NG steps (a count one above the
// number of steps, then 48-byte steps) and the battery discharge steps (a count, then 16-byte
// steps), little-endian, one section after the other.
//
// A file is parsed whole and checked before anything is replaced: a short, long or hostile file
// changes nothing and gives a message. Only a regular file no larger than the largest valid layout
// is read; every count, code and number that carries a meaning is checked (GO/NG steps by the same
// rule as the GO/NG table file), and no byte may follow the battery list. Saving writes a new file and renames it over the old one, so an
// interrupted save leaves the old file or the new one, never a part of one.
#pragma once

#include "app/battery/discharge_step.h"
#include "app/gong/gong_table_file.h"
#include "app/sequencers/param_block.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace veldar {

inline constexpr char kAllParamFileName[] = "AllParam.Par";
// More steps than any bench program holds; a larger count marks a damaged or hostile file.
inline constexpr int kMaxListSteps = 100000;     // per mode
inline constexpr int kMaxBatterySteps = 100000;
// The largest valid layout: the block, four full lists, a full GO/NG table and a full battery list.
inline constexpr qint64 kLargestParameterFile = kParamBlockSize + 4 * (4 + qint64{kMaxListSteps} * 16) + 4 +
                                                qint64{kMaxGoNgFileSteps} * kStoredGoNgStepSize + 4 +
                                                qint64{kMaxBatterySteps} * kStoredDischargeStepSize;

struct ParameterFileContents {
  TParamBlock block;
  ListPrograms lists;
  QVector<GoNgStep> goNgSteps;
  QVector<DischargeStep> batterySteps;

  bool operator==(const ParameterFileContents&) const = default;
};

// The file's bytes.
QByteArray EncodeParameterFile(const ParameterFileContents& contents);
// Parses a whole file; false with `error` naming the fault (and `contents` untouched) when the bytes
// end before a section does, a count is negative or beyond its maximum, a meaningful number is not
// finite, a GO/NG step breaks GoNgStepFault or bytes follow the last list. The transient presets
// are clamped to the wire's fields.
bool DecodeParameterFile(const QByteArray& bytes, ParameterFileContents& contents, QString& error);

// Refused: a procedure was running, and nothing was read.
enum class ParamLoadResult { Loaded, Missing, Failed, Refused };
// LoadParamFile: a missing file or one that fails to read or parse changes nothing.
ParamLoadResult LoadParamFile(const QString& path, ParameterFileContents& contents, QString& error);
// SaveParamFile: false with the platform's file error in `error`.
bool SaveParamFile(const QString& path, const ParameterFileContents& contents, QString& error);

}  // namespace veldar
