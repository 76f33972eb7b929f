// The poll batches of the sequencers. Step numbers follow the order given; m is the mode index.
#pragma once

#include "app/core/poll_batch.h"
#include "app/sequencers/param_block.h"

namespace veldar {

// Trigger modes of a transient: the selector's items.
enum class TriggerMode { Continuous = 0, Pulse = 1, Toggle = 2 };

// A sweep point or a list program's first step: 0 mode m, 1 setpoint v, 2 setpoint read back,
// 3 readings.
PollBatch ModeAndSetpointBatch(int mode, double value);
// A list program's next step: 0 setpoint v, 1 readings.
PollBatch ListNextStepBatch(int mode, double value);
// A hot key: 0 setpoint v, 1 setpoint read back, 2 readings.
PollBatch HotKeyBatch(int mode, double value);
// Starts a transient with `preset` (clamped to the wire's fields): level B and width B go first.
// Continuous: 0 transient, 1 run mode 2, 2 readings; Pulse and Toggle: 0 trigger source 2,
// 1 transient, 2 run mode 2, 3 readings.
PollBatch TransientStartBatch(int mode, const TransientPreset& preset, TriggerMode trigger);
// 0 run mode 0, 1 readings.
PollBatch TransientEndBatch();
// 0 a trigger, 1 readings.
PollBatch TriggerBatch();

}  // namespace veldar
