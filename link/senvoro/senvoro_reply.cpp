/*
 * Decodes one received chunk of the single-port control into the port's SlotReply, then turns an
 * accepted reply into changes of the port's exposed values. DecodeChunk handles the model reply
 * itself and hands every other frame to the shared DecodeReply. StoreModel keeps the model reply's
 * address apart and packs its model, version and serial into reply bytes at the offsets below.
 * ApplyReply later reads back what DecodeChunk left, so StoreModel and ApplyModel must agree on
 * that byte layout.
 */
#include "link/senvoro/senvoro_reply.h"

#include <algorithm>

namespace senvoro {
namespace {

namespace code = loadlink::code;

// Reply bytes of the model reply in this control's layout.
constexpr std::size_t kModelAt = 0;   // five model characters
constexpr std::size_t kMinorAt = 5;   // BCD-decoded minor version
constexpr std::size_t kMajorAt = 6;   // BCD-decoded major version
constexpr std::size_t kSerialAt = 7;  // ten serial-number characters

// The copies start at kModelAt and kSerialAt. ApplyModel reads back exactly 5 and 10 characters at
// those offsets, so both functions must be changed together.
void StoreModel(loadlink::FrameView f, SlotReply& reply) {
  const loadlink::ModelInfo info = loadlink::ReadModelInfo(f);
  auto& bytes = reply.state.bytes;
  reply.loadAddress = info.address;
  std::copy(info.model.begin(), info.model.end(), bytes.begin() + kModelAt);
  bytes[kMinorAt] = static_cast<std::uint8_t>(info.minorVersion);
  bytes[kMajorAt] = static_cast<std::uint8_t>(info.majorVersion);
  std::copy(info.serial.begin(), info.serial.end(), bytes.begin() + kSerialAt);
}

using loadlink::CharactersText;

void ApplyModel(PortValues& values, const SlotReply& reply) {
  const auto& bytes = reply.state.bytes;
  values.model = CharactersText(std::span(bytes).subspan(kModelAt, 5));
  // Minor first, then major, each number becoming the character with that code.
  const std::uint8_t version[] = {bytes[kMinorAt], '.', bytes[kMajorAt]};
  values.version = CharactersText(version);
  values.barCode = CharactersText(std::span(bytes).subspan(kSerialAt, 10));
}

}  // namespace

int DecodeChunk(std::span<const std::uint8_t> chunk, SlotReply& reply) {
  // The length is checked before any buffer is built. A chunk that holds a whole frame plus any
  // extra bytes is Invalid, not trimmed.
  if (chunk.size() != loadlink::kFrameLength) return loadlink::decode_result::Invalid;
  const loadlink::FrameBuffer buffer = loadlink::FrameBufferFromChunk(chunk);
  const loadlink::FrameView frame = loadlink::FrameOf(buffer);
  // The model reply is decoded here only when its checksum holds. A model frame with a bad
  // checksum falls through to DecodeReply, which then decides its result.
  if (loadlink::ChecksumOk(frame) && loadlink::ReplyCode(frame) == code::ReadModel) {
    StoreModel(frame, reply);
    return loadlink::decode_result::Accepted;
  }
  return loadlink::DecodeReply(buffer, reply.state);
}

void ApplyReply(PortValues& values, int replyCode, const SlotReply& reply) {
  const loadlink::ReplyState& state = reply.state;
  // Every applied reply sets haveNewData to its code. This includes codes that change nothing
  // else, which reach the default branch.
  values.haveNewData = static_cast<std::int16_t>(replyCode);
  switch (replyCode) {
    case code::ReadInputs: loadlink::TakeReadings(values, state); break;
    case code::ReadMaxVoltage: values.maxVoltage = state.value1; break;
    case code::ReadMaxCurrent: values.maxCurrent = state.value1; break;
    case code::ReadMaxPower: values.maxPower = state.value1; break;
    // The mode is the first reply byte as it stands, not a decoded value.
    case code::ReadMode: values.operationMode = state.bytes[0]; break;
    case code::ReadModel: ApplyModel(values, reply); break;
    case code::ReadBatteryMinVoltage: case code::ReadLoadOnValue: case code::ReadLoadOnState:
      loadlink::TakeProtectionReadBack(values, replyCode, state);
      break;
    default:
      // Any code not listed and not a setpoint read-back leaves the values unchanged apart from
      // haveNewData.
      if (loadlink::IsSetpointReadBack(replyCode)) values.operationModeValue = state.value1;
      break;
  }
}

}  // namespace senvoro
