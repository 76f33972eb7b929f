// The values a notification exposes through the getters, and how a notification updates them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "link/protocol/reply_decoder.h"

namespace tavrix {

inline constexpr int kSlotCount = 100;  // port slots 0..99; the slot of COM n is slot n

// A completed reply (single-port mode) or set of replies (multi-port mode), as handed from the timer
// thread to the host's thread: the port whose reply completed it, the last reply code, and a copy
// of every slot's reply state taken at that moment.
struct Notification {
  int port = 0;
  int code = 0;
  std::array<loadlink::ReplyState, kSlotCount> replies{};
};

// The decoded state the getters return; all 0 or empty until replies change them.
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
};

// The reply state of `port` in the snapshot; a cleared state for a number without a slot.
const loadlink::ReplyState& ReplyOfPort(const Notification& notification, int port);

// Updates `values` for the notification's code. In multi-port mode the readings, maxima and
// setpoints are combined over `portList` (voltages and powers averaged, currents summed).
void ApplyNotification(LoadValues& values, const Notification& notification, bool multiPortMode,
                       std::span<const std::int32_t> portList);

}  // namespace tavrix
