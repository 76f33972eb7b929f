// CSenvoroCtrl: the ports' step tables, the step setters and sending.
#include "link/senvoro/senvoro_ctrl.h"

#include "link/protocol/frame_codec.h"
#include "link/protocol/mode_commands.h"
#include "link/senvoro/senvoro_ctrl_impl.h"

namespace senvoro {
namespace {

namespace code = loadlink::code;
using loadlink::ModeCommand;
using loadlink::ValidMode;

// A request step carrying at most value1.
Step Request(int command, double value1 = 0) { return Step{command, value1}; }

}  // namespace

void CSenvoroCtrl::SetLoadStepsCount(std::int16_t Port, std::int16_t Index) {
  if (PortSlot* slot = impl_->SlotOf(Port)) slot->steps.SetCount(Index);
}

void CSenvoroCtrl::SetLoadRunStep(std::int16_t Port, std::int16_t Index) {
  if (PortSlot* slot = impl_->SlotOf(Port)) slot->steps.SetCurrent(Index);
}

void CSenvoroCtrl::SetLoadSendOneCommBuf(std::int16_t Port, std::int16_t Value) {
  PortSlot* slot = impl_->SlotOf(Port);
  if (!slot) return;
  slot->steps.SetCurrent(Value);
  impl_->SendCurrentStep(*slot);
}

void CSenvoroCtrl::SetLoadReadInputDatas(std::int16_t Port) {
  PortSlot* slot = impl_->SlotOf(Port);
  if (!slot) return;
  slot->steps.ReplaceWith(Request(code::ReadInputs));
  impl_->SendCurrentStep(*slot);
}

void CSenvoroCtrl::SetLoadLocalKey(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, Request(code::LocalKey, Value));
}

void CSenvoroCtrl::SetLoadOperationModeValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode, double Value) {
  if (ValidMode(Mode)) impl_->WritePortStep(Port, Index, Request(ModeCommand(code::SetCcCurrent, Mode), Value));
}

void CSenvoroCtrl::SetLoadOperationMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, Request(code::SetMode, Mode));
}

void CSenvoroCtrl::SetLoadReadOperationModeValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  // Unlike the multi-load control, the port's operation mode is left as the load reported it.
  if (ValidMode(Mode)) impl_->WritePortStep(Port, Index, Request(ModeCommand(code::ReadCcCurrent, Mode)));
}

void CSenvoroCtrl::SetLoadReadOperationMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadMode));
}

void CSenvoroCtrl::SetLoadRemoteMeasure(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, Request(code::RemoteSense, Value));
}

void CSenvoroCtrl::SetLoadInputState(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, Request(code::InputState, Value));
}

void CSenvoroCtrl::SetLoadControlMode(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, Request(code::ControlMode, Value));
}

void CSenvoroCtrl::SetLoadReadModel(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadModel));
}

void CSenvoroCtrl::SetGetLoadBarCode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadBarCode));
}

void CSenvoroCtrl::SetLoadRunMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, Request(code::RunMode, Mode));
}

void CSenvoroCtrl::SetGetLoadWorkMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadRunMode));
}

void CSenvoroCtrl::SetGetLoadRunMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadRunModePair));
}

void CSenvoroCtrl::SetLoadListOperationMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, Request(code::ListOperationMode, Mode));
}

void CSenvoroCtrl::SetGetLoadListOperationMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadListOperationMode));
}

void CSenvoroCtrl::SetLoadListRepeatMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, Request(code::ListRepeatMode, Mode));
}

void CSenvoroCtrl::SetGetLoadListRepeatMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadListRepeatMode));
}

void CSenvoroCtrl::SetLoadListStepCount(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, Request(code::ListStepCount, Value));
}

void CSenvoroCtrl::SetGetLoadListStepCount(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadListStepCount));
}

void CSenvoroCtrl::SetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step,
                                           std::int16_t Mode, double Value, double Delay) {
  if (!ValidMode(Mode)) return;
  impl_->WritePortStep(Port, Index, senvoro::Step{ModeCommand(code::ListStepCc, Mode), Value, double(Step), Delay});
}

void CSenvoroCtrl::SetGetLoadListOneStepValue(std::int16_t Port, std::int16_t Index, std::int16_t Step,
                                              std::int16_t Mode) {
  if (ValidMode(Mode)) impl_->WritePortStep(Port, Index, Request(ModeCommand(code::ReadListStepCc, Mode), Step));
}

void CSenvoroCtrl::SetLoadListFileName(std::int16_t Port, std::int16_t Index, std::int16_t Value,
                                       const std::string& name) {
  PortSlot* slot = impl_->SlotOf(Port);
  if (!slot || !slot->steps.Write(Index, Request(code::ListFileName, Value))) return;
  slot->steps.SetFileName(name, Value);
}

void CSenvoroCtrl::SetLoadListSaveArea(std::int16_t Port, std::int16_t Index, std::int16_t Area) {
  impl_->WritePortStep(Port, Index, Request(code::ListSaveArea, Area));
}

void CSenvoroCtrl::SetLoadListSaveMode(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  impl_->WritePortStep(Port, Index, Request(code::ListSaveMode, Mode));
}

void CSenvoroCtrl::SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, Request(code::BatteryMinVoltage, Value));
}

void CSenvoroCtrl::SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadBatteryMinVoltage));
}

void CSenvoroCtrl::SetLoadOnValue(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, Request(code::LoadOnValue, Value));
}

void CSenvoroCtrl::SetGetLoadOnValue(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadLoadOnValue));
}

std::int16_t CSenvoroCtrl::SetLoadOnState(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, Request(code::LoadOnState, Value));
  return 0;
}

void CSenvoroCtrl::SetGetLoadOnState(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadLoadOnState));
}

void CSenvoroCtrl::SetLoadTriggerMode(std::int16_t Port, std::int16_t Index, std::int16_t Value) {
  impl_->WritePortStep(Port, Index, Request(code::TriggerMode, Value));
}

void CSenvoroCtrl::SetGetLoadTriggerMode(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadTriggerMode));
}

void CSenvoroCtrl::SetLoadSendTrigger(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::Trigger));
}

void CSenvoroCtrl::SetLoadMaxVoltage(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, Request(code::SetMaxVoltage, Value));
}

void CSenvoroCtrl::SetLoadMaxCurrent(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, Request(code::SetMaxCurrent, Value));
}

void CSenvoroCtrl::SetLoadMaxPower(std::int16_t Port, std::int16_t Index, double Value) {
  impl_->WritePortStep(Port, Index, Request(code::SetMaxPower, Value));
}

void CSenvoroCtrl::SetLoadReadMaxValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode) {
  if (ValidMode(Mode, 3)) impl_->WritePortStep(Port, Index, Request(ModeCommand(code::ReadMaxVoltage, Mode)));
}

void CSenvoroCtrl::SetLoadTranValue(std::int16_t Port, std::int16_t Index, std::int16_t Mode, double StartA,
                                    double DelayA, double StartB, double DelayB, std::int16_t TriggerMode) {
  if (!ValidMode(Mode)) return;
  impl_->WritePortStep(Port, Index, Step{ModeCommand(code::TransientCc, Mode), StartA, DelayA, StartB, DelayB, TriggerMode});
}

std::int16_t CSenvoroCtrl::SetLoadReadGoNgData(std::int16_t Port, std::int16_t Index) {
  impl_->WritePortStep(Port, Index, Request(code::ReadInputs));
  return 0;
}

}  // namespace senvoro
