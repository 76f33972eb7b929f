#include "app/sequencers/parameter_file.h"

#include "app/core/byte_reader.h"
#include "app/sequencers/transient_limits.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace veldar {

namespace {

constexpr int kListStepSize = 16;

QString tr(const char* text) { return QCoreApplication::translate("ParameterFile", text); }

void appendListStep(QByteArray& out, const TListStep& step) {
  appendF64(out, step.Value);
  appendF64(out, step.Time);
}

// A count of records of `size` bytes that the rest of the file can hold.
bool readCount(ByteReader& in, int size, std::int32_t& count) {
  return in.i32(count) && count >= 0 && count <= in.remaining() / size;
}

bool readList(ByteReader& in, ListProgram& list) {
  std::int32_t count = 0;
  if (!readCount(in, kListStepSize, count)) return false;
  list.resize(count);
  for (TListStep& step : list)
    if (!in.f64(step.Value) || !in.f64(step.Time)) return false;
  return true;
}

bool readGoNgSteps(ByteReader& in, QVector<GoNgStep>& steps) {
  std::int32_t stored = 0;
  if (!in.i32(stored)) return false;
  // The count is one above the number of steps; 1 or less means an empty table.
  const std::int64_t count = stored > 1 ? std::int64_t{stored} - 1 : 0;
  if (count > in.remaining() / kStoredGoNgStepSize) return false;
  steps.resize(static_cast<qsizetype>(count));
  for (GoNgStep& step : steps)
    if (!ReadStoredGoNgStep(in, step)) return false;
  return true;
}

bool readBatterySteps(ByteReader& in, QVector<DischargeStep>& steps) {
  std::int32_t count = 0;
  if (!readCount(in, kStoredDischargeStepSize, count)) return false;
  steps.resize(count);
  for (DischargeStep& step : steps)
    if (!ReadStoredDischargeStep(in, step)) return false;
  return true;
}

}  // namespace

QByteArray EncodeParameterFile(const ParameterFileContents& contents) {
  QByteArray out(contents.block.bytes().data(), kParamBlockSize);
  for (const ListProgram& list : contents.lists) {
    appendI32(out, static_cast<std::int32_t>(list.size()));
    for (const TListStep& step : list) appendListStep(out, step);
  }
  appendI32(out, static_cast<std::int32_t>(contents.goNgSteps.size() + 1));
  for (const GoNgStep& step : contents.goNgSteps) AppendStoredGoNgStep(out, step);
  appendI32(out, static_cast<std::int32_t>(contents.batterySteps.size()));
  for (const DischargeStep& step : contents.batterySteps) AppendStoredDischargeStep(out, step);
  return out;
}

bool DecodeParameterFile(const QByteArray& bytes, ParameterFileContents& contents, QString& error) {
  ByteReader in(bytes);
  ParameterFileContents read;
  QByteArray block;
  if (!in.take(kParamBlockSize, block)) {
    error = tr("The file is too short to be a parameter file.");
    return false;
  }
  TParamBlock::Bytes blockBytes;
  std::memcpy(blockBytes.data(), block.constData(), kParamBlockSize);
  read.block = TParamBlock(blockBytes);
  for (ListProgram& list : read.lists) {
    if (!readList(in, list)) {
      error = tr("The file's list programs are cut short or damaged.");
      return false;
    }
  }
  if (!readGoNgSteps(in, read.goNgSteps)) {
    error = tr("The file's GO/NG steps are cut short or damaged.");
    return false;
  }
  if (!readBatterySteps(in, read.batterySteps)) {
    error = tr("The file's battery steps are cut short or damaged.");
    return false;
  }
  ClampTransientPresets(read.block);
  contents = std::move(read);
  return true;
}

ParamLoadResult LoadParamFile(const QString& path, ParameterFileContents& contents, QString& error) {
  QFile file(path);
  if (!file.exists()) {
    error = tr("The file %1 does not exist.").arg(path);
    return ParamLoadResult::Missing;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return ParamLoadResult::Failed;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    error = file.errorString();
    return ParamLoadResult::Failed;
  }
  if (!DecodeParameterFile(bytes, contents, error)) {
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
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace veldar
