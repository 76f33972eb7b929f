/*
 * Turns the operation byte and query word of a readings answer into the panel's switch positions
 * and lamp states, and gives each lamp its caption. DecodeLoadLamps reads fixed bits of the
 * operation byte for the four switches and the Sense and Trigger lamps. It maps query bits 0 to 9
 * onto RV through CR by table order, then derives Unreg from the input switch and the regulation
 * bits.
 */
#include "app/core/load_lamps.h"

#include <iterator>

namespace veldar {

namespace {

// Operation byte bits.
constexpr unsigned kTriggerBit = 1, kPcControlBit = 2, kInputBit = 3, kLocalKeysBit = 4, kSenseBit = 5;
// Query word bits 0 to 9 light RV .. CR in this order.
constexpr Lamp kQueryLamps[] = {Lamp::RV, Lamp::OV, Lamp::OC, Lamp::OP, Lamp::OT,
                                Lamp::SV, Lamp::CC, Lamp::CV, Lamp::CW, Lamp::CR};
// Mask of query bits 6 to 9, which kQueryLamps assigns to the CC, CV, CW and CR lamps.
constexpr unsigned kRegulationBits = 0x3C0;

bool bit(unsigned word, unsigned index) { return (word >> index) & 1u; }

}  // namespace

const char* LampCaption(Lamp lamp) {
  // Indexed by the enum's value, so this order must match the Lamp enum.
  static const char* const captions[kLampCount] = {"Sense", "Trigger", "RV", "OV", "OC", "OP", "OT",
                                                   "SV",    "CC",      "CV", "CW", "CR", "Unreg"};
  return captions[static_cast<int>(lamp)];
}

LoadLamps DecodeLoadLamps(std::uint8_t operation, std::uint16_t query) {
  LoadLamps lamps;
  lamps.inputOn = bit(operation, kInputBit);
  lamps.localKeys = bit(operation, kLocalKeysBit);
  lamps.pcControl = bit(operation, kPcControlBit);
  lamps.remoteSense = bit(operation, kSenseBit);
  lamps.lit[static_cast<int>(Lamp::Sense)] = lamps.remoteSense;
  lamps.lit[static_cast<int>(Lamp::Trigger)] = bit(operation, kTriggerBit);
  for (unsigned index = 0; index < std::size(kQueryLamps); ++index)
    lamps.lit[static_cast<int>(kQueryLamps[index])] = bit(query, index);
  // Example: with the input on, query 0x0041 (RV and CC) leaves Unreg dark, while 0x0001 (RV
  // alone) lights it.
  lamps.lit[static_cast<int>(Lamp::Unreg)] = lamps.inputOn && (query & kRegulationBits) == 0;
  return lamps;
}

}  // namespace veldar
