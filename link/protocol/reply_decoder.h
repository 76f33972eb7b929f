// Decoding of reply frames into the per-port reply state, and the texts and readings kept in it.
// Pure functions: both link controls decode with these rules and keep the state where they like.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "link/protocol/frame_codec.h"

namespace loadlink {

// A received chunk is decoded from a 30-byte buffer: its first 30 bytes, zeros after a short chunk.
inline constexpr std::size_t kFrameBufferLength = 30;
using FrameBuffer = std::array<std::uint8_t, kFrameBufferLength>;
FrameBuffer FrameBufferFromChunk(std::span<const std::uint8_t> chunk);

// What one port's replies leave behind; cleared when the port's slot is reset.
struct ReplyState {
  std::array<std::uint8_t, 30> bytes{};  // the first 20 are used
  double value1 = 0;
  double value2 = 0;
  double value3 = 0;
};

// Results of DecodeReply.
namespace decode_result {
inline constexpr int Accepted = 1;
inline constexpr int Ignored = 0;
inline constexpr int Invalid = -1;  // wrong checksum: nothing stored, the reply code not taken
inline constexpr int Status90 = -2;
inline constexpr int StatusA0 = -3;
inline constexpr int StatusB0 = -4;
inline constexpr int StatusC0 = -5;
inline constexpr int UnknownCode = -10;
}  // namespace decode_result

// Decodes the frame at the start of `buffer` into `state`. Unless the result is Invalid, the frame's
// code (ReplyCode) is the reply code the caller records.
int DecodeReply(const FrameBuffer& buffer, ReplyState& state);
inline FrameView FrameOf(const FrameBuffer& buffer) { return FrameView(buffer.data(), kFrameLength); }

// Readings of reply 95 as kept: value1..3, operation state in byte 0, query word in bytes 1..2.
std::uint16_t QueryWord(const ReplyState& state);

// Characters taken one by one into a text, which ends at the first NUL among them.
std::string CharactersText(std::span<const std::uint8_t> characters);

// Texts of reply 106 and 107 as kept in the state. A text ends at its first NUL character.
std::string ModelText(const ReplyState& state);     // bytes 1..5
std::string VersionText(const ReplyState& state);   // "major.minor" from bytes 7 and 6
std::string SerialText(const ReplyState& state);    // bytes 8..17
std::string BarCodeText(const ReplyState& state);   // bytes 0..18, each shown as byte + 0x30

// Leading and trailing characters up to blank removed, right end first.
std::string TrimmedText(const std::string& text);

}  // namespace loadlink
