/*
 * Reads and writes the parameter file as sections in a row, using ByteReader and the append
 * helpers. decode fills a local ParameterFileContents and stops at the first fault.
 * DecodeParameterFile moves that result into the caller's contents only when every section passed,
 * after clamping the transient presets. LoadParamFile adds the size-bounded read and puts the path
 * before errors. SaveParamFile writes through QSaveFile and commits only when every byte was
 * written.
 */
#include "app/sequencers/parameter_file.h"

#include "app/core/bounded_file.h"
#include "app/core/byte_reader.h"
#include "app/core/mode_rules.h"
#include "app/sequencers/transient_limits.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cmath>
#include <cstring>

namespace veldar {

namespace {

// Two doubles per step: Value, then Time.
constexpr int kListStepSize = 16;
const char* const kModeNames[] = {"CC", "CV", "CW", "CR"};

QString tr(const char* text) { return QCoreApplication::translate("ParameterFile", text); }

void appendListStep(QByteArray& out, const TListStep& step) {
  appendF64(out, step.Value);
  appendF64(out, step.Time);
}

// A count of at most `most` records of `size` bytes that the rest of the file holds.
bool readCount(ByteReader& in, int size, int most, std::int32_t& count) {
  // Bounding the count by the bytes left keeps resize from allocating beyond what the file can
  // fill: 100 bytes left with 16-byte records allows at most 6.
  return in.i32(count) && count >= 0 && count <= most && count <= in.remaining() / size;
}

// The numbers of a mode that carry a meaning (hot keys, transient presets, sweep settings) are
// finite; reserved doubles may hold anything and are written back as they came.
QString blockFault(const TParamBlock& block) {
  for (int mode = 0; mode < kModeCount; ++mode) {
    const TModeParams params = block.Mode(mode);
    for (int i = 0; i < kModeParamsDoubles; ++i) {
      // Reserved doubles are the fifth of each preset (indexes 10, 15, 20) and indexes 21..25.
      const bool reserved = (i >= 6 && i < 21 && (i - 6) % 5 == 4) || (i >= 21 && i < 26);
      if (!reserved && !std::isfinite(params.values[static_cast<std::size_t>(i)]))
        return tr("the %1 settings hold a value that is not a number (number %2 of 30)").arg(kModeNames[mode]).arg(i + 1);
    }
  }
  return {};
}

QString readList(ByteReader& in, int mode, ListProgram& list) {
  std::int32_t count = 0;
  if (!readCount(in, kListStepSize, kMaxListSteps, count))
    return tr("the %1 list program's count is missing, impossible or beyond the file's end").arg(kModeNames[mode]);
  list.resize(count);
  for (int k = 0; k < count; ++k) {
    // The read results need no check because the count was bounded by the remaining bytes.
    in.f64(list[k].Value);
    in.f64(list[k].Time);
    // Only finiteness is checked here; a zero or negative value passes and is refused later by
    // ListRunner when a run starts.
    if (!std::isfinite(list[k].Value) || !std::isfinite(list[k].Time))
      return tr("step %1 of the %2 list program is not a number").arg(k + 1).arg(kModeNames[mode]);
  }
  return {};
}

QString readGoNgSteps(ByteReader& in, QVector<GoNgStep>& steps) {
  std::int32_t stored = 0;
  if (!in.i32(stored)) return tr("the GO/NG step count is missing");
  // The count is one above the number of steps; 1 or less means an empty table.
  const std::int64_t count = stored > 1 ? std::int64_t{stored} - 1 : 0;
  if (count > kMaxGoNgFileSteps || count > in.remaining() / kStoredGoNgStepSize)
    return tr("the GO/NG step count %1 is impossible or beyond the file's end").arg(stored);
  steps.resize(static_cast<qsizetype>(count));
  for (int k = 0; k < count; ++k) {
    if (!ReadStoredGoNgStep(in, steps[k])) return tr("GO/NG step %1: its short flag is neither 0 nor 1").arg(k + 1);
    const QString fault = GoNgStepFault(steps[k]);
    if (!fault.isEmpty()) return tr("GO/NG step %1: %2").arg(k + 1).arg(fault);
  }
  return {};
}

QString readBatterySteps(ByteReader& in, QVector<DischargeStep>& steps) {
  std::int32_t count = 0;
  if (!readCount(in, kStoredDischargeStepSize, kMaxBatterySteps, count))
    return tr("the battery step count is missing, impossible or beyond the file's end");
  steps.resize(count);
  for (int k = 0; k < count; ++k) {
    ReadStoredDischargeStep(in, steps[k]);  // the count was checked against the bytes left
    if (!std::isfinite(steps[k].Current) || !std::isfinite(steps[k].Duration))
      return tr("battery step %1 is not a number").arg(k + 1);
  }
  return {};
}

QString decode(const QByteArray& bytes, ParameterFileContents& read) {
  ByteReader in(bytes);
  QByteArray block;
  if (!in.take(kParamBlockSize, block)) return tr("the file is too short to be a parameter file");
  TParamBlock::Bytes blockBytes;
  std::memcpy(blockBytes.data(), block.constData(), kParamBlockSize);
  read.block = TParamBlock(blockBytes);
  // The loop condition stops list reading at the first fault, including a fault in the block.
  QString fault = blockFault(read.block);
  for (int mode = 0; mode < kModeCount && fault.isEmpty(); ++mode) fault = readList(in, mode, read.lists[mode]);
  if (fault.isEmpty()) fault = readGoNgSteps(in, read.goNgSteps);
  if (fault.isEmpty()) fault = readBatterySteps(in, read.batterySteps);
  // Nothing follows the battery list in the layout: more bytes mean a damaged or foreign file.
  if (fault.isEmpty() && in.remaining() > 0) fault = tr("%1 bytes follow the last list").arg(in.remaining());
  return fault;
}

}  // namespace

QByteArray EncodeParameterFile(const ParameterFileContents& contents) {
  // The block goes out byte for byte, so reserved bytes come back as they were loaded.
  QByteArray out(contents.block.bytes().data(), kParamBlockSize);
  for (const ListProgram& list : contents.lists) {
    appendI32(out, static_cast<std::int32_t>(list.size()));
    for (const TListStep& step : list) appendListStep(out, step);
  }
  // Written one above the size to mirror readGoNgSteps: an empty table writes 1.
  appendI32(out, static_cast<std::int32_t>(contents.goNgSteps.size() + 1));
  for (const GoNgStep& step : contents.goNgSteps) AppendStoredGoNgStep(out, step);
  appendI32(out, static_cast<std::int32_t>(contents.batterySteps.size()));
  for (const DischargeStep& step : contents.batterySteps) AppendStoredDischargeStep(out, step);
  return out;
}

bool DecodeParameterFile(const QByteArray& bytes, ParameterFileContents& contents, QString& error) {
  ParameterFileContents read;
  const QString fault = decode(bytes, read);
  if (!fault.isEmpty()) {
    error = tr("This is not a usable parameter file: %1.").arg(fault);
    return false;
  }
  // The clamp changes the block, so saving decoded contents can give different bytes from the file
  // that was read.
  ClampTransientPresets(read.block);
  // The caller's contents are replaced only here, after every check has passed.
  contents = std::move(read);
  return true;
}

ParamLoadResult LoadParamFile(const QString& path, ParameterFileContents& contents, QString& error) {
  QByteArray bytes;
  switch (ReadBoundedFile(path, kLargestParameterFile, bytes, error)) {
    case FileReadResult::Missing: return ParamLoadResult::Missing;
    case FileReadResult::Failed: return ParamLoadResult::Failed;
    case FileReadResult::Read: break;
  }
  if (!DecodeParameterFile(bytes, contents, error)) {
    // The error then reads as the path, ": ", and the decode message.
    error = path + QStringLiteral(": ") + error;
    return ParamLoadResult::Failed;
  }
  return ParamLoadResult::Loaded;
}

bool SaveParamFile(const QString& path, const ParameterFileContents& contents, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  const QByteArray bytes = EncodeParameterFile(contents);
  // A short write or a failed commit leaves the old file, since QSaveFile discards an uncommitted
  // temporary file.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace veldar
