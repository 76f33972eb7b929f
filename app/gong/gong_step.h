// One GO/NG test step and its 48-byte stored form inside parameter files.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace veldar {

class ByteReader;

// Mode codes run 1 CV, 2 CC, 3 CR, 4 CW (unlike the mode index); read choices 1 V, 2 I, 3 R, 4 W.
struct GoNgStep {
  std::uint8_t Mode = 1;
  double Setting = 0.1;
  bool Short = false;
  std::uint8_t ReadChoice = 1;
  double UpperLimit = 0.0;
  double LowerLimit = 0.0;
  double Delay = 1.0;

  bool operator==(const GoNgStep&) const = default;
};

inline constexpr int kStoredGoNgStepSize = 48;
// The longest delay a step may hold: a day, far inside what a timer can count.
inline constexpr double kLongestGoNgDelay = 86400;

// Why a step cannot be taken into the table, or an empty text when it can: mode and read-choice
// codes 1..4, every number finite, the delay from 0 to a day. Every reader of steps (both file
// formats) and the table's editing apply this one rule.
QString GoNgStepFault(const GoNgStep& step);

// Appends the stored form: mode, 7 zero bytes, setting, short, read choice, 6 zero bytes, upper,
// lower and delay, little-endian.
void AppendStoredGoNgStep(QByteArray& out, const GoNgStep& step);
// Reads one stored step; false (and `step` untouched) when fewer than 48 bytes remain or the short
// byte is neither 0 nor 1. Reserved bytes are ignored. The step's values are not judged here:
// that is GoNgStepFault's job.
bool ReadStoredGoNgStep(ByteReader& in, GoNgStep& step);

}  // namespace veldar
