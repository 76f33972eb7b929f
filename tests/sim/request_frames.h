// Request frames for the simulator's tests, built with the simulator's own frame layer (the PC's
// encoder is deliberately not used, so that each side checks the other).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sim/wire_format.h"

namespace simtest {

inline loadsim::Frame Request(int code, std::initializer_list<std::uint8_t> data = {}, std::uint8_t address = 0) {
  loadsim::FrameData bytes{};
  std::size_t i = 0;
  for (const std::uint8_t b : data) bytes[i++] = b;
  return loadsim::BuildFrame(address, static_cast<std::uint8_t>(code), bytes);
}

// A setting whose data field starts with a scaled 32-bit value.
inline loadsim::Frame ScaledRequest(int code, double value, double factor, std::uint8_t address = 0) {
  loadsim::FrameData bytes{};
  loadsim::PutU32(bytes, 0, loadsim::ToWire(value, factor));
  return loadsim::BuildFrame(address, static_cast<std::uint8_t>(code), bytes);
}

}  // namespace simtest
