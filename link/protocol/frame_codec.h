// The 26-byte load frame: request encoding, checksum and the reply field extractors.
// Pure functions only; nothing here touches a port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace loadlink {

inline constexpr std::size_t kFrameLength = 26;
inline constexpr std::size_t kDataOffset = 3;      // data[0] is frame byte 3
inline constexpr std::size_t kDataLength = 22;
inline constexpr std::uint8_t kStartByte = 0xAA;
inline constexpr std::uint8_t kAddressAll = 0xFF;  // sent in place of an address when each port has one load

using Frame = std::array<std::uint8_t, kFrameLength>;
using FrameView = std::span<const std::uint8_t, kFrameLength>;
using RequestValues = std::array<double, 10>;     // value1 .. value10

// Command codes of requests and replies.
namespace code {
inline constexpr int Status = 18;
inline constexpr int ControlMode = 32;
inline constexpr int InputState = 33;
inline constexpr int SetMaxVoltage = 34;
inline constexpr int ReadMaxVoltage = 35;
inline constexpr int SetMaxCurrent = 36;
inline constexpr int ReadMaxCurrent = 37;
inline constexpr int SetMaxPower = 38;
inline constexpr int ReadMaxPower = 39;
inline constexpr int SetMode = 40;
inline constexpr int ReadMode = 41;
inline constexpr int SetCcCurrent = 42;
inline constexpr int ReadCcCurrent = 43;
inline constexpr int SetCvVoltage = 44;
inline constexpr int ReadCvVoltage = 45;
inline constexpr int SetCwPower = 46;
inline constexpr int ReadCwPower = 47;
inline constexpr int SetCrResistance = 48;
inline constexpr int ReadCrResistance = 49;
inline constexpr int TransientCc = 50;  // 52, 54, 56 for CV, CW, CR
inline constexpr int ListOperationMode = 58;
inline constexpr int ReadListOperationMode = 59;
inline constexpr int ListRepeatMode = 60;
inline constexpr int ReadListRepeatMode = 61;
inline constexpr int ListStepCount = 62;
inline constexpr int ReadListStepCount = 63;
inline constexpr int ListStepCc = 64;      // 66, 68, 70 for CV, CW, CR
inline constexpr int ReadListStepCc = 65;  // 67, 69, 71 for CV, CW, CR
inline constexpr int ListFileName = 72;
inline constexpr int ListSaveMode = 74;
inline constexpr int ReadRunModePair = 75;
inline constexpr int ListSaveArea = 76;
inline constexpr int BatteryMinVoltage = 78;
inline constexpr int ReadBatteryMinVoltage = 79;
inline constexpr int LoadOnValue = 80;
inline constexpr int ReadLoadOnValue = 81;
inline constexpr int LoadOnState = 82;
inline constexpr int ReadLoadOnState = 83;
inline constexpr int LocalKey = 85;
inline constexpr int RemoteSense = 86;
inline constexpr int TriggerMode = 88;
inline constexpr int ReadTriggerMode = 89;
inline constexpr int Trigger = 90;
inline constexpr int RunMode = 93;
inline constexpr int ReadRunMode = 94;
inline constexpr int ReadInputs = 95;
inline constexpr int StateByte = 97;
inline constexpr int RawBytes = 104;
inline constexpr int ReadModel = 106;
inline constexpr int ReadBarCode = 107;
}  // namespace code

// Status codes carried by reply 18.
namespace status {
inline constexpr std::uint8_t Ok = 0x80;
inline constexpr std::uint8_t BadChecksum = 0x90;
inline constexpr std::uint8_t BadParameter = 0xA0;
inline constexpr std::uint8_t UnknownCommand = 0xB0;
inline constexpr std::uint8_t NotAllowed = 0xC0;
}  // namespace status

// Bits of the operation state byte of reply 95.
namespace opbit {
inline constexpr unsigned TriggerWait = 1u << 1;
inline constexpr unsigned Remote = 1u << 2;
inline constexpr unsigned InputOn = 1u << 3;
inline constexpr unsigned LocalKeys = 1u << 4;
inline constexpr unsigned Sense = 1u << 5;
}  // namespace opbit

// Bits of the query state word of reply 95.
namespace querybit {
inline constexpr unsigned ReverseVoltage = 1u << 0;
inline constexpr unsigned OverVoltage = 1u << 1;
inline constexpr unsigned OverCurrent = 1u << 2;
inline constexpr unsigned OverPower = 1u << 3;
inline constexpr unsigned OverTemperature = 1u << 4;
inline constexpr unsigned SenseConnected = 1u << 5;
inline constexpr unsigned RegulatingCc = 1u << 6;
inline constexpr unsigned RegulatingCv = 1u << 7;
inline constexpr unsigned RegulatingCw = 1u << 8;
inline constexpr unsigned RegulatingCr = 1u << 9;
inline constexpr unsigned RegulatingAny = RegulatingCc | RegulatingCv | RegulatingCw | RegulatingCr;
}  // namespace querybit

// Scale factors on the wire.
inline constexpr double kMilliFactor = 1000.0;        // volts, watts, ohms
inline constexpr double kTenthMilliFactor = 10000.0;  // amperes, seconds

// value × factor rounded half up; negative values keep the low 32 bits of their truncation.
std::uint32_t ScaleRoundHalfUp(double scaled);
// value truncated toward zero, low 16 bits.
std::uint16_t Truncate16(double value);
// value truncated toward zero, low 8 bits.
std::uint8_t TruncateByte(double value);

bool IsRequestCode(int command);

// Builds a request frame, or nothing when `command` is not a request code or a value does not fit
// its field as it is (negative, not finite, or beyond the field's range: nothing is wrapped).
// In multi-port mode the `ports` loads in parallel act as one: current and power levels and maxima
// are shared out between them, resistance levels multiplied by `ports`, voltages and times sent as
// they are; 0 ports shares nothing. The frame is for load `share` (0 for the first): a shared
// level is rounded to wire units as a whole and split into equal shares, the last load taking the
// remainder, so that the shares of all loads add up to the whole.
std::optional<Frame> Encode(int command, std::uint8_t address, const RequestValues& values,
                            bool multiPortMode, int ports, int share = 0);

// Low byte of the sum of bytes 0..24.
std::uint8_t Checksum(std::span<const std::uint8_t> frame);
// False for fewer than 26 bytes; otherwise whether byte 25 holds the checksum.
bool ChecksumOk(std::span<const std::uint8_t> frame);

// Whether `reply` can be the answer to `request`: it comes from the request's address (from any
// address when the request went to 0xFF) and carries the request's code or the status code.
bool Answers(FrameView reply, FrameView request);
// Where the first reply in `bytes` begins: the first start byte 0xAA that opens 26 bytes with a
// valid checksum answering `request` (any such frame without a request); a candidate that fails
// gives way to the next 0xAA. Nothing when no whole reply is there.
std::optional<std::size_t> FindReply(std::span<const std::uint8_t> bytes, const std::optional<Frame>& request);

// Reply field extractors.
inline std::uint8_t ReplyAddress(FrameView f) { return f[1]; }
inline std::uint8_t ReplyCode(FrameView f) { return f[2]; }
inline std::uint8_t DataByte(FrameView f, std::size_t i) { return f[kDataOffset + i]; }
std::uint32_t DataU32(FrameView f, std::size_t dataIndex);
std::uint16_t DataU16(FrameView f, std::size_t dataIndex);
inline double MilliValue(FrameView f) { return DataU32(f, 0) * 0.001; }       // 35, 39, 45, 47, 49, 79
inline double TenthMilliValue(FrameView f) { return DataU32(f, 0) * 0.0001; } // 37, 43

struct InputReadings {
  double voltage = 0;
  double current = 0;
  double power = 0;
  std::uint8_t operationState = 0;
  std::uint16_t queryState = 0;
};
InputReadings ReadInputReadings(FrameView f);  // reply 95

// Two BCD digits; 0 when either nibble is above 9.
int DecodeBcd(std::uint8_t b);

struct ModelInfo {
  std::uint8_t address = 0;
  std::array<char, 5> model{};
  int minorVersion = 0;
  int majorVersion = 0;
  std::array<char, 10> serial{};
};
ModelInfo ReadModelInfo(FrameView f);  // reply 106
std::string VersionText(int major, int minor);  // "major.minor"

inline constexpr std::size_t kBarCodeLength = 19;
// Reply 107: data[1..19], each byte c >= 0x30 becomes c - 0x30 (shown later as the value + 0x30).
std::array<std::uint8_t, kBarCodeLength> ReadBarCodeBytes(FrameView f);
std::string BarCodeText(std::span<const std::uint8_t> barCodeBytes);

}  // namespace loadlink
