/*
 * Maps typed fields onto fixed offsets of the raw parameter block bytes. Each mode's 30 doubles
 * start at mode × 240, a RunTimes byte at 960 + 8 × mode, and the battery bytes at 1008 and 1009.
 * Doubles go through memcpy, so no alignment is needed and the host's byte order is used. Mode
 * must be 0..3 and indexes in range, because nothing here checks them.
 */
#include "app/sequencers/param_block.h"

#include <cstring>

namespace veldar {

namespace {
// 30 × 8 = 240 bytes per mode; four modes fill bytes 0..959, ending where the RunTimes slots
// begin.
constexpr int kModeParamsSize = kModeParamsDoubles * 8;
constexpr int kRunTimesOffset = 960;
constexpr int kRunTimesSlot = 8;
constexpr int kBatteryRepeatOffset = 1008;
constexpr int kBatteryTimeUnitOffset = 1009;
constexpr int kPresetStride = 5;

// Preset 1, field 2 (WidthA) gives index 6 + 5 + 2 = 13.
std::size_t presetIndex(int preset, int field) {
  return static_cast<std::size_t>(static_cast<int>(ModeField::Tran1LevelA) + kPresetStride * preset + field);
}
}  // namespace

TransientPreset TModeParams::Tran(int preset) const {
  // Storage order LevelA, LevelB, WidthA, WidthB matches the struct's member order, so the brace
  // list lines up.
  return {values[presetIndex(preset, 0)], values[presetIndex(preset, 1)], values[presetIndex(preset, 2)],
          values[presetIndex(preset, 3)]};
}

// The fifth, reserved double of the preset is left as it was.
void TModeParams::setTran(int preset, const TransientPreset& tran) {
  values[presetIndex(preset, 0)] = tran.LevelA;
  values[presetIndex(preset, 1)] = tran.LevelB;
  values[presetIndex(preset, 2)] = tran.WidthA;
  values[presetIndex(preset, 3)] = tran.WidthB;
}

double TParamBlock::doubleAt(int offset) const {
  double value;
  std::memcpy(&value, bytes_.data() + offset, sizeof value);
  return value;
}

void TParamBlock::setDoubleAt(int offset, double value) { std::memcpy(bytes_.data() + offset, &value, sizeof value); }

TModeParams TParamBlock::Mode(int mode) const {
  TModeParams params;
  // Copies all 30 doubles, reserved ones included, so passing this result to setMode writes them
  // back unchanged.
  std::memcpy(params.values.data(), bytes_.data() + mode * kModeParamsSize, kModeParamsSize);
  return params;
}

void TParamBlock::setMode(int mode, const TModeParams& params) {
  std::memcpy(bytes_.data() + mode * kModeParamsSize, params.values.data(), kModeParamsSize);
}

double TParamBlock::modeField(int mode, ModeField f) const {
  // Mode 2, SweepDelay (29) gives offset 480 + 232 = 712.
  return doubleAt(mode * kModeParamsSize + static_cast<int>(f) * 8);
}

void TParamBlock::setModeField(int mode, ModeField f, double value) {
  setDoubleAt(mode * kModeParamsSize + static_cast<int>(f) * 8, value);
}

std::uint8_t TParamBlock::RunTimes(int mode) const {
  // Only byte 0 of the 8-byte slot is read.
  return static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(kRunTimesOffset + mode * kRunTimesSlot)]);
}

std::uint8_t TParamBlock::BatteryRepeat() const { return static_cast<std::uint8_t>(bytes_[kBatteryRepeatOffset]); }
void TParamBlock::setBatteryRepeat(std::uint8_t value) { bytes_[kBatteryRepeatOffset] = static_cast<char>(value); }
std::uint8_t TParamBlock::BatteryTimeUnit() const { return static_cast<std::uint8_t>(bytes_[kBatteryTimeUnitOffset]); }
void TParamBlock::setBatteryTimeUnit(std::uint8_t value) { bytes_[kBatteryTimeUnitOffset] = static_cast<char>(value); }

}  // namespace veldar
