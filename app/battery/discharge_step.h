// One row of the battery discharge current list and its 16-byte stored form in parameter files.
#pragma once

#include <QByteArray>

namespace veldar {

class ByteReader;

// `Duration` is in the window's selected time unit while the window edits the list, and in
// seconds once a test has started.
struct DischargeStep {
  double Current = 0.0;
  double Duration = 0.0;

  bool operator==(const DischargeStep&) const = default;
};

inline constexpr int kStoredDischargeStepSize = 16;

void AppendStoredDischargeStep(QByteArray& out, const DischargeStep& step);
// False (and `step` untouched) when fewer than 16 bytes remain.
bool ReadStoredDischargeStep(ByteReader& in, DischargeStep& step);

}  // namespace veldar
