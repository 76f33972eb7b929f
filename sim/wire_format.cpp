/*
 * Encodes and decodes the load's side of a frame. It builds frames with their checksum, reads and
 * writes little-endian fields in the data block, scales physical values to integers and packs
 * two-digit BCD.
 */
#include "sim/wire_format.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace loadsim {

using loadlink::kDataOffset;
using loadlink::kFrameLength;

std::uint8_t FrameChecksum(std::span<const std::uint8_t, kFrameLength> frame) {
  // end() − 1 leaves the checksum byte itself out of the sum.
  const unsigned sum = std::accumulate(frame.begin(), frame.end() - 1, 0u);
  return static_cast<std::uint8_t>(sum & 0xFFu);
}

bool ChecksumMatches(std::span<const std::uint8_t, kFrameLength> frame) {
  return frame[kFrameLength - 1] == FrameChecksum(frame);
}

Frame BuildFrame(std::uint8_t address, std::uint8_t code, const FrameData& data) {
  Frame frame{};
  frame[0] = loadlink::kStartByte;
  frame[1] = address;
  frame[2] = code;
  std::copy(data.begin(), data.end(), frame.begin() + kDataOffset);
  frame[kFrameLength - 1] = FrameChecksum(frame);
  return frame;
}

FrameData DataOf(const Frame& frame) {
  FrameData data{};
  std::copy_n(frame.begin() + kDataOffset, data.size(), data.begin());
  return data;
}

std::uint32_t GetU32(const FrameData& data, std::size_t at) {
  // The byte at `at` is the lowest, so 01 02 00 00 reads 0x201 = 513.
  return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
         static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

std::uint16_t GetU16(const FrameData& data, std::size_t at) {
  // Both bytes are promoted to int before the shift, so the high byte is kept.
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

void PutU32(FrameData& data, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutU16(FrameData& data, std::size_t at, std::uint16_t value) {
  data[at] = static_cast<std::uint8_t>(value);
  data[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t ToWire(double value, double factor) {
  const double scaled = value * factor;
  // The negated test also sends NaN to 0, and large values saturate at the 32-bit maximum.
  // Example: 1.23456 × 1000 = 1234.56 rounds to 1235.
  if (!(scaled > 0)) return 0;
  if (scaled >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(std::floor(scaled + 0.5));
}

double FromWire(std::uint32_t raw, double factor) { return raw / factor; }

std::uint8_t ToBcd(int value) {
  const int v = std::clamp(value, 0, 99);
  // 47 becomes 0x47; 123 is first clamped to 99.
  return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10));
}

int FromBcd(std::uint8_t bcd) {
  const int high = bcd >> 4;
  const int low = bcd & 0x0F;
  // 0x4A yields 0, not 50.
  return (high > 9 || low > 9) ? 0 : high * 10 + low;
}

}  // namespace loadsim
