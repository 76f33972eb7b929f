// How the single-port control decodes a received chunk and what an accepted reply changes in the
// port's exposed values. The shared reply rules apply, with these differences of this control:
// only chunks of exactly 26 bytes are decoded; the model reply keeps the load's address apart and
// its model characters in reply bytes 0..4; the version text is made of the two version numbers
// taken as character codes; a maximum reply replaces only its own maximum.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/protocol/reply_decoder.h"

namespace senvoro {

// What one port's replies leave behind.
struct SlotReply {
  loadlink::ReplyState state;
  std::uint8_t loadAddress = 0;  // frame byte 1 of the last model reply
};

// Decodes a chunk into the port's reply. The result is one of loadlink::decode_result; a chunk of
// any length but 26 bytes is Invalid.
int DecodeChunk(std::span<const std::uint8_t> chunk, SlotReply& reply);

// The values a port's getters return; all 0 or empty until replies change them.
struct PortValues {
  std::int16_t haveNewData = 0;
  double voltage = 0;
  double current = 0;
  double power = 0;
  std::uint8_t operation = 0;
  std::uint16_t query = 0;
  double maxVoltage = 0;
  double maxCurrent = 0;
  double maxPower = 0;
  double operationModeValue = 0;
  std::int16_t operationMode = 0;
  std::string model;
  std::string version;
  std::string serial;  // returned by GetLoadBarCode
};

// Updates the port's values for an accepted reply with command code `code`.
void ApplyReply(PortValues& values, int code, const SlotReply& reply);

}  // namespace senvoro
