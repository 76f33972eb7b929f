/*
 * Turns a received chunk into a fixed 30-byte buffer, checks its checksum and, by reply code,
 * stores the reply's readings in a port's ReplyState, returning a decode_result code. Readings go
 * to value1..value3 and raw bytes to the state's byte array, whose layout depends on the reply.
 * The getters below (QueryWord, ModelText, VersionText, SerialText, BarCodeText) read back the
 * layouts that DecodeReply and StoreModel write. A reply overwrites only the fields it uses, so
 * the other bytes keep what an earlier reply left.
 */
#include "link/protocol/reply_decoder.h"

#include <algorithm>

namespace loadlink {
namespace {

// Maps the status byte of a status reply to a result: Ok becomes Accepted, the four known error
// statuses become the negative Status results, and any other status is Ignored.
int StatusResult(std::uint8_t status) {
  switch (status) {
    case status::Ok: return decode_result::Accepted;
    case status::BadChecksum: return decode_result::Status90;
    case status::BadParameter: return decode_result::StatusA0;
    case status::UnknownCommand: return decode_result::StatusB0;
    case status::NotAllowed: return decode_result::StatusC0;
    default: return decode_result::Ignored;
  }
}

// Lays out the model reply in the byte array: the address at 0, the model characters from 1, minor
// and major version at 6 and 7, and the serial characters from 8. ModelText, VersionText and
// SerialText read these same positions.
void StoreModel(FrameView f, ReplyState& state) {
  const ModelInfo info = ReadModelInfo(f);
  state.bytes[0] = info.address;
  std::copy(info.model.begin(), info.model.end(), state.bytes.begin() + 1);
  state.bytes[6] = static_cast<std::uint8_t>(info.minorVersion);
  state.bytes[7] = static_cast<std::uint8_t>(info.majorVersion);
  std::copy(info.serial.begin(), info.serial.end(), state.bytes.begin() + 8);
}

std::string TextOfBytes(const ReplyState& state, std::size_t first, std::size_t count) {
  return CharactersText(std::span<const std::uint8_t>(state.bytes).subspan(first, count));
}

}  // namespace

// An empty span, or one starting with NUL, gives an empty text; without a NUL every character is
// taken.
std::string CharactersText(std::span<const std::uint8_t> characters) {
  const auto end = std::find(characters.begin(), characters.end(), std::uint8_t{0});
  return std::string(characters.begin(), end);
}

// Example: a 12-byte chunk fills bytes 0..11 and leaves 12..29 zero, while a 40-byte chunk keeps
// only its first 30 bytes.
FrameBuffer FrameBufferFromChunk(std::span<const std::uint8_t> chunk) {
  FrameBuffer buffer{};
  std::copy_n(chunk.begin(), std::min(chunk.size(), buffer.size()), buffer.begin());
  return buffer;
}

int DecodeReply(const FrameBuffer& buffer, ReplyState& state) {
  const FrameView f = FrameOf(buffer);
  // The checksum is tested before anything is stored, so a corrupt frame leaves the state as it
  // was.
  if (!ChecksumOk(f)) return decode_result::Invalid;
  switch (ReplyCode(f)) {
    case code::Status:
      // The raw status byte is kept in byte 0 even for an error status, so a reader of byte 0 sees
      // it whatever the result.
      state.bytes[0] = DataByte(f, 0);
      return StatusResult(DataByte(f, 0));
    case code::ReadMaxVoltage: case code::ReadMaxPower: case code::ReadCvVoltage: case code::ReadCwPower:
    case code::ReadCrResistance: case code::ReadBatteryMinVoltage:
      state.value1 = MilliValue(f);
      return decode_result::Accepted;
    case code::ReadMaxCurrent: case code::ReadCcCurrent:
      // The current reads use the tenth-milli scale; the other scaled reads above use MilliValue.
      state.value1 = TenthMilliValue(f);
      return decode_result::Accepted;
    // One byte read back: the mode, the list's operation mode, repeat mode and step count, the
    // run modes, the load-on timer's state, the trigger mode. The byte getters return it.
    case code::ReadMode: case code::ReadListOperationMode: case code::ReadRunMode: case code::StateByte:
    case code::ReadListRepeatMode: case code::ReadListStepCount: case code::ReadRunModePair:
    case code::ReadLoadOnState: case code::ReadTriggerMode:
      state.bytes[0] = DataByte(f, 0);
      return decode_result::Accepted;
    case code::ReadInputs: {
      const InputReadings r = ReadInputReadings(f);
      state.value1 = r.voltage;
      state.value2 = r.current;
      state.value3 = r.power;
      state.bytes[0] = r.operationState;
      // The 16-bit query word is split low byte first into bytes 1 and 2, and QueryWord joins them
      // back.
      state.bytes[1] = static_cast<std::uint8_t>(r.queryState & 0xFF);
      state.bytes[2] = static_cast<std::uint8_t>(r.queryState >> 8);
      return decode_result::Accepted;
    }
    case code::RawBytes:
      // Copies 20 data bytes from the frame's data offset, the 20 bytes of the array the state
      // uses.
      std::copy_n(f.begin() + kDataOffset, 20, state.bytes.begin());
      return decode_result::Accepted;
    case code::ReadModel:
      StoreModel(f, state);
      return decode_result::Accepted;
    case code::ReadBarCode: {
      const auto barCode = ReadBarCodeBytes(f);
      std::copy(barCode.begin(), barCode.end(), state.bytes.begin());
      return decode_result::Accepted;
    }
    case code::ReadLoadOnValue:  // seconds, as command 80 sets them
      state.value1 = DataU16(f, 0);
      return decode_result::Accepted;
    // These codes are taken as Accepted with nothing stored.
    case 51: case 53: case 55: case 57: case 65: case 67: case 69: case 71: case 73: case 110: case 111:
      return decode_result::Accepted;
    case 77: case 87: case 92:  // replies to requests this system never sends
      return decode_result::Ignored;
    // Any code not listed is reported as UnknownCode, and the state is left untouched.
    default:
      return decode_result::UnknownCode;
  }
}

std::uint16_t QueryWord(const ReplyState& state) {
  // Example: bytes[1] 0x34 and bytes[2] 0x12 give 0x1234.
  return static_cast<std::uint16_t>(state.bytes[1] | (state.bytes[2] << 8));
}

std::string ModelText(const ReplyState& state) { return TextOfBytes(state, 1, 5); }

// Passes major (byte 7) before minor (byte 6) to the overload that forms the text.
std::string VersionText(const ReplyState& state) { return VersionText(state.bytes[7], state.bytes[6]); }

std::string SerialText(const ReplyState& state) { return TextOfBytes(state, 8, 10); }

std::string BarCodeText(const ReplyState& state) {
  // The bar code sits in the array from byte 0, where the ReadBarCode case copies it.
  return BarCodeText(std::span<const std::uint8_t>(state.bytes.data(), kBarCodeLength));
}

std::string TrimmedText(const std::string& text) {
  // Any character with code 32 or below counts as blank, so tabs, CR, LF and NUL are trimmed as
  // well as spaces.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // The left search stops at `last`, so an all-blank text gives an empty result instead of
  // crossing over. Example: " AB\r\n" gives "AB".
  const auto first = std::find_if_not(text.begin(), last, blank);
  return std::string(first, last);
}

}  // namespace loadlink
