// The decoded state a link control exposes through its getters, and how the replies of one load
// set it. A multi-load control combines the replies of its loads into one such set; the single-port
// control keeps one set per port.
#pragma once

#include <cstdint>
#include <string>

#include "link/protocol/reply_decoder.h"

namespace loadlink {

// All 0 or empty until replies change them.
struct LoadValues {
  std::int16_t haveNewData = 0;
  std::int16_t notifiedPort = 0;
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
  std::int16_t address = 0;
  std::string model;
  std::string version;
  std::string barCode;
  // The load's own protection for a battery test as read back: replies 79 (battery minimum
  // voltage), 81 (load-on time, seconds) and 83 (load-on timer armed, 1, or not, 0).
  double batteriesMinVoltage = 0;
  double loadOnValue = 0;
  std::int16_t loadOnState = 0;
};

// The readings of reply 95 as one load's reply state keeps them.
void TakeReadings(LoadValues& values, const ReplyState& state);

// Replies 79, 81 and 83 as one load's reply state keeps them; false (nothing taken) for other codes.
bool TakeProtectionReadBack(LoadValues& values, int replyCode, const ReplyState& state);

// Whether `code` is the read-back of a setpoint (CC current, CV voltage, CW power, CR resistance).
bool IsSetpointReadBack(int code);

}  // namespace loadlink
