// The contents of every standard batch: identification, the limits sent after it, the readings
// cycle and the batches of the front panel's controls. Step numbers follow the order given.
#pragma once

#include "app/core/config_record.h"
#include "app/core/load_types.h"
#include "app/core/poll_batch.h"

#include <functional>
#include <string>

namespace veldar {

// 0 PC control, 1 bar code, 2 model, 3 operation mode.
PollBatch IdentificationBatch();
// 0 PC control, 1..3 maximum voltage, current and power, 4 operation mode, 5 work mode, 6 readings.
// The maxima are the configured ones, bounded by the identified model's ratings.
PollBatch LimitsBatch(const TConfigRecord& record, const TLoadType& model);
// 0 the setpoint of `mode` read back, 1 readings.
PollBatch ReadingsBatch(int mode);

// The front panel's controls: their own setting, then (for all but the mode and setpoint) the mode
// sent again, then the setpoint of `mode` read back and a readings request.
PollBatch ModeBatch(int mode);
PollBatch SetpointBatch(int mode, double value);
PollBatch InputBatch(int mode, bool on);
PollBatch LocalKeyBatch(int mode, bool enabled);
PollBatch RemoteSenseBatch(int mode, bool remote);
// `accepted` runs when the load accepts the run mode.
PollBatch ShortBatch(int mode, bool shorted, std::function<void()> accepted);
// One step: PC control (true) or panel control.
PollBatch ControlModeBatch(bool pc);
// Run mode open, then input off: what the program leaves behind when it closes.
PollBatch SafeStateBatch(std::function<void()> shortOpened);
// The same two settings, each saying when the load accepted it, then the run mode and the readings
// read back (the readings step, the last, repeats): what a host that is about to let go of the
// load sends to learn from the load itself that it took both.
PollBatch SafeStateReadBackBatch(int mode, std::function<void()> shortOpened, std::function<void()> inputOff);

// A remote client's settings. The mode set and then read back, so that whatever shows the load
// learns the new mode from the load's answer; a maximum (CC: current, CW: power) set and the
// setpoint and readings read back; a reset (short open, input off, CC at 0, the mode read back),
// whose four settings are steps 0 to 3; the bar code read (its answer goes to `barCode`) before
// the readings.
PollBatch ModeReadBackBatch(int mode);
PollBatch MaximumBatch(int maximumMode, double value, int mode);
PollBatch ResetBatch(std::function<void()> shortOpened);
inline constexpr int kResetSettings = 4;
PollBatch BarCodeBatch(int mode, std::function<void(const std::string&)> barCode);
// Control (PC true, panel false), then the readings read back.
PollBatch ControlWithReadBackBatch(bool pc, int mode);

}  // namespace veldar
