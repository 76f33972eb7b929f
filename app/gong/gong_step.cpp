#include "app/gong/gong_step.h"

#include "app/core/byte_reader.h"

namespace veldar {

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
  read.Short = shortByte != 0;
  step = read;
  return true;
}

}  // namespace veldar
