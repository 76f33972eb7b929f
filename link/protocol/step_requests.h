// What each step setter of the link controls writes into a step: its command code and values, with
// the mode guards. Both controls fill their tables from here, so a setter means the same in each.
// A setter gets nothing back (and writes nothing) when its mode is not one of the command's modes.
// A value that cannot go on the wire as it is (negative, not finite, or beyond its field) gives the
// empty step: the setter clears its step, so the step's previous request is never sent in place of
// the refused one, and sending it sends nothing.
#pragma once

#include <optional>

#include "link/protocol/step_table.h"

namespace loadlink::request {

using MaybeStep = std::optional<Step>;

// How the loads behind one request share its levels (see Encode): one load, or `ports` loads in
// parallel acting as one.
struct Sharing {
  bool multiPortMode = false;
  int ports = 0;
};
// What a setter leaves in its step for loads sharing levels as `sharing` says: the step when its
// values go on the wire as they are (a resistance N times the whole still fits its field, ...),
// else the empty step.
Step StepToWrite(const Step& step, Sharing sharing);

// Settings that take one byte.
MaybeStep ControlMode(int value);
MaybeStep InputState(int value);
MaybeStep OperationMode(int mode);
MaybeStep ListOperationMode(int mode);
MaybeStep ListRepeatMode(int mode);
MaybeStep ListStepCount(int count);
MaybeStep ListSaveMode(int mode);
MaybeStep ListSaveArea(int area);
MaybeStep LoadOnState(int value);
MaybeStep LocalKey(int value);
MaybeStep RemoteMeasure(int value);
MaybeStep TriggerMode(int value);
MaybeStep RunMode(int mode);

// Settings that take a scaled value.
MaybeStep MaxVoltage(double value);
MaybeStep MaxCurrent(double value);
MaybeStep MaxPower(double value);
MaybeStep OperationModeValue(int mode, double value);  // modes 0..3
MaybeStep BatteriesMinVoltage(double value);
MaybeStep LoadOnValue(double value);

// Settings with several fields.
MaybeStep TranValue(int mode, double startA, double delayA, double startB, double delayB, int triggerMode);
MaybeStep ListOneStepValue(int step, int mode, double value, double delay);
// The name itself goes into the table's file-name buffer.
MaybeStep ListFileName(int value);

// Requests that only ask.
MaybeStep ReadMaxValue(int mode);            // modes 0..2: voltage, current, power
MaybeStep ReadOperationMode();
MaybeStep ReadOperationModeValue(int mode);  // modes 0..3
MaybeStep ReadListOperationMode();
MaybeStep ReadListRepeatMode();
MaybeStep ReadListStepCount();
MaybeStep ReadListOneStepValue(int step, int mode);
MaybeStep ReadRunModePair();
MaybeStep ReadBatteriesMinVoltage();
MaybeStep ReadLoadOnValue();
MaybeStep ReadLoadOnState();
MaybeStep ReadTriggerMode();
MaybeStep SendTrigger();
MaybeStep ReadWorkMode();
MaybeStep ReadInputs();
MaybeStep ReadModel();
MaybeStep ReadBarCode();

}  // namespace loadlink::request
