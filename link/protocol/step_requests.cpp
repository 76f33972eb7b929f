/*
 * Builds the Step each request setter stores: a command code, taken directly or as the mode's
 * member of a family through ModeCommand, plus its values. Settings pass through Checked, which
 * trial-encodes the step for a single load and returns the empty Step if the values do not fit.
 * Requests that only ask skip this check. An invalid mode gives std::nullopt before any code is
 * formed.
 */
#include "link/protocol/step_requests.h"

#include "link/protocol/frame_codec.h"
#include "link/protocol/mode_commands.h"

namespace loadlink::request {
namespace {

// The step when its values go on the wire as they are for one load, else the empty step. The
// controls check it again for the loads that share it (StepToWrite).
MaybeStep Checked(const Step& step) { return StepToWrite(step, {}); }

MaybeStep Setting(int command, double value) { return Checked(Step{command, value}); }
// No check is made, as an asking step carries only the zero value.
MaybeStep Asking(int command) { return Step{command, 0}; }

}  // namespace

Step StepToWrite(const Step& step, Sharing sharing) {
  // The file-name step's values come from the table's name buffer, not from the step, so encoding
  // the step here would test nothing.
  if (step.command == code::ListFileName) return step;  // its characters are checked when it is sent
  // Encode is called only as a test, with frame index 0 and the sharing given; on failure the
  // returned Step{} has command 0.
  if (!Encode(step.command, 0, StepValues(step), sharing.multiPortMode, sharing.ports)) return Step{};
  return step;
}

MaybeStep ControlMode(int value) { return Setting(code::ControlMode, value); }
MaybeStep InputState(int value) { return Setting(code::InputState, value); }
MaybeStep OperationMode(int mode) { return Setting(code::SetMode, mode); }
MaybeStep ListOperationMode(int mode) { return Setting(code::ListOperationMode, mode); }
MaybeStep ListRepeatMode(int mode) { return Setting(code::ListRepeatMode, mode); }
MaybeStep ListStepCount(int count) { return Setting(code::ListStepCount, count); }
MaybeStep ListSaveMode(int mode) { return Setting(code::ListSaveMode, mode); }
MaybeStep ListSaveArea(int area) { return Setting(code::ListSaveArea, area); }
MaybeStep LoadOnState(int value) { return Setting(code::LoadOnState, value); }
MaybeStep LocalKey(int value) { return Setting(code::LocalKey, value); }
MaybeStep RemoteMeasure(int value) { return Setting(code::RemoteSense, value); }
MaybeStep TriggerMode(int value) { return Setting(code::TriggerMode, value); }
MaybeStep RunMode(int mode) { return Setting(code::RunMode, mode); }

MaybeStep MaxVoltage(double value) { return Setting(code::SetMaxVoltage, value); }
MaybeStep MaxCurrent(double value) { return Setting(code::SetMaxCurrent, value); }
MaybeStep MaxPower(double value) { return Setting(code::SetMaxPower, value); }

MaybeStep OperationModeValue(int mode, double value) {
  if (!ValidMode(mode)) return std::nullopt;
  // Example: mode 2 gives SetCcCurrent + 4, the CW member of the family.
  return Setting(ModeCommand(code::SetCcCurrent, mode), value);
}

MaybeStep BatteriesMinVoltage(double value) { return Setting(code::BatteryMinVoltage, value); }
MaybeStep LoadOnValue(double value) { return Setting(code::LoadOnValue, value); }

MaybeStep TranValue(int mode, double startA, double delayA, double startB, double delayB, int triggerMode) {
  if (!ValidMode(mode)) return std::nullopt;
  // The five fields go to value1..value5 in the order startA, delayA, startB, delayB, triggerMode,
  // the order StepValues sends for transients.
  return Checked(Step{ModeCommand(code::TransientCc, mode), startA, delayA, startB, delayB, triggerMode});
}

MaybeStep ListOneStepValue(int step, int mode, double value, double delay) {
  if (!ValidMode(mode)) return std::nullopt;
  // The level goes in value1, the step number in value2 and the delay in value3, the layout
  // StepValues sends for list steps.
  return Checked(Step{ModeCommand(code::ListStepCc, mode), value, static_cast<double>(step), delay});
}

// The value names the default file name; the characters sent come from the name buffer.
MaybeStep ListFileName(int value) { return Step{code::ListFileName, static_cast<double>(value)}; }

MaybeStep ReadMaxValue(int mode) {
  // Only three modes exist here, so mode 3 gives std::nullopt.
  if (!ValidMode(mode, 3)) return std::nullopt;
  return Asking(ModeCommand(code::ReadMaxVoltage, mode));
}

MaybeStep ReadOperationMode() { return Asking(code::ReadMode); }

MaybeStep ReadOperationModeValue(int mode) {
  if (!ValidMode(mode)) return std::nullopt;
  return Asking(ModeCommand(code::ReadCcCurrent, mode));
}

MaybeStep ReadListOperationMode() { return Asking(code::ReadListOperationMode); }
MaybeStep ReadListRepeatMode() { return Asking(code::ReadListRepeatMode); }
MaybeStep ReadListStepCount() { return Asking(code::ReadListStepCount); }

MaybeStep ReadListOneStepValue(int step, int mode) {
  if (!ValidMode(mode)) return std::nullopt;
  // The step number is the value, and it goes through Checked, so a number that cannot be encoded
  // gives the empty step rather than a read.
  return Setting(ModeCommand(code::ReadListStepCc, mode), step);
}

MaybeStep ReadRunModePair() { return Asking(code::ReadRunModePair); }
MaybeStep ReadBatteriesMinVoltage() { return Asking(code::ReadBatteryMinVoltage); }
MaybeStep ReadLoadOnValue() { return Asking(code::ReadLoadOnValue); }
MaybeStep ReadLoadOnState() { return Asking(code::ReadLoadOnState); }
MaybeStep ReadTriggerMode() { return Asking(code::ReadTriggerMode); }
// code::Trigger is not among the read codes in reply_match, so the load answers it with a status
// reply.
MaybeStep SendTrigger() { return Asking(code::Trigger); }
MaybeStep ReadWorkMode() { return Asking(code::ReadRunMode); }
MaybeStep ReadInputs() { return Asking(code::ReadInputs); }
MaybeStep ReadModel() { return Asking(code::ReadModel); }
MaybeStep ReadBarCode() { return Asking(code::ReadBarCode); }

}  // namespace loadlink::request
