// The parameter store: per mode the hot key setpoints, transient presets and sweep settings
// (TModeParams, inside the 1016-byte TParamBlock), and the four list programs of TListStep.
// The block is kept as the bytes it was loaded from, so reserved bytes and reserved doubles are
// written back exactly as they came; fields are read and written through typed accessors.
#pragma once

#include <QVector>

#include <array>
#include <cstdint>

namespace veldar {

inline constexpr int kParamBlockSize = 1016;
inline constexpr int kModeParamsDoubles = 30;
inline constexpr int kHotKeyCount = 6;
inline constexpr int kTransientPresetCount = 3;

// Index of a double inside TModeParams.
enum class ModeField : int {
  HotKey1 = 0,      // .. HotKey6 = 5
  Tran1LevelA = 6,  // preset k (0..2) starts at 6 + 5 k: LevelA, LevelB, WidthA, WidthB, reserved
  SweepStart = 26,
  SweepStop = 27,
  SweepStep = 28,
  SweepDelay = 29,
};

// One two-level transient preset; widths in seconds.
struct TransientPreset {
  double LevelA = 0;
  double LevelB = 0;
  double WidthA = 0;
  double WidthB = 0;
};

// The 30 doubles of one mode.
struct TModeParams {
  std::array<double, kModeParamsDoubles> values{};

  double HotKey(int key) const { return values[static_cast<std::size_t>(key)]; }
  void setHotKey(int key, double value) { values[static_cast<std::size_t>(key)] = value; }
  TransientPreset Tran(int preset) const;
  void setTran(int preset, const TransientPreset& tran);
  double field(ModeField f) const { return values[static_cast<std::size_t>(f)]; }
  void setField(ModeField f, double value) { values[static_cast<std::size_t>(f)] = value; }
};

class TParamBlock {
 public:
  using Bytes = std::array<char, kParamBlockSize>;

  TParamBlock() { bytes_.fill(0); }
  explicit TParamBlock(const Bytes& bytes) : bytes_(bytes) {}
  const Bytes& bytes() const { return bytes_; }

  TModeParams Mode(int mode) const;
  // Writes the mode's 30 doubles; the reserved doubles take what `params` holds for them.
  void setMode(int mode, const TModeParams& params);
  double modeField(int mode, ModeField f) const;
  void setModeField(int mode, ModeField f, double value);

  // Byte 0 of the mode's RunTimes slot: 0 Once, 1 Repeat, 2 Custom.
  std::uint8_t RunTimes(int mode) const;
  std::uint8_t BatteryRepeat() const;
  void setBatteryRepeat(std::uint8_t value);
  std::uint8_t BatteryTimeUnit() const;
  void setBatteryTimeUnit(std::uint8_t value);

  bool operator==(const TParamBlock&) const = default;

 private:
  double doubleAt(int offset) const;
  void setDoubleAt(int offset, double value);

  Bytes bytes_;
};

// One step of a list program: the value in the mode's unit, the time in the selected time unit.
struct TListStep {
  double Value = 0.1;
  double Time = 1.0;
  bool operator==(const TListStep&) const = default;
};

using ListProgram = QVector<TListStep>;
using ListPrograms = std::array<ListProgram, 4>;

}  // namespace veldar
