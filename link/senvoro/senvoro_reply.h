// How the single-port control decodes a received chunk and what an accepted reply changes in the
// port's exposed values. The shared reply rules apply, with these differences of this control:
// only chunks of exactly 26 bytes are decoded; the model reply keeps the load's address apart and
// its model characters in reply bytes 0..4; the version text is made of the two version numbers
// taken as character codes; a maximum reply replaces only its own maximum.
#pragma once

#include <cstdint>
#include <span>

#include "link/protocol/reply_decoder.h"
#include "link/protocol/load_values.h"

namespace senvoro {

// What one port's replies leave behind.
struct SlotReply {
  loadlink::ReplyState state;
  std::uint8_t loadAddress = 0;  // frame byte 1 of the last model reply
};

// Decodes a chunk into the port's reply. The result is one of loadlink::decode_result; a chunk of
// any length but 26 bytes is Invalid.
int DecodeChunk(std::span<const std::uint8_t> chunk, SlotReply& reply);

// A port's exposed values are a link control's set of values, kept once per port; the control-wide
// ones (notified port, load address) live in the control itself, and `barCode` holds the serial
// number of the model reply.
using PortValues = loadlink::LoadValues;

// Updates the port's values for an accepted reply with command code `code`.
void ApplyReply(PortValues& values, int code, const SlotReply& reply);

}  // namespace senvoro
