// Builds reply frames as a load sends them, for tests of the decoding and of the link controls.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "link/protocol/frame_codec.h"

namespace testreplies {

// A reply with the given data bytes (data index, byte) and a correct checksum.
inline loadlink::Frame Reply(int code, std::initializer_list<std::pair<std::size_t, std::uint8_t>> data = {},
                             std::uint8_t address = 0) {
  loadlink::Frame f{};
  f[0] = loadlink::kStartByte;
  f[1] = address;
  f[2] = static_cast<std::uint8_t>(code);
  for (auto [i, b] : data) f[loadlink::kDataOffset + i] = b;
  f[25] = loadlink::Checksum(f);
  return f;
}

inline void PutU32(loadlink::Frame& f, std::size_t dataIndex, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) f[loadlink::kDataOffset + dataIndex + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline loadlink::Frame WithChecksum(loadlink::Frame f) {
  f[25] = loadlink::Checksum(f);
  return f;
}

// Reply 95: volts and watts in thousandths, amperes in ten-thousandths.
inline loadlink::Frame Readings(double volts, double amperes, double watts, std::uint8_t operation = 0,
                                std::uint16_t query = 0) {
  loadlink::Frame f = Reply(loadlink::code::ReadInputs);
  PutU32(f, 0, static_cast<std::uint32_t>(volts * 1000 + 0.5));
  PutU32(f, 4, static_cast<std::uint32_t>(amperes * 10000 + 0.5));
  PutU32(f, 8, static_cast<std::uint32_t>(watts * 1000 + 0.5));
  f[loadlink::kDataOffset + 12] = operation;
  f[loadlink::kDataOffset + 13] = static_cast<std::uint8_t>(query & 0xFF);
  f[loadlink::kDataOffset + 14] = static_cast<std::uint8_t>(query >> 8);
  return WithChecksum(f);
}

// A reply carrying one 32-bit value in data[0..3] (maxima, setpoints).
inline loadlink::Frame ValueReply(int code, std::uint32_t raw) {
  loadlink::Frame f = Reply(code);
  PutU32(f, 0, raw);
  return WithChecksum(f);
}

inline loadlink::Frame StatusReply(std::uint8_t status) { return Reply(loadlink::code::Status, {{0, status}}); }

inline std::vector<std::uint8_t> Bytes(const loadlink::Frame& f) { return {f.begin(), f.end()}; }

}  // namespace testreplies
