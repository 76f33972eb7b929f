// The front panel's picture of the load's state bits: the four switches that follow the load's bits and
// the thirteen lamps lit from the operation byte and the query word of a readings answer.
#pragma once

#include <array>
#include <cstdint>

namespace veldar {

enum class Lamp { Sense, Trigger, RV, OV, OC, OP, OT, SV, CC, CV, CW, CR, Unreg };
inline constexpr int kLampCount = 13;

// The lamp's caption, which also names its widget ("iLedRectangle" + caption).
const char* LampCaption(Lamp lamp);

struct LoadLamps {
  bool inputOn = false;    // input switch position
  bool localKeys = false;  // local-key switch position
  bool pcControl = false;  // PC/panel control switch position
  bool remoteSense = false;  // remote-sense switch position
  std::array<bool, kLampCount> lit{};
  bool isLit(Lamp lamp) const { return lit[static_cast<int>(lamp)]; }
};

// Unreg is lit when the input is on and none of the four regulation bits (query bits 6 to 9) is set.
LoadLamps DecodeLoadLamps(std::uint8_t operation, std::uint16_t query);

}  // namespace veldar
