// The load's side of the 26-byte frame: checksum, little-endian fields, wire scalings, BCD and
// frame building. Written independently of the PC's codec so the two sides check each other;
// only the shared constants (codes, status values, bit masks) come from the PC's header.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/protocol/frame_codec.h"

namespace loadsim {

using loadlink::Frame;
using FrameData = std::array<std::uint8_t, loadlink::kDataLength>;

// Low byte of the sum of frame bytes 0..24.
std::uint8_t FrameChecksum(std::span<const std::uint8_t, loadlink::kFrameLength> frame);
bool ChecksumMatches(std::span<const std::uint8_t, loadlink::kFrameLength> frame);

// 0xAA, address, code, data, checksum.
Frame BuildFrame(std::uint8_t address, std::uint8_t code, const FrameData& data);
FrameData DataOf(const Frame& frame);

std::uint32_t GetU32(const FrameData& data, std::size_t at);
std::uint16_t GetU16(const FrameData& data, std::size_t at);
void PutU32(FrameData& data, std::size_t at, std::uint32_t value);
void PutU16(FrameData& data, std::size_t at, std::uint16_t value);

// Physical value × factor, rounded half up; values below zero go out as 0 (a load never reports
// a negative magnitude: reverse polarity has its own state bit).
std::uint32_t ToWire(double value, double factor);
double FromWire(std::uint32_t raw, double factor);

// Two decimal digits 0..99 as BCD; values outside are clamped.
std::uint8_t ToBcd(int value);
// Decimal value of a BCD byte, 0 when either nibble is above 9.
int FromBcd(std::uint8_t bcd);

}  // namespace loadsim
