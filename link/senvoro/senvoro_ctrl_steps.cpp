// CSenvoroCtrl: the ports' step tables, the step setters and sending.
#include "link/senvoro/senvoro_ctrl.h"

#include "link/protocol/step_requests.h"
#include "link/senvoro/senvoro_ctrl_impl.h"

namespace senvoro {

namespace request = loadlink::request;

// Index is taken as the new step count, not as a step position. Without a window the slot list is
// empty, so every port finds no slot and the call does nothing. Port 0 matches the first unused
// slot, because unused slots record 0.
void CSenvoroCtrl::SetLoadStepsCount(std::int16_t Port, std::int16_t Index) {
  if (PortSlot* slot = impl_->SlotOf(Port)) slot->steps.SetCount(Index);
}

// The command code is narrowed to 16 bits for the host. A port that was never opened has no slot
// and reads as 0, the same as an empty step.
std::int16_t CSenvoroCtrl::StepCommand(std::int16_t Port, std::int16_t Index) const {
  const PortSlot* slot = impl_->SlotOf(Port);
  return slot ? static_cast<std::int16_t>(slot->steps.CommandAt(Index)) : 0;
}

// This only selects the step. SetLoadSendOneCommBuf picks its own step from Value, so a selection
// made here is replaced at the next send.
void CSenvoroCtrl::SetLoadRunStep(std::int16_t Port, std::int16_t Index) {
  if (PortSlot* slot = impl_->SlotOf(Port)) slot->steps.SetCurrent(Index);
}

// Value selects the step, which is then encoded and written at once. A step with command 0 sends
// nothing and leaves the send indicator as it was. A frame the port fails to write within its
// budget adds one to the dropped-frame count. A slot with no open link writes nothing and counts
// nothing, but it still toggles the indicator.
void CSenvoroCtrl::SetLoadSendOneCommBuf(std::int16_t Port, std::int16_t Value) {
  PortSlot* slot = impl_->SlotOf(Port);
  if (!slot) return;
  slot->steps.SetCurrent(Value);
  impl_->SendCurrentStep(*slot);
}

// Unlike the step setters, this sends at once. The port's table is replaced with the read-inputs
// request, and that request is sent as the current step, without a separate SetLoadSendOneCommBuf.
void CSenvoroCtrl::SetLoadReadInputDatas(std::int16_t Port) {
  PortSlot* slot = impl_->SlotOf(Port);
  if (!slot) return;
  slot->steps.ReplaceWith(*request::ReadInputs());
  impl_->SendCurrentStep(*slot);
}

// All the setters below follow one pattern. The request is built from the arguments and written
// into step Index of Port's table, but only when the request yields a step and the port has a
// slot. Nothing goes to the line until SetLoadSendOneCommBuf names that step.
void CSenvoroCtrl::SetLoadLocalKey(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, request::LocalKey(Value));
}

void CSenvoroCtrl::SetLoadOperationModeValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode, double Value) {
  impl_->WritePortStep(Port, Index, request::OperationModeValue(Mode, Value));
}

void CSenvoroCtrl::SetLoadOperationMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, request::OperationMode(Mode));
}

void CSenvoroCtrl::SetLoadReadOperationModeValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  // Unlike the multi-load control, the port's operation mode is left as the load reported it.
  impl_->WritePortStep(Port, Index, request::ReadOperationModeValue(Mode));
}

void CSenvoroCtrl::SetLoadReadOperationMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadOperationMode());
}

void CSenvoroCtrl::SetLoadRemoteMeasure(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, request::RemoteMeasure(Value));
}

void CSenvoroCtrl::SetLoadInputState(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, request::InputState(Value));
}

void CSenvoroCtrl::SetLoadControlMode(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, request::ControlMode(Value));
}

void CSenvoroCtrl::SetLoadReadModel(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadModel());
}

void CSenvoroCtrl::SetGetLoadBarCode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadBarCode());
}

void CSenvoroCtrl::SetLoadRunMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, request::RunMode(Mode));
}

// A read request: the load's answer arrives through ReceiveData, and the matching getter returns
// it for this port.
void CSenvoroCtrl::SetGetLoadWorkMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadWorkMode());
}

void CSenvoroCtrl::SetGetLoadRunMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadRunModePair());
}

void CSenvoroCtrl::SetLoadListOperationMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, request::ListOperationMode(Mode));
}

void CSenvoroCtrl::SetGetLoadListOperationMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadListOperationMode());
}

void CSenvoroCtrl::SetLoadListRepeatMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, request::ListRepeatMode(Mode));
}

void CSenvoroCtrl::SetGetLoadListRepeatMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadListRepeatMode());
}

void CSenvoroCtrl::SetLoadListStepCount(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, request::ListStepCount(Value));
}

void CSenvoroCtrl::SetGetLoadListStepCount(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadListStepCount());
}

// Step is the list position inside the load, and Index is the slot in the port's own step table;
// the two are independent.
void CSenvoroCtrl::SetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step,
                                           std::int16_t Mode, double Value, double Delay) {
  impl_->WritePortStep(Port, Index, request::ListOneStepValue(Step, Mode, Value, Delay));
}

void CSenvoroCtrl::SetGetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step,
                                              std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, request::ReadListOneStepValue(Step, Mode));
}

// This bypasses WritePortStep and writes the table directly. The name is stored with Value only
// when Write accepts the index, so a refused index leaves the earlier file name in place.
void CSenvoroCtrl::SetLoadListFileName(std::int16_t Port, std::int16_t Index, std::int16_t Value,
                                       const std::string& name) {
  PortSlot* slot = impl_->SlotOf(Port);
  if (!slot || !slot->steps.Write(Index, *request::ListFileName(Value))) return;
  slot->steps.SetFileName(name, Value);
}

void CSenvoroCtrl::SetLoadListSaveArea(std::int16_t Port, std::int16_t Index, std::int16_t Area) {
  impl_->WritePortStep(Port, Index, request::ListSaveArea(Area));
}

void CSenvoroCtrl::SetLoadListSaveMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, request::ListSaveMode(Mode));
}

// After this step is sent and answered, GetLoadBatteriesMinVoltage returns the value read back in
// volts.
void CSenvoroCtrl::SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, request::BatteriesMinVoltage(Value));
}

void CSenvoroCtrl::SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadBatteriesMinVoltage());
}

void CSenvoroCtrl::SetLoadOnValue(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, request::LoadOnValue(Value));
}

void CSenvoroCtrl::SetGetLoadOnValue(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadLoadOnValue());
}

// Always returns 0, whether or not the step was written, so the result says nothing about the port
// or the index.
std::int16_t CSenvoroCtrl::SetLoadOnState(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, request::LoadOnState(Value));
  return 0;
}

void CSenvoroCtrl::SetGetLoadOnState(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadLoadOnState());
}

void CSenvoroCtrl::SetLoadTriggerMode(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, request::TriggerMode(Value));
}

void CSenvoroCtrl::SetGetLoadTriggerMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadTriggerMode());
}

// The trigger is only queued as step Index, like any other setter, and fires when that step is
// sent.
void CSenvoroCtrl::SetLoadSendTrigger(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::SendTrigger());
}

void CSenvoroCtrl::SetLoadMaxVoltage(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, request::MaxVoltage(Value));
}

void CSenvoroCtrl::SetLoadMaxCurrent(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, request::MaxCurrent(Value));
}

void CSenvoroCtrl::SetLoadMaxPower(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, request::MaxPower(Value));
}

void CSenvoroCtrl::SetLoadReadMaxValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, request::ReadMaxValue(Mode));
}

// All six values and the trigger mode travel in a single step. If the request cannot build a step
// from them, the table is left untouched.
void CSenvoroCtrl::SetLoadTranValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode, double StartA,
                                    double DelayA, double StartB, double DelayB, std::int16_t TriggerMode) {
  impl_->WritePortStep(Port, Index, request::TranValue(Mode, StartA, DelayA, StartB, DelayB, TriggerMode));
}

// This writes the same read-inputs request as SetLoadReadInputDatas into step Index, but it
// neither replaces the table nor sends. It always returns 0.
std::int16_t CSenvoroCtrl::SetLoadReadGoNgData(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadInputs());
  return 0;
}

}  // namespace senvoro
