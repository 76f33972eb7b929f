/*
 * Checks a GO/NG step's codes and numbers, and writes and reads its 48-byte stored form. That form
 * is 1 mode byte, 7 zero bytes, an 8-byte setting, the short and read-choice bytes, 6 zero bytes,
 * then upper, lower and delay at 8 bytes each.
 */
#include "app/gong/gong_step.h"

#include "app/core/byte_reader.h"

#include <QCoreApplication>

#include <cmath>

namespace veldar {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("GoNgStep", text); }
bool ValidCode(std::uint8_t code) { return code >= 1 && code <= 4; }
}  // namespace

QString GoNgStepFault(const GoNgStep& step) {
  if (!ValidCode(step.Mode)) return tr("its mode code %1 is not 1 to 4").arg(step.Mode);
  if (!ValidCode(step.ReadChoice)) return tr("its read choice %1 is not 1 to 4").arg(step.ReadChoice);
  if (!std::isfinite(step.Setting)) return tr("its setting is not a number");
  if (!std::isfinite(step.UpperLimit) || !std::isfinite(step.LowerLimit)) return tr("a limit is not a finite number");
  // Written as a negated range so that a NaN delay also fails. The checks run in order, and only
  // the first fault is reported.
  if (!(step.Delay >= 0 && step.Delay <= kLongestGoNgDelay))
    return tr("its delay %1 s is not within 0 to %2 s").arg(step.Delay).arg(kLongestGoNgDelay);
  return {};
}

void AppendStoredGoNgStep(QByteArray& out, const GoNgStep& step) {
  out.append(char(step.Mode));
  out.append(7, '\0');
  appendF64(out, step.Setting);
  out.append(char(step.Short ? 1 : 0));
  out.append(char(step.ReadChoice));
  out.append(6, '\0');
  appendF64(out, step.UpperLimit);
  appendF64(out, step.LowerLimit);
  appendF64(out, step.Delay);
}

bool ReadStoredGoNgStep(ByteReader& in, GoNgStep& step) {
  // The size is checked once up front, so the reads below need no checks of their own. The reader
  // has still moved past all 48 bytes when the short byte is then rejected.
  if (in.remaining() < kStoredGoNgStepSize) return false;
  GoNgStep read;
  std::uint8_t shortByte = 0;
  QByteArray reserved;
  in.u8(read.Mode);
  in.take(7, reserved);
  in.f64(read.Setting);
  in.u8(shortByte);
  in.u8(read.ReadChoice);
  in.take(6, reserved);
  in.f64(read.UpperLimit);
  in.f64(read.LowerLimit);
  in.f64(read.Delay);
  if (shortByte > 1) return false;
  read.Short = shortByte == 1;
  step = read;
  return true;
}

}  // namespace veldar
