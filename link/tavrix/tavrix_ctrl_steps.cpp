// CTavrixCtrl: the step table methods, the step setters and sending.
#include "link/tavrix/tavrix_ctrl.h"

#include "link/protocol/frame_codec.h"
#include "link/protocol/mode_commands.h"
#include "link/tavrix/tavrix_ctrl_impl.h"

namespace tavrix {
namespace {

namespace code = loadlink::code;

using loadlink::ModeCommand;
using loadlink::ValidMode;

Step Request(int command, double value1 = 0) { return Step{command, value1}; }

}  // namespace

void CTavrixCtrl::SetLoadStepsCount(std::int16_t Count) {
  if (impl_->HasEngine()) impl_->steps.SetCount(Count);
}

void CTavrixCtrl::SetLoadRunStep(std::int16_t Index) {
  if (impl_->HasEngine()) impl_->steps.SetCurrent(Index);
}

void CTavrixCtrl::SetLoadSendOneCommBuf(std::int16_t Value) {
  if (!impl_->HasEngine()) return;
  impl_->steps.SetCurrent(Value);
  impl_->SendCurrentStep();
}

void CTavrixCtrl::SetLoadReadInputDatas(std::int16_t Port) {
  if (!impl_->PortOpen(Port)) return;
  impl_->steps.ReplaceWith(Request(code::ReadInputs));
  impl_->SendCurrentStep();
}

void CTavrixCtrl::SetLoadControlMode(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, Request(code::ControlMode, Value));
}

void CTavrixCtrl::SetLoadInputState(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, Request(code::InputState, Value));
}

void CTavrixCtrl::SetLoadMaxVoltage(std::int16_t Index, double Value) {
  impl_->WriteStep(Index, Request(code::SetMaxVoltage, Value));
}

void CTavrixCtrl::SetLoadMaxCurrent(std::int16_t Index, double Value) {
  impl_->WriteStep(Index, Request(code::SetMaxCurrent, Value));
}

void CTavrixCtrl::SetLoadMaxPower(std::int16_t Index, double Value) {
  impl_->WriteStep(Index, Request(code::SetMaxPower, Value));
}

void CTavrixCtrl::SetLoadReadMaxValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  if (ValidMode(Mode, 3)) impl_->WritePortStep(Port, Index, Request(ModeCommand(code::ReadMaxVoltage, Mode)));
}

void CTavrixCtrl::SetLoadOperationMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, Request(code::SetMode, Mode));
}

void CTavrixCtrl::SetLoadReadOperationMode(std::int16_t Index) {
  impl_->WriteStep(Index, Request(code::ReadMode));
}

void CTavrixCtrl::SetLoadOperationModeValue(std::int16_t Index, std::int16_t Mode, double Value) {
  if (ValidMode(Mode)) impl_->WriteStep(Index, Request(ModeCommand(code::SetCcCurrent, Mode), Value));
}

void CTavrixCtrl::SetLoadReadOperationModeValue(std::int16_t Index, std::int16_t Mode) {
  if (!impl_->HasEngine()) return;
  // The mode is taken whatever the index: the host reads it back with GetLoadOperationMode.
  impl_->values.operationMode = Mode;
  if (ValidMode(Mode)) impl_->WriteStep(Index, Request(ModeCommand(code::ReadCcCurrent, Mode)));
}

void CTavrixCtrl::SetLoadTranValue(std::int16_t Index, std::int16_t Mode, double StartA, double DelayA,
                                   double StartB, double DelayB, std::int16_t TriggerMode) {
  if (!ValidMode(Mode)) return;
  impl_->WriteStep(Index, Step{ModeCommand(code::TransientCc, Mode), StartA, DelayA, StartB, DelayB, TriggerMode});
}

void CTavrixCtrl::SetLoadListOperationMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, Request(code::ListOperationMode, Mode));
}

void CTavrixCtrl::SetGetLoadListOperationMode(std::int16_t Index) {
  impl_->WriteStep(Index, Request(code::ReadListOperationMode));
}

void CTavrixCtrl::SetLoadListRepeatMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, Request(code::ListRepeatMode, Mode));
}

void CTavrixCtrl::SetGetLoadListRepeatMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadListRepeatMode));
}

void CTavrixCtrl::SetLoadListStepCount(std::int16_t Index, std::int16_t Count) {
  impl_->WriteStep(Index, Request(code::ListStepCount, Count));
}

void CTavrixCtrl::SetGetLoadListStepCount(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadListStepCount));
}

void CTavrixCtrl::SetLoadListOneStepValue(std::int16_t Index, std::int16_t Step, std::int16_t Mode, double Value,
                                          double Delay) {
  if (!ValidMode(Mode)) return;
  impl_->WriteStep(Index, tavrix::Step{ModeCommand(code::ListStepCc, Mode), Value, static_cast<double>(Step), Delay});
}

void CTavrixCtrl::SetGetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step,
                                             std::int16_t Mode) {
  if (ValidMode(Mode)) impl_->WritePortStep(Port, Index, Request(ModeCommand(code::ReadListStepCc, Mode), Step));
}

void CTavrixCtrl::SetLoadListFileName(std::int16_t Index, std::int16_t Value, const std::string& name) {
  if (!impl_->HasEngine() || !impl_->steps.ValidIndex(Index)) return;
  impl_->steps.Write(Index, Request(code::ListFileName, Value));
  impl_->steps.SetFileName(name, Value);
}

void CTavrixCtrl::SetLoadListSaveMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, Request(code::ListSaveMode, Mode));
}

void CTavrixCtrl::SetGetLoadRunMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadRunModePair));
}

void CTavrixCtrl::SetLoadListSaveArea(std::int16_t Index, std::int16_t Area) {
  impl_->WriteStep(Index, Request(code::ListSaveArea, Area));
}

void CTavrixCtrl::SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, Request(code::BatteryMinVoltage, Value));
}

void CTavrixCtrl::SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadBatteryMinVoltage));
}

void CTavrixCtrl::SetLoadOnValue(std::int16_t Index, double Value) {
  impl_->WriteStep(Index, Request(code::LoadOnValue, Value));
}

void CTavrixCtrl::SetGetLoadOnValue(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadLoadOnValue));
}

void CTavrixCtrl::SetLoadOnState(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, Request(code::LoadOnState, Value));
}

void CTavrixCtrl::SetGetLoadOnState(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadLoadOnState));
}

void CTavrixCtrl::SetLoadLocalKey(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, Request(code::LocalKey, Value));
}

void CTavrixCtrl::SetLoadRemoteMeasure(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, Request(code::RemoteSense, Value));
}

void CTavrixCtrl::SetLoadTriggerMode(std::int16_t Index, std::int16_t Value) {
  impl_->WriteStep(Index, Request(code::TriggerMode, Value));
}

void CTavrixCtrl::SetGetLoadTriggerMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadTriggerMode));
}

void CTavrixCtrl::SetLoadSendTrigger(std::int16_t Index) { impl_->WriteStep(Index, Request(code::Trigger)); }

void CTavrixCtrl::SetLoadRunMode(std::int16_t Index, std::int16_t Mode) {
  impl_->WriteStep(Index, Request(code::RunMode, Mode));
}

void CTavrixCtrl::SetGetLoadWorkMode(std::int16_t Index) { impl_->WriteStep(Index, Request(code::ReadRunMode)); }
void CTavrixCtrl::SetLoadReadGoNgData(std::int16_t Index) { impl_->WriteStep(Index, Request(code::ReadInputs)); }
void CTavrixCtrl::SetLoadReadModel(std::int16_t Index) { impl_->WriteStep(Index, Request(code::ReadModel)); }
void CTavrixCtrl::SetGetLoadBarCode(std::int16_t Index) { impl_->WriteStep(Index, Request(code::ReadBarCode)); }

}  // namespace tavrix
