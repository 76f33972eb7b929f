#include "frame_codec.h"

#include <cmath>
#include <limits>

namespace loadlink {
namespace {

enum class Layout { None, Byte, Scaled, Word, Transient, ListStep, FileName };

struct RequestRule {
  Layout layout = Layout::None;
  double factor = 0;        // scale factor of the level field
  bool dividedByPorts = false;
  bool known = false;
};

RequestRule RuleFor(int command) {
  switch (command) {
    case code::ControlMode: case code::InputState: case code::SetMode: case code::ListOperationMode:
    case code::ListRepeatMode: case code::ListStepCount: case code::ListSaveMode: case code::ListSaveArea:
    case code::LoadOnState: case code::LocalKey: case code::RemoteSense: case code::TriggerMode:
    case code::RunMode: case 65: case 67: case 69: case 71:
      return {Layout::Byte, 0, false, true};
    case code::SetMaxVoltage: case code::SetMaxPower: case code::SetCvVoltage: case code::SetCwPower:
    case code::SetCrResistance: case code::BatteryMinVoltage:
      return {Layout::Scaled, kMilliFactor, false, true};
    case code::SetMaxCurrent:
      return {Layout::Scaled, kTenthMilliFactor, false, true};
    case code::SetCcCurrent:
      return {Layout::Scaled, kTenthMilliFactor, true, true};
    case code::LoadOnValue:
      return {Layout::Word, 0, false, true};
    case 50: return {Layout::Transient, kTenthMilliFactor, true, true};
    case 52: case 54: case 56: return {Layout::Transient, kMilliFactor, false, true};
    case 64: return {Layout::ListStep, kTenthMilliFactor, true, true};
    case 66: case 68: case 70: return {Layout::ListStep, kMilliFactor, false, true};
    case code::ListFileName: return {Layout::FileName, 0, false, true};
    case 35: case 37: case 39: case 41: case 43: case 45: case 47: case 49: case 59: case 61: case 63:
    case 75: case 79: case 81: case 83: case 89: case 90: case 94: case 95: case 106: case 107:
      return {Layout::None, 0, false, true};
    default:
      return {};
  }
}

// Truncation toward zero that stays defined for NaN and values beyond the 64-bit range.
std::int64_t TruncateWide(double x) {
  if (std::isnan(x)) return 0;
  constexpr double limit = 9.2e18;
  if (x >= limit) return static_cast<std::int64_t>(limit);
  if (x <= -limit) return static_cast<std::int64_t>(-limit);
  return static_cast<std::int64_t>(x);
}

void PutU32(Frame& f, std::size_t dataIndex, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[kDataOffset + dataIndex + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutU16(Frame& f, std::size_t dataIndex, std::uint16_t v) {
  f[kDataOffset + dataIndex] = static_cast<std::uint8_t>(v);
  f[kDataOffset + dataIndex + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::uint32_t ScaleRoundHalfUp(double scaled) {
  const std::int64_t whole = TruncateWide(scaled);
  auto n = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
  if (scaled - static_cast<double>(whole) >= 0.5) ++n;
  return n;
}

std::uint16_t Truncate16(double value) {
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(TruncateWide(value)));
}

std::uint8_t TruncateByte(double value) {
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(TruncateWide(value)));
}

bool IsRequestCode(int command) { return RuleFor(command).known; }

std::optional<Frame> Encode(int command, std::uint8_t address, const RequestValues& values,
                            bool multiPortMode, int ports) {
  const RequestRule rule = RuleFor(command);
  if (!rule.known) return std::nullopt;

  Frame f{};
  f[0] = kStartByte;
  f[1] = address;
  f[2] = static_cast<std::uint8_t>(command);

  const bool divide = rule.dividedByPorts && multiPortMode && ports > 0;
  auto level = [&](double v) {
    double x = v * rule.factor;
    if (divide) x /= ports;
    return ScaleRoundHalfUp(x);
  };

  switch (rule.layout) {
    case Layout::None:
      break;
    case Layout::Byte:
      f[kDataOffset] = TruncateByte(values[0]);
      break;
    case Layout::Scaled:
      PutU32(f, 0, level(values[0]));
      break;
    case Layout::Word:
      PutU16(f, 0, Truncate16(values[0]));
      break;
    case Layout::Transient:
      PutU32(f, 0, level(values[0]));
      PutU16(f, 4, Truncate16(values[1] * kTenthMilliFactor));
      PutU32(f, 6, level(values[2]));
      PutU16(f, 10, Truncate16(values[3] * kTenthMilliFactor));
      f[kDataOffset + 12] = TruncateByte(values[4]);
      break;
    case Layout::ListStep:
      PutU16(f, 0, Truncate16(values[1]));
      PutU32(f, 2, level(values[0]));
      PutU16(f, 6, Truncate16(values[2] * kTenthMilliFactor));
      break;
    case Layout::FileName:
      // Ten characters are given but only nine reach the wire: data[9] onwards stays zero.
      for (std::size_t i = 0; i < 9; ++i) f[kDataOffset + i] = TruncateByte(values[i]);
      break;
  }
  f[kFrameLength - 1] = Checksum(f);
  return f;
}

std::uint8_t Checksum(std::span<const std::uint8_t> frame) {
  unsigned sum = 0;
  const std::size_t n = frame.size() < kFrameLength - 1 ? frame.size() : kFrameLength - 1;
  for (std::size_t i = 0; i < n; ++i) sum += frame[i];
  return static_cast<std::uint8_t>(sum);
}

bool ChecksumOk(std::span<const std::uint8_t> frame) {
  return frame.size() >= kFrameLength && Checksum(frame) == frame[kFrameLength - 1];
}

std::uint32_t DataU32(FrameView f, std::size_t dataIndex) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | f[kDataOffset + dataIndex + i];
  return v;
}

std::uint16_t DataU16(FrameView f, std::size_t dataIndex) {
  return static_cast<std::uint16_t>(f[kDataOffset + dataIndex] | (f[kDataOffset + dataIndex + 1] << 8));
}

InputReadings ReadInputReadings(FrameView f) {
  InputReadings r;
  r.voltage = DataU32(f, 0) * 0.001;
  r.current = DataU32(f, 4) * 0.0001;
  r.power = DataU32(f, 8) * 0.001;
  r.operationState = DataByte(f, 12);
  r.queryState = DataU16(f, 13);
  return r;
}

int DecodeBcd(std::uint8_t b) {
  const int hi = b >> 4, lo = b & 0x0F;
  if (hi > 9 || lo > 9) return 0;
  return hi * 10 + lo;
}

ModelInfo ReadModelInfo(FrameView f) {
  ModelInfo m;
  m.address = ReplyAddress(f);
  for (std::size_t i = 0; i < m.model.size(); ++i) m.model[i] = static_cast<char>(DataByte(f, i));
  m.minorVersion = DecodeBcd(DataByte(f, 5));
  m.majorVersion = DecodeBcd(DataByte(f, 6));
  for (std::size_t i = 0; i < m.serial.size(); ++i) m.serial[i] = static_cast<char>(DataByte(f, 7 + i));
  return m;
}

std::string VersionText(int major, int minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

std::array<std::uint8_t, kBarCodeLength> ReadBarCodeBytes(FrameView f) {
  std::array<std::uint8_t, kBarCodeLength> out{};
  for (std::size_t i = 0; i < kBarCodeLength; ++i) {
    const std::uint8_t c = DataByte(f, 1 + i);
    out[i] = c >= 0x30 ? static_cast<std::uint8_t>(c - 0x30) : c;
  }
  return out;
}

std::string BarCodeText(std::span<const std::uint8_t> barCodeBytes) {
  std::string s;
  s.reserve(barCodeBytes.size());
  for (std::uint8_t b : barCodeBytes) s.push_back(static_cast<char>(static_cast<std::uint8_t>(b + 0x30)));
  return s;
}

}  // namespace loadlink
