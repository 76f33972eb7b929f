/*
 * Builds and parses the fixed 26-byte load frames, keeping no state between calls. Encode looks up
 * a command's RequestRule (data layout, scale factor, how a level is shared among parallel loads)
 * and checks every value against its field before it writes anything. It then lays the fields
 * little-endian into the data area and seals the frame with Checksum. On the reply side, FindReply
 * scans received bytes for a start byte that opens a checksummed frame answering the pending
 * request. The extractors then read little-endian fields, BCD version digits and bar-code bytes
 * out of that frame.
 */
#include "frame_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loadlink {
namespace {

// The shape of a request's data area; Encode checks the values and writes the fields according to
// it.
enum class Layout { None, Byte, Scaled, Word, Transient, ListStep, FileName };

// How a level is shared out when several loads in parallel act as one: a current or a power is
// split between them, a resistance is N times the whole on each load, a voltage is the same on all.
enum class Parallel { Same, Divided, Multiplied };

// The default rule has known false, which makes Encode and IsRequestCode reject the code; factor
// turns a user value into wire units.
struct RequestRule {
  Layout layout = Layout::None;
  double factor = 0;        // scale factor of the level field
  Parallel parallel = Parallel::Same;
  bool known = false;
};

RequestRule RuleFor(int command) {
  switch (command) {
    case code::ControlMode: case code::InputState: case code::SetMode: case code::ListOperationMode:
    case code::ListRepeatMode: case code::ListStepCount: case code::ListSaveMode: case code::ListSaveArea:
    case code::LoadOnState: case code::LocalKey: case code::RemoteSense: case code::TriggerMode:
    // The list-step read codes 65, 67, 69 and 71 carry a single byte, like the settings above.
    case code::RunMode: case 65: case 67: case 69: case 71:
      return {Layout::Byte, 0, Parallel::Same, true};
    case code::SetMaxVoltage: case code::SetCvVoltage: case code::BatteryMinVoltage:
      return {Layout::Scaled, kMilliFactor, Parallel::Same, true};
    case code::SetMaxPower: case code::SetCwPower:
      return {Layout::Scaled, kMilliFactor, Parallel::Divided, true};
    case code::SetCrResistance:
      return {Layout::Scaled, kMilliFactor, Parallel::Multiplied, true};
    case code::SetMaxCurrent: case code::SetCcCurrent:
      return {Layout::Scaled, kTenthMilliFactor, Parallel::Divided, true};
    case code::LoadOnValue:
      return {Layout::Word, 0, Parallel::Same, true};
    // Transient levels follow the same pattern as list steps 64 to 70: current (tenth-milli) and
    // power shared out, voltage sent as is, resistance multiplied.
    case 50: return {Layout::Transient, kTenthMilliFactor, Parallel::Divided, true};
    case 52: return {Layout::Transient, kMilliFactor, Parallel::Same, true};
    case 54: return {Layout::Transient, kMilliFactor, Parallel::Divided, true};
    case 56: return {Layout::Transient, kMilliFactor, Parallel::Multiplied, true};
    case 64: return {Layout::ListStep, kTenthMilliFactor, Parallel::Divided, true};
    case 66: return {Layout::ListStep, kMilliFactor, Parallel::Same, true};
    case 68: return {Layout::ListStep, kMilliFactor, Parallel::Divided, true};
    case 70: return {Layout::ListStep, kMilliFactor, Parallel::Multiplied, true};
    case code::ListFileName: return {Layout::FileName, 0, Parallel::Same, true};
    // Requests that carry only address and code, such as the read-backs; their data area stays
    // zero.
    case 35: case 37: case 39: case 41: case 43: case 45: case 47: case 49: case 59: case 61: case 63:
    case 75: case 79: case 81: case 83: case 89: case 90: case 94: case 95: case 106: case 107:
      return {Layout::None, 0, Parallel::Same, true};
    default:
      return {};
  }
}

// Truncation toward zero that stays defined for NaN and values beyond the 64-bit range.
std::int64_t TruncateWide(double x) {
  if (std::isnan(x)) return 0;
  // 9.2e18 stays below the int64 maximum of about 9.22e18, so the cast below never goes out of
  // range; larger magnitudes clamp to ±9.2e18.
  constexpr double limit = 9.2e18;
  if (x >= limit) return static_cast<std::int64_t>(limit);
  if (x <= -limit) return static_cast<std::int64_t>(-limit);
  return static_cast<std::int64_t>(x);
}

// Whether a field holds the value as it is, without wrapping. Values that round or truncate to 0
// from just below it still fit.
bool FitsScaled(double scaled) { return std::isfinite(scaled) && scaled >= -0.5 && scaled < 4294967295.5; }
// The lower bounds are exclusive at -1 because truncation turns for example -0.9 into 0, and
// 65535.9 truncates to 65535.
bool FitsWord(double scaled) { return std::isfinite(scaled) && scaled > -1.0 && scaled < 65536.0; }
bool FitsByte(double value) { return std::isfinite(value) && value > -1.0 && value < 256.0; }
// File-name characters arrive as signed character codes.
bool FitsCharacter(double value) { return std::isfinite(value) && value > -129.0 && value < 256.0; }

// A scaled value in wire units, rounded half up; nothing when the field cannot hold it.
std::optional<std::uint32_t> ScaledUnits(double scaled) {
  if (!FitsScaled(scaled)) return std::nullopt;
  return ScaleRoundHalfUp(scaled);
}

// Load `share` (0-based) of `ports` loads sharing the whole `scaled` level: the whole is rounded to
// wire units first and split into equal shares, the last load taking what they leave over, so that
// the shares always add up to the whole.
std::optional<std::uint32_t> ShareUnits(double scaled, int ports, int share) {
  // Only the per-load quotient is tested against the field, not the whole, because each load
  // receives about one share of it.
  if (!std::isfinite(scaled) || !FitsScaled(scaled / ports)) return std::nullopt;
  // Worked case: 10000.6 over 3 ports rounds to a whole of 10001, equal is 3333, so loads 0 and 1
  // get 3333 and load 2 gets 10001 − 6666 = 3335. A negative whole is clamped to 0 first.
  std::int64_t whole = std::max<std::int64_t>(TruncateWide(scaled), 0);
  if (scaled - static_cast<double>(whole) >= 0.5) ++whole;
  const std::int64_t equal = whole / ports;
  const std::int64_t mine = share == ports - 1 ? whole - equal * (ports - 1) : equal;
  // The last share can exceed the equal share by up to ports − 1 units, so it can pass the
  // quotient test and still not fit 32 bits.
  if (mine > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(mine);
}

void PutU32(Frame& f, std::size_t dataIndex, std::uint32_t v) {
  // Least significant byte first.
  for (int i = 0; i < 4; ++i) f[kDataOffset + dataIndex + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutU16(Frame& f, std::size_t dataIndex, std::uint16_t v) {
  f[kDataOffset + dataIndex] = static_cast<std::uint8_t>(v);
  f[kDataOffset + dataIndex + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::uint32_t ScaleRoundHalfUp(double scaled) {
  // 1234.5 becomes 1235, and 1234.49 becomes 1234.
  const std::int64_t whole = TruncateWide(scaled);
  auto n = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
  if (scaled - static_cast<double>(whole) >= 0.5) ++n;
  return n;
}

std::uint16_t Truncate16(double value) {
  // The int64 to uint64 to uint16 conversions are modular, so only the low 16 bits remain; -1
  // gives 0xFFFF.
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(TruncateWide(value)));
}

std::uint8_t TruncateByte(double value) {
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(TruncateWide(value)));
}

bool IsRequestCode(int command) { return RuleFor(command).known; }

std::optional<Frame> Encode(int command, std::uint8_t address, const RequestValues& values,
                            bool multiPortMode, int ports, int share) {
  const RequestRule rule = RuleFor(command);
  if (!rule.known) return std::nullopt;

  // Levels are shared only in multi-port mode with a positive port count; with 0 ports every level
  // is sent as given.
  const bool shared = multiPortMode && ports > 0;
  // A level in wire units for this frame's load, or nothing when it does not fit its field.
  auto levelOf = [&](double v) -> std::optional<std::uint32_t> {
    // For example, 1.5 A at factor 10000 gives 15000 units; a resistance of 2 Ω across 4 ports
    // gives 2000 × 4 = 8000 units per load.
    const double x = v * rule.factor;
    if (!shared || rule.parallel == Parallel::Same) return ScaledUnits(x);
    if (rule.parallel == Parallel::Multiplied) return ScaledUnits(x * ports);
    return ShareUnits(x, ports, share);
  };
  auto widthOf = [](double seconds) { return seconds * kTenthMilliFactor; };
  // Both candidate levels are computed up front; each layout below checks only the ones it writes.
  const std::optional<std::uint32_t> levelA = levelOf(values[0]);
  const std::optional<std::uint32_t> levelB = levelOf(values[2]);

  // Every field is checked before the frame exists, so an out-of-range value gives nothing rather
  // than a partly filled frame.
  bool fits = true;
  switch (rule.layout) {
    case Layout::None:
      break;
    case Layout::Byte:
      fits = FitsByte(values[0]);
      break;
    case Layout::Scaled:
      fits = levelA.has_value();
      break;
    case Layout::Word:
      fits = FitsWord(values[0]);
      break;
    case Layout::Transient:
      // Widths are seconds in tenth-milliseconds, so at most 6.5535 s fits a 16-bit word.
      fits = levelA && FitsWord(widthOf(values[1])) && levelB && FitsWord(widthOf(values[3])) && FitsByte(values[4]);
      break;
    case Layout::ListStep:
      fits = levelA && FitsWord(values[1]) && FitsWord(widthOf(values[2]));
      break;
    case Layout::FileName:
      // All ten values must fit, including those that are not written.
      fits = std::all_of(values.begin(), values.end(), FitsCharacter);
      break;
  }
  if (!fits) return std::nullopt;

  // Value-initialised, so unused data bytes and the checksum slot start at zero.
  Frame f{};
  f[0] = kStartByte;
  f[1] = address;
  f[2] = static_cast<std::uint8_t>(command);
  switch (rule.layout) {
    case Layout::None:
      break;
    case Layout::Byte:
      f[kDataOffset] = TruncateByte(values[0]);
      break;
    case Layout::Scaled:
      PutU32(f, 0, *levelA);
      break;
    case Layout::Word:
      PutU16(f, 0, Truncate16(values[0]));
      break;
    // Data layout: level A at 0..3, width A at 4..5, level B at 6..9, width B at 10..11, and the
    // byte of values[4] at 12.
    case Layout::Transient:
      PutU32(f, 0, *levelA);
      PutU16(f, 4, Truncate16(widthOf(values[1])));
      PutU32(f, 6, *levelB);
      PutU16(f, 10, Truncate16(widthOf(values[3])));
      f[kDataOffset + 12] = TruncateByte(values[4]);
      break;
    case Layout::ListStep:
      // Data layout: values[1] at 0..1, the level at 2..5, and the width at 6..7.
      PutU16(f, 0, Truncate16(values[1]));
      PutU32(f, 2, *levelA);
      PutU16(f, 6, Truncate16(widthOf(values[2])));
      break;
    case Layout::FileName:
      // Ten characters are given but only nine reach the wire: data[9] onwards stays zero.
      for (std::size_t i = 0; i < 9; ++i) f[kDataOffset + i] = TruncateByte(values[i]);
      break;
  }
  // Computed last, after every field is in place.
  f[kFrameLength - 1] = Checksum(f);
  return f;
}

std::uint8_t Checksum(std::span<const std::uint8_t> frame) {
  unsigned sum = 0;
  // A short span sums only the bytes present; byte 25 never enters the sum.
  const std::size_t n = frame.size() < kFrameLength - 1 ? frame.size() : kFrameLength - 1;
  for (std::size_t i = 0; i < n; ++i) sum += frame[i];
  return static_cast<std::uint8_t>(sum);
}

bool ChecksumOk(std::span<const std::uint8_t> frame) {
  return frame.size() >= kFrameLength && Checksum(frame) == frame[kFrameLength - 1];
}

bool Answers(FrameView reply, FrameView request) {
  // A request to address 3 accepts only a reply from 3, while a request to 0xFF accepts any
  // address. A status reply (code 18) also answers, so the load's error codes are matched.
  const bool fromAddress = request[1] == kAddressAll || ReplyAddress(reply) == request[1];
  return fromAddress && (ReplyCode(reply) == request[2] || ReplyCode(reply) == code::Status);
}

std::optional<std::size_t> FindReply(std::span<const std::uint8_t> bytes, const std::optional<Frame>& request) {
  // Each 0xAA is tried in turn; a candidate whose 26 bytes fail the checksum or answer another
  // request does not stop the scan.
  for (std::size_t at = 0; at + kFrameLength <= bytes.size(); ++at) {
    if (bytes[at] != kStartByte) continue;
    const auto candidate = bytes.subspan(at).first<kFrameLength>();
    if (ChecksumOk(candidate) && (!request || Answers(candidate, *request))) return at;
  }
  return std::nullopt;
}

std::uint32_t DataU32(FrameView f, std::size_t dataIndex) {
  std::uint32_t v = 0;
  // Data bytes 0x10 0x27 0x00 0x00 give 0x00002710, which is 10000.
  for (int i = 3; i >= 0; --i) v = (v << 8) | f[kDataOffset + dataIndex + i];
  return v;
}

std::uint16_t DataU16(FrameView f, std::size_t dataIndex) {
  return static_cast<std::uint16_t>(f[kDataOffset + dataIndex] | (f[kDataOffset + dataIndex + 1] << 8));
}

InputReadings ReadInputReadings(FrameView f) {
  InputReadings r;
  // Voltage and power arrive in milli units and current in tenth-milli units, so a current field
  // of 10000 reads as 1.0 A.
  r.voltage = DataU32(f, 0) * 0.001;
  r.current = DataU32(f, 4) * 0.0001;
  r.power = DataU32(f, 8) * 0.001;
  r.operationState = DataByte(f, 12);
  r.queryState = DataU16(f, 13);
  return r;
}

int DecodeBcd(std::uint8_t b) {
  const int hi = b >> 4, lo = b & 0x0F;
  // 0x12 gives 12, while 0x1A gives 0.
  if (hi > 9 || lo > 9) return 0;
  return hi * 10 + lo;
}

ModelInfo ReadModelInfo(FrameView f) {
  ModelInfo m;
  m.address = ReplyAddress(f);
  // The model is copied from data 0..4 and the serial from data 7..16 as raw characters into fixed
  // arrays, with no terminator added.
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
    // ASCII digits become their values, so '7' (0x37) gives 7; bytes below 0x30 are kept as they
    // are.
    out[i] = c >= 0x30 ? static_cast<std::uint8_t>(c - 0x30) : c;
  }
  return out;
}

std::string BarCodeText(std::span<const std::uint8_t> barCodeBytes) {
  std::string s;
  s.reserve(barCodeBytes.size());
  // Adds 0x30 back, so a stored 7 prints as '7'.
  for (std::uint8_t b : barCodeBytes) s.push_back(static_cast<char>(static_cast<std::uint8_t>(b + 0x30)));
  return s;
}

}  // namespace loadlink
