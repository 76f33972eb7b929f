/*
 * Converts GO/NG step tables between QVector<GoNgStep> and their file bytes, and reads and writes
 * the files. Writing serializes with GoNgTableBytes and commits through QSaveFile. Reading caps
 * the file size, then ParseGoNgTable checks the count, the exact length and every step's fault
 * before handing any step out.
 */
#include "app/gong/gong_table_file.h"

#include "app/core/bounded_file.h"
#include "app/core/byte_reader.h"

#include <QSaveFile>


namespace veldar {

namespace {

// Reads the fields in the file's order. Short is stored as a byte, and any nonzero byte reads as
// true. The result is false once the bytes run out.
bool ReadStep(ByteReader& in, GoNgStep& step) {
  std::uint8_t shortByte = 0;
  const bool read = in.u8(step.Mode) && in.f64(step.Setting) && in.u8(shortByte) && in.u8(step.ReadChoice) &&
                    in.f64(step.UpperLimit) && in.f64(step.LowerLimit) && in.f64(step.Delay);
  step.Short = shortByte != 0;
  return read;
}

}  // namespace

QByteArray GoNgTableBytes(const QVector<GoNgStep>& steps) {
  QByteArray out;
  // The buffer is sized for the 4-byte count and 35 bytes per step; example: 10 steps take 354
  // bytes.
  out.reserve(4 + kGoNgFileStepSize * steps.size());
  appendI32(out, static_cast<std::int32_t>(steps.size()));
  for (const GoNgStep& step : steps) {
    out.append(char(step.Mode));
    appendF64(out, step.Setting);
    out.append(char(step.Short ? 1 : 0));
    out.append(char(step.ReadChoice));
    appendF64(out, step.UpperLimit);
    appendF64(out, step.LowerLimit);
    appendF64(out, step.Delay);
  }
  return out;
}

bool ParseGoNgTable(const QByteArray& bytes, QVector<GoNgStep>& steps, QString& error) {
  ByteReader in(bytes);
  std::int32_t count = 0;
  // The count is bounded before it is multiplied below, so the product stays in range.
  if (!in.i32(count) || count < 0 || count > kMaxGoNgFileSteps) {
    error = QStringLiteral("This is not a GO/NG table: its step count is missing or impossible.");
    return false;
  }
  // The bytes after the count must be exactly 35 per step, so extra bytes are refused too. The
  // message gives the whole size, count included; example: count 2 needs 74 bytes.
  if (in.remaining() != qsizetype(count) * kGoNgFileStepSize) {
    error = QStringLiteral("The GO/NG table is damaged: %1 steps need %2 bytes, the file has %3.")
                .arg(count)
                .arg(4 + qsizetype(count) * kGoNgFileStepSize)
                .arg(bytes.size());
    return false;
  }
  QVector<GoNgStep> read(count);
  for (int k = 0; k < count; ++k) {
    // The read cannot run short because the length was checked above, so its result is not tested.
    ReadStep(in, read[k]);  // the size was checked above
    const QString fault = GoNgStepFault(read[k]);
    if (!fault.isEmpty()) {
      error = QStringLiteral("The GO/NG table is damaged: step %1: %2.").arg(k + 1).arg(fault);
      return false;
    }
  }
  // `steps` is replaced only after every step has passed its check.
  steps = std::move(read);
  return true;
}

QString GoNgFileName(const QString& typed) {
  // ".gng" anywhere keeps the name; examples: "Bench" becomes "Bench.gng", and "X.GNG" and
  // "a.gng.bak" stay as typed.
  return typed.toLower().contains(QStringLiteral(".gng")) ? typed : typed + QStringLiteral(".gng");
}

bool ReadGoNgTableFile(const QString& path, QVector<GoNgStep>& steps, QString& error) {
  QByteArray bytes;
  // The largest valid table: an endless, huge or special file is refused unread.
  if (ReadBoundedFile(path, 4 + qint64(kMaxGoNgFileSteps) * kGoNgFileStepSize, bytes, error) != FileReadResult::Read)
    return false;
  return ParseGoNgTable(bytes, steps, error);
}

bool WriteGoNgTableFile(const QString& path, const QVector<GoNgStep>& steps, QString& error) {
  QSaveFile file(path);
  const QByteArray bytes = GoNgTableBytes(steps);
  // A short write fails like an open or commit failure; without a commit QSaveFile discards the
  // new file.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace veldar
