// The load's answers to read requests: each reply carries the request's code and the layout of
// the matching setting.
#include "sim/load_state.h"

#include <algorithm>

namespace loadsim {

namespace code = loadlink::code;

namespace {

constexpr double kSecondsFactor = loadlink::kTenthMilliFactor;
// Read codes sit one above the matching set codes, so the transient reads are the set family
// shifted by one.
constexpr int kReadTransientCc = code::TransientCc + 1;  // 51, 53, 55, 57
constexpr int kReadListFileName = code::ListFileName + 1;

bool InReadFamily(int c, int first) { return c >= first && c <= first + 6 && (c - first) % 2 == 0; }
Mode ModeOfReadFamily(int c, int first) { return static_cast<Mode>((c - first) / 2); }

FrameData ByteReply(std::uint8_t value) {
  FrameData data{};
  data[0] = value;
  return data;
}

FrameData ScaledReply(double value, double factor) {
  FrameData data{};
  PutU32(data, 0, ToWire(value, factor));
  return data;
}

}  // namespace

// Returns nothing for any code that is not a read, and that is how Handle tells reads from
// settings. Reads do not require PC control. The method is non-const because the readings reply
// advances the physics.
std::optional<FrameData> LoadState::ReadReply(int c, const FrameData& request) {
  const LoadSettings& s = settings_;
  if (InReadFamily(c, code::ReadCcCurrent)) {
    const Mode mode = ModeOfReadFamily(c, code::ReadCcCurrent);
    return ScaledReply(s.setpoints[static_cast<int>(mode)], FactorOf(mode));
  }
  if (InReadFamily(c, kReadTransientCc)) {
    const Mode mode = ModeOfReadFamily(c, kReadTransientCc);
    const TransientSettings& t = s.transients[static_cast<int>(mode)];
    FrameData data{};
    PutU32(data, 0, ToWire(t.levelA, FactorOf(mode)));
    // Widths are narrowed to the two-byte fields that ApplyTransient decodes.
    PutU16(data, 4, static_cast<std::uint16_t>(ToWire(t.widthA, kSecondsFactor)));
    PutU32(data, 6, ToWire(t.levelB, FactorOf(mode)));
    PutU16(data, 10, static_cast<std::uint16_t>(ToWire(t.widthB, kSecondsFactor)));
    data[12] = static_cast<std::uint8_t>(t.kind);
    return data;
  }
  if (InReadFamily(c, code::ReadListStepCc)) {
    const Mode mode = ModeOfReadFamily(c, code::ReadListStepCc);
    // The step number comes from the first request byte. A step that was never written answers
    // with level and time zero.
    const int step = request[0];
    const auto& steps = s.listSteps[static_cast<int>(mode)];
    const auto found = steps.find(step);
    const ListStep entry = found == steps.end() ? ListStep{} : found->second;
    FrameData data{};
    // Echoes the step number at byte 0, the level at 2 and the time at 6, the layout ApplyListStep
    // reads.
    PutU16(data, 0, static_cast<std::uint16_t>(step));
    PutU32(data, 2, ToWire(entry.level, FactorOf(mode)));
    PutU16(data, 6, static_cast<std::uint16_t>(ToWire(entry.seconds, kSecondsFactor)));
    return data;
  }
  switch (c) {
    case code::ReadMaxVoltage: return ScaledReply(s.maxVoltage, loadlink::kMilliFactor);
    case code::ReadMaxCurrent: return ScaledReply(s.maxCurrent, loadlink::kTenthMilliFactor);
    case code::ReadMaxPower: return ScaledReply(s.maxPower, loadlink::kMilliFactor);
    case code::ReadMode: return ByteReply(static_cast<std::uint8_t>(s.mode));
    case code::ReadListOperationMode: return ByteReply(s.listMode);
    case code::ReadListRepeatMode: return ByteReply(s.listRepeat);
    case code::ReadListStepCount: return ByteReply(s.listStepCount);
    case kReadListFileName: {
      FrameData data{};
      std::copy(s.listFileName.begin(), s.listFileName.end(), data.begin());
      return data;
    }
    // Both run-mode read codes answer with the same single byte.
    case code::ReadRunModePair:
    case code::ReadRunMode: return ByteReply(static_cast<std::uint8_t>(s.runMode));
    case code::ReadBatteryMinVoltage: return ScaledReply(s.batteryMinVoltage, loadlink::kMilliFactor);
    case code::ReadLoadOnValue: {
      FrameData data{};
      PutU16(data, 0, s.loadOnSeconds);
      return data;
    }
    case code::ReadLoadOnState: return ByteReply(s.loadOnTimerEnabled ? 1 : 0);
    case code::ReadTriggerMode: return ByteReply(s.triggerMode);
    case code::ReadInputs: return ReadingsReply();
    case code::ReadModel: return IdentityReply();
    case code::ReadBarCode: return BarCodeReply();
  }
  return std::nullopt;
}

FrameData LoadState::ReadingsReply() {
  // Handle has already measured, so the elapsed time here is near zero. Measuring again still
  // applies the timer and battery cut-offs before the flags are built.
  const Readings r = Measure();
  const LoadSettings& s = settings_;
  const double now = clock_();
  unsigned operation = 0;
  if (s.runMode == RunMode::Transient && transient_.WaitingForTrigger(now)) operation |= loadlink::opbit::TriggerWait;
  if (s.pcControl) operation |= loadlink::opbit::Remote;
  if (s.inputOn) operation |= loadlink::opbit::InputOn;
  if (s.localKeys) operation |= loadlink::opbit::LocalKeys;
  if (s.remoteSense) operation |= loadlink::opbit::Sense;

  unsigned query = 0;
  if (r.reverseVoltage) query |= loadlink::querybit::ReverseVoltage;
  if (r.overVoltage) query |= loadlink::querybit::OverVoltage;
  if (r.overCurrent) query |= loadlink::querybit::OverCurrent;
  if (r.overPower) query |= loadlink::querybit::OverPower;
  if (r.overTemperature) query |= loadlink::querybit::OverTemperature;
  if (s.remoteSense) query |= loadlink::querybit::SenseConnected;
  // The regulating bit is RegulatingCc shifted by the mode index, so each mode has its own bit. It
  // is reported only with the input on and not in Short run mode.
  if (s.inputOn && r.regulating && s.runMode != RunMode::Short)
    query |= loadlink::querybit::RegulatingCc << static_cast<int>(s.mode);

  FrameData data{};
  // Layout: voltage as u32 at byte 0, current at 4 in ten-thousandths, power at 8, the operation
  // byte at 12 and the query flags as u16 at 13.
  PutU32(data, 0, ToWire(r.voltage, loadlink::kMilliFactor));
  PutU32(data, 4, ToWire(r.current, loadlink::kTenthMilliFactor));
  PutU32(data, 8, ToWire(r.power, loadlink::kMilliFactor));
  data[12] = static_cast<std::uint8_t>(operation);
  PutU16(data, 13, static_cast<std::uint16_t>(query));
  return data;
}

FrameData LoadState::IdentityReply() const {
  FrameData data{};
  // Up to five bytes of the reported code come first, then the BCD minor and major versions at 5
  // and 6, then up to ten serial bytes from 7. Shorter strings leave zero padding.
  std::copy_n(model_.reportedCode.begin(), std::min<std::size_t>(5, model_.reportedCode.size()), data.begin());
  data[5] = ToBcd(model_.versionMinor);
  data[6] = ToBcd(model_.versionMajor);
  std::copy_n(serial_.begin(), std::min<std::size_t>(10, serial_.size()), data.begin() + 7);
  return data;
}

FrameData LoadState::BarCodeReply() const {
  FrameData data{};
  // Byte 0 stays zero, and the bar code follows from byte 1.
  std::copy(barCode_.begin(), barCode_.end(), data.begin() + 1);
  return data;
}

}  // namespace loadsim
