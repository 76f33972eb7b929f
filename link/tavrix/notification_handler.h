// What a notification carries from a port's monitor thread to the host's thread, and how it updates the
// values the getters return.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/protocol/load_values.h"
#include "link/protocol/reply_decoder.h"

namespace tavrix {

inline constexpr int kSlotCount = 100;  // port slots 0..99; the slot of COM n is slot n

using loadlink::LoadValues;

// A completed reply (single-port mode) or set of replies (multi-port mode), as handed from a monitor
// thread to the host's thread: the port it reports, its reply code, and a copy of every slot's
// reply state taken at that moment. When a port of a set refused a setting, the notification
// reports that port and the status reply.
struct Notification {
  int port = 0;
  int code = 0;
  std::array<loadlink::ReplyState, kSlotCount> replies{};
};

// The reply state of `port` in the snapshot; a cleared state for a number without a slot.
const loadlink::ReplyState& ReplyOfPort(const Notification& notification, int port);

// Whether the loads of `portList`, which act as one load, answered the notification's read-back
// with values that one load would not give: another mode or state, another level (a shared level's
// last load may differ by the remainder it takes). False for answers that read nothing back.
bool LoadsDisagree(const Notification& notification, std::span<const std::int32_t> portList);

// Updates `values` for the notification's code. In multi-port mode the loads of `portList` act as
// one load: currents and powers are summed, voltages averaged, resistances combined in parallel.
void ApplyNotification(LoadValues& values, const Notification& notification, bool multiPortMode,
                       std::span<const std::int32_t> portList);

}  // namespace tavrix
