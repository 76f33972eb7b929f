// CTavrixCtrl: creation, the connection methods and the getters.
#include "link/tavrix/tavrix_ctrl.h"

#include <algorithm>
#include <vector>

#include "link/protocol/reply_decoder.h"
#include "link/tavrix/tavrix_ctrl_impl.h"

namespace tavrix {
namespace {

constexpr std::int16_t kWorkModeWithoutEngine = 5;

// Trims the kept text and returns it.
std::string TrimKept(std::string& text) {
  text = loadlink::TrimmedText(text);
  return text;
}

}  // namespace

// Impl is held by a shared_ptr because the ready handler installed by CreateWindow keeps only a
// weak reference to it, so a notification posted after the control is gone locks nothing and is
// dropped.
CTavrixCtrl::CTavrixCtrl() : impl_(std::make_shared<Impl>()) {}

CTavrixCtrl::CTavrixCtrl(PostFunction post) : CTavrixCtrl() { CreateControlWindow(std::move(post)); }

// Closing the ports here stops the monitor threads before Impl is released; Impl's own destructor
// repeats this, which then finds no engine.
CTavrixCtrl::~CTavrixCtrl() { impl_->DestroyWindow(); }

bool CTavrixCtrl::CreateControlWindow(PostFunction post) { return impl_->CreateWindow(std::move(post)); }
void CTavrixCtrl::DestroyControlWindow() { impl_->DestroyWindow(); }
bool CTavrixCtrl::HasControlWindow() const { return impl_->HasEngine(); }

void CTavrixCtrl::SetReceiveDataCallback(std::function<void()> callback) { impl_->receiveData = std::move(callback); }

// The trace is kept in Impl first so that CreateControlWindow can hand it to an engine made later;
// only after that copy is the argument moved into a running engine.
void CTavrixCtrl::SetTraceFunction(TraceFunction trace) {
  impl_->trace = trace;
  if (impl_->engine) impl_->engine->SetTrace(std::move(trace));
}

// Kept for an engine created later, and passed on at once to one that exists.
void CTavrixCtrl::SetFastFraming(std::int16_t Value) {
  impl_->fastFraming = Value != 0;
  if (impl_->engine) impl_->engine->SetFastFraming(Value != 0);
}

bool CTavrixCtrl::IsWindowVisible() const { return impl_->windowVisible; }
bool CTavrixCtrl::SendIndicator() const { return impl_->sendIndicator; }
bool CTavrixCtrl::ReceiveIndicator() const { return impl_->receiveIndicator; }

// --- Connection and configuration ---------------------------------------------------------------

void CTavrixCtrl::SetCommPort(std::int16_t Value) { impl_->singlePort = Value; }
// Used by SetCommStart for each port it opens.
void CTavrixCtrl::SetCommBaudrate(std::int32_t Value) { impl_->baud = Value; }
// The parity and single-load setters accept their values and ignore them.
void CTavrixCtrl::SetCommParity(std::int16_t, std::int16_t) {}
void CTavrixCtrl::SetLoadIsSingle(std::int16_t, std::int16_t) {}

// Stored so that a later CreateControlWindow can pass the mode to the new engine.
void CTavrixCtrl::SetCommPortSingeOrMul(std::int16_t Value) {
  impl_->multiPortFlag = Value;
  if (impl_->engine) impl_->engine->SetMultiPortMode(Value != 0);
}

void CTavrixCtrl::SetAddrFF(std::int16_t bFF) {
  impl_->addressFFFlag = bFF;
  if (impl_->engine) impl_->engine->SetAddressFF(bFF != 0);
}

void CTavrixCtrl::SetCommPortParam(std::int16_t m_nPortCount, const std::int32_t* m_aPortArray) {
  Impl& d = *impl_;
  // Nothing changes without an engine, with a negative count, or with a positive count and no
  // array; a count of 0 empties the list.
  if (!d.engine || m_nPortCount < 0 || (m_nPortCount > 0 && !m_aPortArray)) return;
  // A port named again is the load named before: it is opened, sent to, waited for, given its
  // share and read back once.
  std::vector<std::int32_t> distinct;
  // At most kMaxListPorts entries are read, and the first naming of each port keeps its place: {3,
  // 5, 3, 7} becomes {3, 5, 7} with a count of 3.
  for (int i = 0; i < std::min<int>(m_nPortCount, kMaxListPorts); ++i) {
    const std::int32_t port = m_aPortArray[i];
    if (std::find(distinct.begin(), distinct.end(), port) == distinct.end()) distinct.push_back(port);
  }
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    // An entry that now names another port has not been opened yet.
    if (d.portList[i] != distinct[i]) d.portOpened[i] = false;
    d.portList[i] = distinct[i];
  }
  // A set of replies is complete once each distinct load has answered, and disagreements recorded
  // for the old list no longer apply.
  d.portListCount = static_cast<std::int16_t>(distinct.size());
  d.engine->SetExpectedReplies(d.portListCount);
  d.engine->SetPortList(d.PortList());
  d.mismatches.reset();
}

void CTavrixCtrl::SetLoadAddress(std::int16_t Address) {
  // The address is handed to the engine only while the configured single port is open.
  if (impl_->PortOpen(impl_->singlePort)) impl_->engine->SetStoredAddress(impl_->singlePort, Address);
}

std::int16_t CTavrixCtrl::SetCommStart() {
  Impl& d = *impl_;
  // Without an engine this reports success and opens nothing.
  if (!d.engine) return 1;
  if (!d.IsMultiPort()) {
    // The configured port is already open, so it is not opened again.
    if (d.singlePortOpen != 0 && d.singlePortOpen == d.singlePort) return 1;
    d.portListCount = 1;
    d.engine->SetExpectedReplies(1);
    // singlePortOpen holds the port number on success and 0 after a failure.
    d.singlePortOpen = d.engine->OpenPort(d.singlePort, d.baud) ? d.singlePort : 0;
    return d.singlePortOpen != 0 ? 1 : 0;
  }
  // Only entries not yet opened are tried, in list order; the first failure returns 0 and leaves
  // later entries closed, while those already open stay open, so a retry tries only the rest.
  for (std::size_t i = 0; i < static_cast<std::size_t>(d.portListCount); ++i) {
    if (d.portOpened[i]) continue;
    d.portOpened[i] = d.engine->OpenPort(d.portList[i], d.baud);
    if (!d.portOpened[i]) return 0;
  }
  return 1;
}

void CTavrixCtrl::SetCommStop() {
  Impl& d = *impl_;
  if (!d.engine) return;
  d.engine->CloseAllPorts();
  // Every port is closed now, whichever mode opened it.
  d.singlePortOpen = 0;
  d.portOpened.fill(false);
}

// The parity argument is ignored, and without an engine nothing is opened.
std::int16_t CTavrixCtrl::SetLoadCommOpen(std::int16_t Port, std::int32_t Bps, std::int16_t) {
  Impl& d = *impl_;
  if (!d.engine) return 0;
  const bool opened = d.engine->OpenPort(Port, Bps);
  // Only this port counts as the open single port: SetCommStart still opens the configured one.
  if (opened) d.singlePortOpen = Port;
  else if (d.singlePortOpen == Port) d.singlePortOpen = 0;
  return opened ? 1 : 0;
}

void CTavrixCtrl::SetWindowVisible(std::int16_t Value) {
  // This can only hide the window: a nonzero value changes nothing, and only CreateControlWindow
  // sets it visible.
  if (impl_->HasEngine() && impl_->windowVisible && Value == 0) impl_->windowVisible = false;
}

// --- Getters --------------------------------------------------------------------------------------

std::int16_t CTavrixCtrl::GetCommPortCur() { return impl_->HasEngine() ? impl_->values.notifiedPort : 0; }
// Each getter returns what HandleNotification last applied, or 0 without an engine; none of them
// sends anything to the load.
std::int16_t CTavrixCtrl::GetLoadAddress() { return impl_->HasEngine() ? impl_->values.address : 0; }
std::int16_t CTavrixCtrl::GetLoadIsHaveNewData() { return impl_->HasEngine() ? impl_->values.haveNewData : 0; }
double CTavrixCtrl::GetLoadVoltage() { return impl_->HasEngine() ? impl_->values.voltage : 0.0; }
double CTavrixCtrl::GetLoadCurrent() { return impl_->HasEngine() ? impl_->values.current : 0.0; }
double CTavrixCtrl::GetLoadPower() { return impl_->HasEngine() ? impl_->values.power : 0.0; }
std::int16_t CTavrixCtrl::GetLoadOperation() { return impl_->HasEngine() ? impl_->values.operation : 0; }

std::int16_t CTavrixCtrl::GetLoadQuery() {
  // The query bits are returned as a signed 16-bit value, so a word with its top bit set reads
  // negative: 65535 reads as -1.
  return impl_->HasEngine() ? static_cast<std::int16_t>(impl_->values.query) : 0;
}

void CTavrixCtrl::GetLoadDatas(std::int16_t Port, double* Voltage, double* Current, double* Power,
                               std::int16_t* OpterateState, std::int16_t* QueryState) {
  // Port only decides whether anything is written. The values are those of the last notification,
  // whichever port it reported, and null pointers are skipped.
  if (!impl_->PortOpen(Port)) return;
  if (Voltage) *Voltage = GetLoadVoltage();
  if (Current) *Current = GetLoadCurrent();
  if (Power) *Power = GetLoadPower();
  if (OpterateState) *OpterateState = GetLoadOperation();
  if (QueryState) *QueryState = GetLoadQuery();
}

void CTavrixCtrl::GetLoadReadedDatas(std::int16_t Port, double* Voltage, double* Current, double* Power,
                                     std::int16_t* Operation, std::int16_t* Query) {
  GetLoadDatas(Port, Voltage, Current, Power, Operation, Query);
}

// The port argument is ignored; the value comes from the last maximum read-back.
double CTavrixCtrl::GetLoadMaxVoltage(std::int16_t) { return impl_->HasEngine() ? impl_->values.maxVoltage : 0.0; }
double CTavrixCtrl::GetLoadMaxCurrent(std::int16_t) { return impl_->HasEngine() ? impl_->values.maxCurrent : 0.0; }
double CTavrixCtrl::GetLoadMaxPower(std::int16_t) { return impl_->HasEngine() ? impl_->values.maxPower : 0.0; }

double CTavrixCtrl::GetLoadBatteriesMinVoltage(std::int16_t) {
  return impl_->HasEngine() ? impl_->values.batteriesMinVoltage : 0.0;
}
double CTavrixCtrl::GetLoadOnValue(std::int16_t) { return impl_->HasEngine() ? impl_->values.loadOnValue : 0.0; }
std::int16_t CTavrixCtrl::GetLoadOnState(std::int16_t) { return impl_->HasEngine() ? impl_->values.loadOnState : 0; }

double CTavrixCtrl::GetLoadOperationModeValue() {
  return impl_->HasEngine() ? impl_->values.operationModeValue : 0.0;
}

std::int16_t CTavrixCtrl::GetLoadOperationMode(std::int16_t) {
  return impl_->HasEngine() ? impl_->values.operationMode : 0;
}

std::int16_t CTavrixCtrl::GetLoadWorkMode() {
  const Impl& d = *impl_;
  if (!d.engine) return kWorkModeWithoutEngine;
  // A single port number without a slot reads as a cleared slot.
  if (!d.IsMultiPort()) return d.DeliveredByte0(d.singlePort);
  // Byte 0 is ANDed over the list, so a bit stays set only if every load set it: 0x05 and 0x04
  // give 0x04. An empty list gives 255.
  std::uint8_t combined = 255;
  for (std::int32_t port : d.PortList()) combined &= d.DeliveredByte0(port);
  return combined;
}

std::int16_t CTavrixCtrl::GetLoadListOperationMode() { return GetLoadWorkMode(); }

std::int16_t CTavrixCtrl::GetLoadReadBackMismatch(std::int16_t Code) {
  const Impl& d = *impl_;
  // mismatches holds one bit per reply code, and a code outside its range reads as agreement.
  if (!d.engine || !d.IsMultiPort() || Code < 0 || Code >= static_cast<std::int16_t>(d.mismatches.size())) return 0;
  if (Code != 0) return d.mismatches.test(static_cast<std::size_t>(Code)) ? Code : 0;
  // Code 0 scans upward from 1, so the lowest code in disagreement is returned.
  for (std::size_t code = 1; code < d.mismatches.size(); ++code) {
    if (d.mismatches.test(code)) return static_cast<std::int16_t>(code);
  }
  return 0;
}

std::int16_t CTavrixCtrl::GetLoadReturnParam(std::int16_t Port) {
  // Byte 0 of this port's reply in the snapshot last delivered, or 0 while the port is not open.
  return impl_->PortOpen(Port) ? impl_->DeliveredByte0(Port) : 0;
}

// Each text getter trims the stored text in place and returns a copy.
std::string CTavrixCtrl::GetLoadModel() { return impl_->HasEngine() ? TrimKept(impl_->values.model) : ""; }
std::string CTavrixCtrl::GetLoadVersion() { return impl_->HasEngine() ? TrimKept(impl_->values.version) : ""; }
std::string CTavrixCtrl::GetLoadBarCode() { return impl_->HasEngine() ? TrimKept(impl_->values.barCode) : ""; }

}  // namespace tavrix
