// The poll batches of a battery discharge. Step numbers follow the order given; each batch ends
// with the readings request, which then repeats as the polling cycle.
#pragma once

#include "app/core/poll_batch.h"

#include <functional>

namespace veldar {

// 0 the discharge mode, 1 its setpoint, 2 input on (`inputOn` runs when the load accepts it),
// 3 readings.
PollBatch DischargeStartBatch(int mode, double setpoint, std::function<void()> inputOn);
// 0 the next step's setpoint, 1 readings.
PollBatch DischargeNextStepBatch(int mode, double setpoint);
// 0 input off, 1 readings.
PollBatch DischargeStopBatch();
// Closing the window during a discharge: 0 constant current, 1 input off, 2 readings.
PollBatch DischargeCloseBatch();

// The load's own protection, set before the input goes on: 0 its battery minimum voltage, 1 its
// load-on time in seconds, 2 the load-on timer armed or not, 3 readings. `accepted` gets the step
// number of each setting the load accepts.
struct SafetyNetSettings {
  double minimumVoltage = 0;
  int loadOnSeconds = 0;
  bool timerArmed = false;
};
inline constexpr int kSafetyNetSettingCount = 3;
PollBatch SafetyNetBatch(const SafetyNetSettings& settings, std::function<void(int step)> accepted);

}  // namespace veldar
