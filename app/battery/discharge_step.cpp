/*
 * Stores a step as current then duration, two eight-byte floats, sixteen bytes in all.
 */
#include "app/battery/discharge_step.h"

#include "app/core/byte_reader.h"

namespace veldar {

void AppendStoredDischargeStep(QByteArray& out, const DischargeStep& step) {
  appendF64(out, step.Current);
  appendF64(out, step.Duration);
}

bool ReadStoredDischargeStep(ByteReader& in, DischargeStep& step) {
  if (in.remaining() < kStoredDischargeStepSize) return false;
  DischargeStep read;
  in.f64(read.Current);
  in.f64(read.Duration);
  // Reads into a temporary, so `step` changes only once both fields are in.
  step = read;
  return true;
}

}  // namespace veldar
