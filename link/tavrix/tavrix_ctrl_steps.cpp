// CTavrixCtrl: the step table methods, the step setters and sending.
#include "link/tavrix/tavrix_ctrl.h"

#include "link/protocol/step_requests.h"
#include "link/tavrix/tavrix_ctrl_impl.h"

namespace tavrix {

namespace request = loadlink::request;

// Without an engine, that is while no window exists, the count is ignored.
void CTavrixCtrl::SetLoadStepsCount(std::int16_t Count) {
  if (impl_->HasEngine()) impl_->steps.SetCount(Count);
}

// The table is read even without an engine, and the command is narrowed to 16 bits.
std::int16_t CTavrixCtrl::StepCommand(std::int16_t Index) const {
  return static_cast<std::int16_t>(impl_->steps.CommandAt(Index));
}

// This only selects the step; nothing is sent until SendCurrentStep runs.
void CTavrixCtrl::SetLoadRunStep(std::int16_t Index) {
  if (impl_->HasEngine()) impl_->steps.SetCurrent(Index);
}

void CTavrixCtrl::SetLoadSendOneCommBuf(std::int16_t Value) {
  if (!impl_->HasEngine()) return;
  // The step is selected before sending, so SendCurrentStep sends step Value.
  impl_->steps.SetCurrent(Value);
  impl_->SendCurrentStep();
}

void CTavrixCtrl::SetLoadReadInputDatas(std::int16_t Port) {
  // Port only gates the call: the send goes to the single port or to each listed port. The step
  // table is replaced whole, so earlier steps are gone.
  if (!impl_->PortOpen(Port)) return;
  impl_->steps.ReplaceWith(*request::ReadInputs());
  impl_->SendCurrentStep();
}

void CTavrixCtrl::SetLoadControlMode(std::int16_t Index, std::int16_t Value) {
  // WriteStep drops the call without an engine or a valid index. It writes an empty step when the
  // value does not fit the loads' shared fields.
  impl_->WriteStep(Index, request::ControlMode(Value));
}

void CTavrixCtrl::SetLoadInputState(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, request::InputState(Value));
}

void CTavrixCtrl::SetLoadMaxVoltage(std::int16_t Index, double Value) {
  impl_->WriteStep(Index, request::MaxVoltage(Value));
}

void CTavrixCtrl::SetLoadMaxCurrent(std::int16_t Index, double Value) {
  impl_->WriteStep(Index, request::MaxCurrent(Value));
}

void CTavrixCtrl::SetLoadMaxPower(std::int16_t Index, double Value) {
  impl_->WriteStep(Index, request::MaxPower(Value));
}

void CTavrixCtrl::SetLoadReadMaxValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  // This port form also requires Port to have an open slot before the step is written.
  impl_->WritePortStep(Port, Index, request::ReadMaxValue(Mode));
}

void CTavrixCtrl::SetLoadOperationMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, request::OperationMode(Mode));
}

void CTavrixCtrl::SetLoadReadOperationMode(std::int16_t Index) {
  impl_->WriteStep(Index, request::ReadOperationMode());
}

void CTavrixCtrl::SetLoadOperationModeValue(std::int16_t Index, std::int16_t Mode, double Value) {
  impl_->WriteStep(Index, request::OperationModeValue(Mode, Value));
}

void CTavrixCtrl::SetLoadReadOperationModeValue(std::int16_t Index, std::int16_t Mode) {
  // Without an engine, operationMode stays unchanged as well.
  if (!impl_->HasEngine()) return;
  // The mode is taken whatever the index: the host reads it back with GetLoadOperationMode.
  impl_->values.operationMode = Mode;
  impl_->WriteStep(Index, request::ReadOperationModeValue(Mode));
}

void CTavrixCtrl::SetLoadTranValue(std::int16_t Index, std::int16_t Mode, double StartA, double DelayA,
                                   double StartB, double DelayB, std::int16_t TriggerMode) {
  impl_->WriteStep(Index, request::TranValue(Mode, StartA, DelayA, StartB, DelayB, TriggerMode));
}

void CTavrixCtrl::SetLoadListOperationMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, request::ListOperationMode(Mode));
}

void CTavrixCtrl::SetGetLoadListOperationMode(std::int16_t Index) {
  impl_->WriteStep(Index, request::ReadListOperationMode());
}

void CTavrixCtrl::SetLoadListRepeatMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, request::ListRepeatMode(Mode));
}

void CTavrixCtrl::SetGetLoadListRepeatMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadListRepeatMode());
}

void CTavrixCtrl::SetLoadListStepCount(std::int16_t Index, std::int16_t Count) {
  impl_->WriteStep(Index, request::ListStepCount(Count));
}

void CTavrixCtrl::SetGetLoadListStepCount(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadListStepCount());
}

void CTavrixCtrl::SetLoadListOneStepValue(std::int16_t Index, std::int16_t Step, std::int16_t Mode, double Value,
                                          double Delay) {
  impl_->WriteStep(Index, request::ListOneStepValue(Step, Mode, Value, Delay));
}

void CTavrixCtrl::SetGetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step,
                                             std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, request::ReadListOneStepValue(Step, Mode));
}

void CTavrixCtrl::SetLoadListFileName(std::int16_t Index, std::int16_t Value, const std::string& name) {
  // This setter does its own checks and writes the step unwrapped. The name is recorded with Value
  // only after the step is written.
  if (!impl_->HasEngine() || !impl_->steps.ValidIndex(Index)) return;
  impl_->steps.Write(Index, *request::ListFileName(Value));
  impl_->steps.SetFileName(name, Value);
}

void CTavrixCtrl::SetLoadListSaveMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, request::ListSaveMode(Mode));
}

void CTavrixCtrl::SetGetLoadRunMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadRunModePair());
}

void CTavrixCtrl::SetLoadListSaveArea(std::int16_t Index, std::int16_t Area) {
  impl_->WriteStep(Index, request::ListSaveArea(Area));
}

void CTavrixCtrl::SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, request::BatteriesMinVoltage(Value));
}

void CTavrixCtrl::SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadBatteriesMinVoltage());
}

void CTavrixCtrl::SetLoadOnValue(std::int16_t Index, double Value) {
  impl_->WriteStep(Index, request::LoadOnValue(Value));
}

void CTavrixCtrl::SetGetLoadOnValue(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadLoadOnValue());
}

void CTavrixCtrl::SetLoadOnState(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, request::LoadOnState(Value));
}

void CTavrixCtrl::SetGetLoadOnState(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadLoadOnState());
}

void CTavrixCtrl::SetLoadLocalKey(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, request::LocalKey(Value));
}

void CTavrixCtrl::SetLoadRemoteMeasure(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, request::RemoteMeasure(Value));
}

void CTavrixCtrl::SetLoadTriggerMode(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, request::TriggerMode(Value));
}

void CTavrixCtrl::SetGetLoadTriggerMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, request::ReadTriggerMode());
}

// The trigger request carries no value; only the index decides where it lands.
void CTavrixCtrl::SetLoadSendTrigger(std::int16_t Index) { impl_->WriteStep(Index, request::SendTrigger()); }

void CTavrixCtrl::SetLoadRunMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, request::RunMode(Mode));
}

void CTavrixCtrl::SetGetLoadWorkMode(std::int16_t Index) { impl_->WriteStep(Index, request::ReadWorkMode()); }
// This writes the same read-inputs request that SetLoadReadInputDatas sends, but into one chosen
// step, without replacing the table or sending.
void CTavrixCtrl::SetLoadReadGoNgData(std::int16_t Index) { impl_->WriteStep(Index, request::ReadInputs()); }
void CTavrixCtrl::SetLoadReadModel(std::int16_t Index) { impl_->WriteStep(Index, request::ReadModel()); }
void CTavrixCtrl::SetGetLoadBarCode(std::int16_t Index) { impl_->WriteStep(Index, request::ReadBarCode()); }

}  // namespace tavrix
