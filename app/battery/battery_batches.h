// The poll batches of a battery discharge. Step numbers follow the order given; each batch ends
// with the readings request, which then repeats as the polling cycle.
#pragma once

#include "app/core/poll_batch.h"

#include <functional>
#include <optional>

namespace veldar {

// 0 the discharge mode, 1 its setpoint (`setpointTaken` runs when the load accepts it), 2 input on
// (`inputOn` runs when the load accepts it), 3 readings.
PollBatch DischargeStartBatch(int mode, double setpoint, std::function<void()> setpointTaken, std::function<void()> inputOn);
// 0 the next step's setpoint (`setpointTaken` runs when the load accepts it), 1 readings.
PollBatch DischargeNextStepBatch(int mode, double setpoint, std::function<void()> setpointTaken);
// The load's own protection for a battery test: its battery minimum voltage and its load-on timer.
struct SafetyNetSettings {
  double minimumVoltage = 0;
  int loadOnSeconds = 0;
  bool timerArmed = false;
};

// What the load answered to the protection batch.
struct SafetyNetAnswers {
  std::optional<double> previousMinimum;  // its battery minimum before this discharge set it
  int accepted = 0;                       // bit per setting accepted: 1 minimum, 2 time, 4 timer state
  std::optional<double> minimumVoltage;   // read back after setting
  std::optional<double> loadOnSeconds;
  std::optional<int> timerState;
};
inline constexpr int kSafetyNetAllAccepted = 7;

// 0 input off (`inputOff` runs when the load accepts it), then (when `disarm` is given) the load-on timer switched off and the battery
// minimum put back as it was, then readings.
PollBatch DischargeStopBatch(std::optional<double> disarm = std::nullopt, std::function<void()> inputOff = {});
// Closing the window during a discharge: input off first, then constant current, the disarming
// as above, readings.
PollBatch DischargeCloseBatch(std::optional<double> disarm = std::nullopt);

// Set before the input goes on, each setting read back: 0 read the battery minimum (as it was),
// 1 set it, 2 read it, 3 set the load-on time, 4 read it, 5 arm the timer or not, 6 read its state,
// 7 readings. The answers go into `answers`, which must outlive the batch.
PollBatch SafetyNetBatch(const SafetyNetSettings& settings, SafetyNetAnswers& answers);

}  // namespace veldar
