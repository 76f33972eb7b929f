// CSenvoroCtrl: creation, opening and closing ports, and the getters.
#include "link/senvoro/senvoro_ctrl.h"

#include "link/protocol/reply_decoder.h"
#include "link/senvoro/senvoro_ctrl_impl.h"
#include "link/serial/port_map.h"

namespace senvoro {
namespace {

// The work mode reported for a port without a slot; it lies outside modes 0..3.
constexpr std::int16_t kWorkModeWithoutSlot = 5;

// A value of the port's slot; zero when the port has no slot.
template <typename T>
T ValueOf(const PortSlot* slot, T PortValues::*member) {
  // Reads `member` of the slot's PortValues through a pointer to member, so one helper serves
  // every numeric getter.
  return slot ? slot->values.*member : T{};
}

// Trims a text of the port's slot, keeps the trimmed text and returns it; empty without a slot.
std::string TrimKept(PortSlot* slot, std::string PortValues::*member) {
  if (!slot) return "";
  std::string& text = slot->values.*member;
  // The trimmed text is written back into the slot, so later reads of the field see it trimmed;
  // trimming it again changes nothing.
  text = loadlink::TrimmedText(text);
  return text;
}

}  // namespace

// Every constructor creates the Impl; the window and engine come only with CreateControlWindow.
CSenvoroCtrl::CSenvoroCtrl() : impl_(std::make_shared<Impl>()) {}

// Creates the window at once; its result is not returned, so HasControlWindow is the way to tell
// whether it worked.
CSenvoroCtrl::CSenvoroCtrl(PostFunction post) : CSenvoroCtrl() { CreateControlWindow(std::move(post)); }

// Destroys the window when the control goes away, as DestroyControlWindow would.
CSenvoroCtrl::~CSenvoroCtrl() { impl_->DestroyWindow(); }

bool CSenvoroCtrl::CreateControlWindow(PostFunction post) { return impl_->CreateWindow(std::move(post)); }
void CSenvoroCtrl::DestroyControlWindow() { impl_->DestroyWindow(); }
bool CSenvoroCtrl::HasControlWindow() const { return impl_->HasEngine(); }

// Each call replaces the earlier callback.
void CSenvoroCtrl::SetReceiveDataCallback(std::function<void()> callback) { impl_->receiveData = std::move(callback); }

void CSenvoroCtrl::SetFastFraming(std::int16_t Value) {
  // The setting is kept for links created later, then applied to every slot that holds a link now.
  impl_->fastFraming = Value != 0;
  for (PortSlot& slot : impl_->slots) {
    if (slot.link) slot.link->SetFastFraming(Value != 0);
  }
}

bool CSenvoroCtrl::IsWindowVisible() const { return impl_->windowVisible; }
bool CSenvoroCtrl::SendIndicator() const { return impl_->sendIndicator; }
bool CSenvoroCtrl::ReceiveIndicator() const { return impl_->receiveIndicator; }

// --- Ports and settings ----------------------------------------------------------------------------

std::int16_t CSenvoroCtrl::SetLoadCommOpen(std::int16_t Port, std::int32_t Bps, std::int16_t) {
  // The slot is marked opened only after OpenPort succeeds; the result is 1 when the port opened
  // and 0 when it did not.
  if (!impl_->OpenPort(Port, Bps)) return 0;
  impl_->SlotOf(Port)->opened = true;
  return 1;
}

void CSenvoroCtrl::SetLoadStartComm(std::int16_t Port) {
  PortSlot* slot = impl_->SlotOf(Port);
  // Nothing happens for a port without a slot or for one already opened.
  if (!slot || slot->opened) return;
  // The start port may land in this very slot (port 0 names the first unused one): the slot
  // pointer stays valid, as the slots never move while the engine exists.
  if (impl_->OpenPort(kStartPort, impl_->baud)) slot->opened = true;
}

void CSenvoroCtrl::SetLoadStopComm(std::int16_t Port) {
  // The port only has to have a slot; closing then stops every port, not just this one.
  if (!impl_->SlotOf(Port)) return;
  impl_->CloseAllPorts();
  // Every port is closed now, so none of them counts as opened any more.
  for (PortSlot& slot : impl_->slots) slot.opened = false;
}

void CSenvoroCtrl::SetLoadCommBaudrate(std::int16_t Port, std::int32_t Value) {
  // One baud rate is kept for the whole control, not one per port, and SetLoadStartComm opens with
  // it.
  if (impl_->SlotOf(Port)) impl_->baud = Value;
}

void CSenvoroCtrl::SetLoadAddress(std::int16_t Port, std::int16_t Value) {
  // In the same way, one recorded address is kept for the whole control.
  if (impl_->SlotOf(Port)) impl_->recordedAddress = Value;
}

void CSenvoroCtrl::SetLoadCommPort(std::int16_t) {}
void CSenvoroCtrl::SetLoadIsSingle(std::int16_t, std::int16_t) {}
void CSenvoroCtrl::SetCommParity(std::int16_t, std::int16_t) {}

void CSenvoroCtrl::SetWindowVisible(std::int16_t Value) {
  // Only hiding takes effect, and only while the engine exists and the window is visible; a
  // nonzero value changes nothing.
  if (impl_->HasEngine() && impl_->windowVisible && Value == 0) impl_->windowVisible = false;
}

// --- Getters --------------------------------------------------------------------------------------

std::int16_t CSenvoroCtrl::GetCommPortCur() { return impl_->HasEngine() ? impl_->notifiedPort : 0; }
// Zero without an engine, whatever address was last received.
std::int16_t CSenvoroCtrl::GetLoadAddress() { return impl_->HasEngine() ? impl_->loadAddress : 0; }

std::int16_t CSenvoroCtrl::GetLoadIsHaveNewData(std::int16_t Port) {
  return ValueOf(impl_->SlotOf(Port), &PortValues::haveNewData);
}

std::int16_t CSenvoroCtrl::GetLoadReturnParam(std::int16_t Port) {
  const PortSlot* slot = impl_->SlotOf(Port);
  // Byte 0 holds the status byte after a status reply and the data byte after a one-byte read, so
  // this returns whichever of them came last.
  return slot ? slot->reply.state.bytes[0] : 0;
}

std::int16_t CSenvoroCtrl::GetLoadWorkMode(std::int16_t Port) {
  const PortSlot* slot = impl_->SlotOf(Port);
  // Reads the same byte as GetLoadReturnParam; only the value returned without a slot differs.
  return slot ? slot->reply.state.bytes[0] : kWorkModeWithoutSlot;
}

// Shares byte 0 with the work mode, so it reflects whichever one-byte reply came last.
std::int16_t CSenvoroCtrl::GetLoadListOperationMode(std::int16_t Port) { return GetLoadWorkMode(Port); }

std::int32_t CSenvoroCtrl::GetLoadDroppedFrames(std::int16_t Port) {
  const PortSlot* slot = impl_->SlotOf(Port);
  // Zero without a slot.
  return slot ? slot->droppedFrames : 0;
}

void CSenvoroCtrl::GetLoadDatas(std::int16_t Port, double* Voltage, double* Current, double* Power,
                                std::int16_t* OpterateState, std::int16_t* QueryState) {
  const PortSlot* slot = impl_->SlotOf(Port);
  // Without a slot every output keeps its earlier value; a null pointer skips just that one
  // output.
  if (!slot) return;
  const PortValues& v = slot->values;
  if (Voltage) *Voltage = v.voltage;
  if (Current) *Current = v.current;
  if (Power) *Power = v.power;
  if (OpterateState) *OpterateState = v.operation;
  if (QueryState) *QueryState = static_cast<std::int16_t>(v.query);
}

void CSenvoroCtrl::GetLoadReadedDatas(std::int16_t Port, double* Voltage, double* Current, double* Power,
                                      std::int16_t* Operation, std::int16_t* Query) {
  // Gives the same values as GetLoadDatas.
  GetLoadDatas(Port, Voltage, Current, Power, Operation, Query);
}

double CSenvoroCtrl::GetLoadVoltage(std::int16_t Port) { return ValueOf(impl_->SlotOf(Port), &PortValues::voltage); }
double CSenvoroCtrl::GetLoadCurrent(std::int16_t Port) { return ValueOf(impl_->SlotOf(Port), &PortValues::current); }
double CSenvoroCtrl::GetLoadPower(std::int16_t Port) { return ValueOf(impl_->SlotOf(Port), &PortValues::power); }

std::int16_t CSenvoroCtrl::GetLoadOperation(std::int16_t Port) {
  return ValueOf(impl_->SlotOf(Port), &PortValues::operation);
}

std::int16_t CSenvoroCtrl::GetLoadQuery(std::int16_t Port) {
  return static_cast<std::int16_t>(ValueOf(impl_->SlotOf(Port), &PortValues::query));
}

double CSenvoroCtrl::GetLoadOperationModeValue(std::int16_t Port) {
  return ValueOf(impl_->SlotOf(Port), &PortValues::operationModeValue);
}

std::int16_t CSenvoroCtrl::GetLoadOperationMode(std::int16_t Port) {
  return ValueOf(impl_->SlotOf(Port), &PortValues::operationMode);
}

double CSenvoroCtrl::GetLoadBatteriesMinVoltage(std::int16_t Port) {
  return ValueOf(impl_->SlotOf(Port), &PortValues::batteriesMinVoltage);
}
double CSenvoroCtrl::GetLoadOnValue(std::int16_t Port) { return ValueOf(impl_->SlotOf(Port), &PortValues::loadOnValue); }
std::int16_t CSenvoroCtrl::GetLoadOnState(std::int16_t Port) {
  return ValueOf(impl_->SlotOf(Port), &PortValues::loadOnState);
}

double CSenvoroCtrl::GetLoadMaxVoltage(std::int16_t Port) { return ValueOf(impl_->SlotOf(Port), &PortValues::maxVoltage); }
double CSenvoroCtrl::GetLoadMaxCurrent(std::int16_t Port) { return ValueOf(impl_->SlotOf(Port), &PortValues::maxCurrent); }
double CSenvoroCtrl::GetLoadMaxPower(std::int16_t Port) { return ValueOf(impl_->SlotOf(Port), &PortValues::maxPower); }

// Each of these trims the kept text in place before returning it; without a slot the text is
// empty.
std::string CSenvoroCtrl::GetLoadModel(std::int16_t Port) { return TrimKept(impl_->SlotOf(Port), &PortValues::model); }
std::string CSenvoroCtrl::GetLoadVersion(std::int16_t Port) { return TrimKept(impl_->SlotOf(Port), &PortValues::version); }
std::string CSenvoroCtrl::GetLoadBarCode(std::int16_t Port) { return TrimKept(impl_->SlotOf(Port), &PortValues::barCode); }

// These forward to PortMap's class-level settings, which every control in the process shares.
void SetPortDataDirectory(const std::string& directory) { loadlink::PortMap::SetDataDirectory(directory); }
void SetPortDevice(int com, const std::string& devicePath) { loadlink::PortMap::SetOverride(com, devicePath); }
void ClearPortDevices() { loadlink::PortMap::ClearOverrides(); }

}  // namespace senvoro
