/*
 * Implements the LoadLink interface by calling, for each method, the member control's method of
 * the same name with the same arguments in the same order, and returning its result unchanged. The
 * adapter adds no state, no checks and no conversions of its own. What a call does on the line,
 * and any order of calls it needs, is therefore decided by the control alone.
 */
#include "app/core/tavrix_link.h"

namespace veldar {

// The callback is moved into the control's setter; the adapter itself keeps nothing of it.
void TavrixLink::SetReceiveDataCallback(std::function<void()> callback) { control_.SetReceiveDataCallback(std::move(callback)); }
// Parameter names such as bFF mirror the control's own; a method renamed in the control has to be
// renamed here and in LoadLink alike, because override binds the name.
void TavrixLink::SetAddrFF(std::int16_t bFF) { control_.SetAddrFF(bFF); }
void TavrixLink::SetCommPortSingeOrMul(std::int16_t Value) { control_.SetCommPortSingeOrMul(Value); }
void TavrixLink::SetCommStop() { control_.SetCommStop(); }
void TavrixLink::SetCommPort(std::int16_t Value) { control_.SetCommPort(Value); }
void TavrixLink::SetCommBaudrate(std::int32_t Value) { control_.SetCommBaudrate(Value); }
// The count and the pointer are handed on as they are: the adapter neither reads the array nor
// keeps the pointer, so the array's lifetime is settled between the caller and the control.
void TavrixLink::SetCommPortParam(std::int16_t m_nPortCount, const std::int32_t* m_aPortArray) { control_.SetCommPortParam(m_nPortCount, m_aPortArray); }
std::int16_t TavrixLink::SetCommStart() { return control_.SetCommStart(); }
void TavrixLink::SetLoadAddress(std::int16_t Address) { control_.SetLoadAddress(Address); }
void TavrixLink::SetWindowVisible(std::int16_t Value) { control_.SetWindowVisible(Value); }
std::int16_t TavrixLink::GetCommPortCur() { return control_.GetCommPortCur(); }
void TavrixLink::SetFastFraming(std::int16_t Value) { control_.SetFastFraming(Value); }
void TavrixLink::SetLoadStepsCount(std::int16_t Count) { control_.SetLoadStepsCount(Count); }
void TavrixLink::SetLoadSendOneCommBuf(std::int16_t Value) { control_.SetLoadSendOneCommBuf(Value); }
std::int16_t TavrixLink::StepCommand(std::int16_t Index) { return control_.StepCommand(Index); }
void TavrixLink::SetLoadControlMode(std::int16_t Index, std::int16_t Value) { control_.SetLoadControlMode(Index, Value); }
void TavrixLink::SetLoadInputState(std::int16_t Index, std::int16_t Value) { control_.SetLoadInputState(Index, Value); }
// The three maximum setters share one shape, an index and a double, and each goes to its own
// control method; types alone would not catch a call to the wrong one.
void TavrixLink::SetLoadMaxVoltage(std::int16_t Index, double Value) { control_.SetLoadMaxVoltage(Index, Value); }
void TavrixLink::SetLoadMaxCurrent(std::int16_t Index, double Value) { control_.SetLoadMaxCurrent(Index, Value); }
void TavrixLink::SetLoadMaxPower(std::int16_t Index, double Value) { control_.SetLoadMaxPower(Index, Value); }
void TavrixLink::SetLoadOperationMode(std::int16_t Index, std::int16_t Mode) { control_.SetLoadOperationMode(Index, Mode); }
void TavrixLink::SetLoadReadOperationMode(std::int16_t Index) { control_.SetLoadReadOperationMode(Index); }
// Index, Mode and the value go on in this order; Index and Mode are both int16, so a swap at a
// call site compiles unnoticed.
void TavrixLink::SetLoadOperationModeValue(std::int16_t Index, std::int16_t Mode, double Value) { control_.SetLoadOperationModeValue(Index, Mode, Value); }
void TavrixLink::SetLoadReadOperationModeValue(std::int16_t Index, std::int16_t Mode) { control_.SetLoadReadOperationModeValue(Index, Mode); }
void TavrixLink::SetGetLoadListOperationMode(std::int16_t Index) { control_.SetGetLoadListOperationMode(Index); }
void TavrixLink::SetLoadLocalKey(std::int16_t Index, std::int16_t Value) { control_.SetLoadLocalKey(Index, Value); }
void TavrixLink::SetLoadRemoteMeasure(std::int16_t Index, std::int16_t Value) { control_.SetLoadRemoteMeasure(Index, Value); }
void TavrixLink::SetLoadRunMode(std::int16_t Index, std::int16_t Mode) { control_.SetLoadRunMode(Index, Mode); }
void TavrixLink::SetGetLoadWorkMode(std::int16_t Index) { control_.SetGetLoadWorkMode(Index); }
void TavrixLink::SetLoadReadGoNgData(std::int16_t Index) { control_.SetLoadReadGoNgData(Index); }
void TavrixLink::SetLoadReadModel(std::int16_t Index) { control_.SetLoadReadModel(Index); }
void TavrixLink::SetGetLoadBarCode(std::int16_t Index) { control_.SetGetLoadBarCode(Index); }
// The four doubles are passed in the declared order StartA, DelayA, StartB, DelayB; a swap among
// them still compiles, so this order must match the control's parameters exactly.
void TavrixLink::SetLoadTranValue(std::int16_t Index, std::int16_t Mode, double StartA, double DelayA, double StartB,
                                  double DelayB, std::int16_t TriggerMode) {
  control_.SetLoadTranValue(Index, Mode, StartA, DelayA, StartB, DelayB, TriggerMode);
}
void TavrixLink::SetLoadTriggerMode(std::int16_t Index, std::int16_t Value) { control_.SetLoadTriggerMode(Index, Value); }
void TavrixLink::SetLoadSendTrigger(std::int16_t Index) { control_.SetLoadSendTrigger(Index); }
// Port and Index are both int16 and go in that order; SetLoadOnValue and SetLoadOnState take only
// Index while their SetGet counterparts take Port first, so argument order is worth checking
// against the control.
void TavrixLink::SetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index, double Value) { control_.SetLoadBatteriesMinVoltage(Port, Index, Value); }
void TavrixLink::SetGetLoadBatteriesMinVoltage(std::int16_t Port, std::int16_t Index) { control_.SetGetLoadBatteriesMinVoltage(Port, Index); }
void TavrixLink::SetLoadOnValue(std::int16_t Index, double Value) { control_.SetLoadOnValue(Index, Value); }
void TavrixLink::SetGetLoadOnValue(std::int16_t Port, std::int16_t Index) { control_.SetGetLoadOnValue(Port, Index); }
void TavrixLink::SetLoadOnState(std::int16_t Index, std::int16_t Value) { control_.SetLoadOnState(Index, Value); }
void TavrixLink::SetGetLoadOnState(std::int16_t Port, std::int16_t Index) { control_.SetGetLoadOnState(Port, Index); }
// The control's int16 is returned as is; the adapter caches nothing, so each call asks the control
// afresh.
std::int16_t TavrixLink::GetLoadIsHaveNewData() { return control_.GetLoadIsHaveNewData(); }
std::int16_t TavrixLink::GetLoadReturnParam(std::int16_t Port) { return control_.GetLoadReturnParam(Port); }
std::int16_t TavrixLink::GetLoadOperationMode(std::int16_t Port) { return control_.GetLoadOperationMode(Port); }
// Unlike GetLoadOperationMode, this getter takes no Port; each signature follows the control's.
double TavrixLink::GetLoadOperationModeValue() { return control_.GetLoadOperationModeValue(); }
std::int16_t TavrixLink::GetLoadListOperationMode() { return control_.GetLoadListOperationMode(); }
std::int16_t TavrixLink::GetLoadWorkMode() { return control_.GetLoadWorkMode(); }
// The control's string is returned by value, so the caller holds its own string object.
std::string TavrixLink::GetLoadModel() { return control_.GetLoadModel(); }
std::string TavrixLink::GetLoadBarCode() { return control_.GetLoadBarCode(); }
std::int16_t TavrixLink::GetLoadAddress() { return control_.GetLoadAddress(); }
double TavrixLink::GetLoadVoltage() { return control_.GetLoadVoltage(); }
double TavrixLink::GetLoadCurrent() { return control_.GetLoadCurrent(); }
double TavrixLink::GetLoadPower() { return control_.GetLoadPower(); }
std::int16_t TavrixLink::GetLoadOperation() { return control_.GetLoadOperation(); }
std::int16_t TavrixLink::GetLoadQuery() { return control_.GetLoadQuery(); }
// The per-port getters take Port alone, with no Index, matching the control's signatures.
double TavrixLink::GetLoadBatteriesMinVoltage(std::int16_t Port) { return control_.GetLoadBatteriesMinVoltage(Port); }
double TavrixLink::GetLoadOnValue(std::int16_t Port) { return control_.GetLoadOnValue(Port); }
std::int16_t TavrixLink::GetLoadOnState(std::int16_t Port) { return control_.GetLoadOnState(Port); }
}  // namespace veldar
