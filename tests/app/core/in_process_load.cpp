/*
 * Implements the link interface over simulated loads kept in the test process. The Set... step
 * methods store requests in a fixed step table, and SetLoadSendOneCommBuf encodes one stored step
 * as a frame for each open target port. send logs the request code, answers it from a scripted
 * queue or from the load's state, applies loss and holding, and queues delivery on the context's
 * event loop. deliver decodes each reply into per-port reply state; once the expected number of
 * replies has arrived it builds a notification, applies it to the cached values and calls the
 * ReceiveData callback. The Get... methods read only those cached values or that notification.
 * Ports must be added with addLoad and opened with SetCommStart before sends reach them.
 */
#include "tests/app/core/in_process_load.h"

#include "link/protocol/reply_decoder.h"
#include "sim/model_catalog.h"
#include "sim/wire_format.h"

#include <QMetaObject>

#include <stdexcept>

namespace veldar::testing {

namespace code = loadlink::code;

namespace {
// Upper bound of the step table; SetLoadStepsCount clamps the usable count to it.
constexpr int kStepTableSize = 200;
// The first code of the four per-mode commands: CC, then CV, CW, CR two codes apart.
constexpr int kReadSetpointCc = code::ReadCcCurrent;
// Status answers that mean the load did not take the setting.
bool isRefusal(int status) { return status != loadlink::status::Ok; }
}  // namespace

// steps_ is sized once here, so any index below stepsCount_ (clamped to this size) is a valid
// slot.
InProcessLoads::InProcessLoads(QObject* context) : context_(context), steps_(kStepTableSize) {}

// Each queued delivery lambda holds its own copy of alive_, so after this flag is cleared a late
// delivery skips deliver instead of touching a destroyed object.
InProcessLoads::~InProcessLoads() { *alive_ = false; }

// Throws std::invalid_argument for a name not in the built-in catalog. ports_[port] creates the
// slot or replaces an earlier load on that port, keeping the slot's address (0 until
// SetLoadAddress). The clock lambda copies start_, so every load's time counts from this object's
// construction.
loadsim::LoadState& InProcessLoads::addLoad(int port, const std::string& model) {
  const loadsim::LoadModel* found = loadsim::FindBuiltInModel(model);
  if (!found) throw std::invalid_argument("unknown load model " + model);
  loadsim::PhysicsSettings physics;
  physics.noiseFraction = 0;  // exact readings
  Port& slot = ports_[port];
  slot.state = std::make_unique<loadsim::LoadState>(
      *found, loadsim::DefaultSerial(*found, port), slot.address, loadsim::Source{}, physics,
      [start = start_] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
  // PC control is switched on so the load acts on the commands it receives.
  slot.state->SetPcControl(true);
  return *slot.state;
}

// load and requests use at(), so they throw std::out_of_range for a port never added.
loadsim::LoadState& InProcessLoads::load(int port) { return *ports_.at(port).state; }

const std::vector<int>& InProcessLoads::requests(int port) const { return ports_.at(port).requests; }

// Pushes `times` copies of a status frame built with the port's current address. send takes them
// in turn before asking the load, so the load never sees those requests.
void InProcessLoads::answerWithStatus(int port, int requestCode, std::uint8_t status, int times) {
  Port& slot = ports_.at(port);
  loadsim::FrameData data{};
  data[0] = status;
  for (int i = 0; i < times; ++i) slot.scriptedAnswers[requestCode].push_back(loadsim::BuildFrame(slot.address, code::Status, data));
}

// The frame carries the request's own code, so the decoder takes it as the normal reply to that
// request.
void InProcessLoads::answerWithByte(int port, int requestCode, std::uint8_t firstByte) {
  Port& slot = ports_.at(port);
  loadsim::FrameData data{};
  data[0] = firstByte;
  slot.scriptedAnswers[requestCode].push_back(
      loadsim::BuildFrame(slot.address, static_cast<std::uint8_t>(requestCode), data));
}

void InProcessLoads::setAnswering(int port, bool answering) { ports_.at(port).answering = answering; }

// Overwrites any remaining count rather than adding to it.
void InProcessLoads::loseReplies(int port, int times) { ports_.at(port).repliesToLose = times; }

void InProcessLoads::setHolding(bool holding) { holding_ = holding; }

// Does nothing when no reply is held. The oldest held reply is delivered at once, within this
// call, not through the event loop.
void InProcessLoads::releaseReply() {
  if (held_.empty()) return;
  const Reply reply = held_.front();
  held_.pop_front();
  deliver(reply);
}

void InProcessLoads::SetReceiveDataCallback(std::function<void()> callback) { receiveData_ = std::move(callback); }
// Any nonzero argument sets these flags.
void InProcessLoads::SetAddrFF(std::int16_t bFF) { addressFF_ = bFF != 0; }
void InProcessLoads::SetCommPortSingeOrMul(std::int16_t Value) { multiPort_ = Value != 0; }

// Only closes ports; loads, scripted answers and request logs stay.
void InProcessLoads::SetCommStop() {
  for (auto& [number, port] : ports_) port.open = false;
}

void InProcessLoads::SetCommPort(std::int16_t Value) { singlePort_ = Value; }
void InProcessLoads::SetCommBaudrate(std::int32_t) {}

// Replaces the list with m_nPortCount entries copied from the array, duplicates included.
void InProcessLoads::SetCommPortParam(std::int16_t m_nPortCount, const std::int32_t* m_aPortArray) {
  portList_.assign(m_aPortArray, m_aPortArray + m_nPortCount);
}

// A port without a load cannot be opened; with several ports the first such port ends the start.
std::int16_t InProcessLoads::SetCommStart() {
  // Ports opened earlier in this loop stay open when a later one is missing. An empty list in
  // multi-port mode opens nothing and returns 1.
  for (int number : targetPorts()) {
    const auto found = ports_.find(number);
    if (found == ports_.end()) return 0;
    found->second.open = true;
  }
  return 1;
}

// Only the single port's address changes, and only once that port is open; ports used in
// multi-port mode keep theirs.
void InProcessLoads::SetLoadAddress(std::int16_t Address) {
  const auto found = ports_.find(singlePort_);
  if (found != ports_.end() && found->second.open) found->second.address = static_cast<std::uint8_t>(Address);
}

void InProcessLoads::SetWindowVisible(std::int16_t) {}
std::int16_t InProcessLoads::GetCommPortCur() { return values_.notifiedPort; }
void InProcessLoads::SetFastFraming(std::int16_t) {}

// Example: 300 becomes 200 and -5 becomes 0, so indexes checked against stepsCount_ are always
// inside steps_.
void InProcessLoads::SetLoadStepsCount(std::int16_t Count) { stepsCount_ = std::clamp<int>(Count, 0, kStepTableSize); }

// An index outside the current count is ignored; a step written here carries only value1.
void InProcessLoads::setStep(std::int16_t index, int requestCode, double value1) {
  if (index < 0 || index >= stepsCount_) return;
  steps_[index] = Step{requestCode, {value1}};
}

void InProcessLoads::SetLoadControlMode(std::int16_t Index, std::int16_t Value) { setStep(Index, code::ControlMode, Value); }
void InProcessLoads::SetLoadInputState(std::int16_t Index, std::int16_t Value) { setStep(Index, code::InputState, Value); }
void InProcessLoads::SetLoadMaxVoltage(std::int16_t Index, double Value) { setStep(Index, code::SetMaxVoltage, Value); }
void InProcessLoads::SetLoadMaxCurrent(std::int16_t Index, double Value) { setStep(Index, code::SetMaxCurrent, Value); }
void InProcessLoads::SetLoadMaxPower(std::int16_t Index, double Value) { setStep(Index, code::SetMaxPower, Value); }
void InProcessLoads::SetLoadOperationMode(std::int16_t Index, std::int16_t Mode) { setStep(Index, code::SetMode, Mode); }
void InProcessLoads::SetLoadReadOperationMode(std::int16_t Index) { setStep(Index, code::ReadMode); }

void InProcessLoads::SetLoadOperationModeValue(std::int16_t Index, std::int16_t Mode, double Value) {
  setRequest(Index, loadlink::request::OperationModeValue(Mode, Value));
}

void InProcessLoads::SetLoadReadOperationModeValue(std::int16_t Index, std::int16_t Mode) {
  values_.operationMode = Mode;
  // The mode is stored whatever its range. Example: Mode 2 selects code kReadSetpointCc + 4. A
  // mode outside 0..3 leaves the slot unchanged.
  if (Mode >= 0 && Mode < 4) setStep(Index, kReadSetpointCc + 2 * Mode);
}

void InProcessLoads::SetGetLoadListOperationMode(std::int16_t Index) { setStep(Index, code::ReadListOperationMode); }
void InProcessLoads::SetLoadLocalKey(std::int16_t Index, std::int16_t Value) { setStep(Index, code::LocalKey, Value); }
void InProcessLoads::SetLoadRemoteMeasure(std::int16_t Index, std::int16_t Value) { setStep(Index, code::RemoteSense, Value); }
void InProcessLoads::SetLoadRunMode(std::int16_t Index, std::int16_t Mode) { setStep(Index, code::RunMode, Mode); }
void InProcessLoads::SetGetLoadWorkMode(std::int16_t Index) { setStep(Index, code::ReadRunMode); }
void InProcessLoads::SetLoadReadGoNgData(std::int16_t Index) { setStep(Index, code::ReadInputs); }
void InProcessLoads::SetLoadReadModel(std::int16_t Index) { setStep(Index, code::ReadModel); }
void InProcessLoads::SetGetLoadBarCode(std::int16_t Index) { setStep(Index, code::ReadBarCode); }

// Steps with more than one value, or guarded by their field, are written as the link control
// writes them: a value the field cannot hold leaves the step empty.
void InProcessLoads::setRequest(std::int16_t index, const loadlink::request::MaybeStep& step) {
  // On a null step or an index outside the count nothing is written, so the slot keeps what it
  // held before.
  if (!step || index < 0 || index >= stepsCount_) return;
  // StepToWrite with an empty second argument gives the command and values as the link control
  // writes them.
  const loadlink::Step written = loadlink::request::StepToWrite(*step, {});
  steps_[index] = Step{written.command, loadlink::StepValues(written)};
}

// Returns 0 for an index outside the count, and the stored code otherwise (0 for a slot never
// written).
std::int16_t InProcessLoads::StepCommand(std::int16_t Index) {
  return static_cast<std::int16_t>(Index >= 0 && Index < stepsCount_ ? steps_[Index].code : 0);
}

void InProcessLoads::SetLoadTranValue(std::int16_t Index, std::int16_t Mode, double StartA, double DelayA, double StartB,
                                      double DelayB, std::int16_t TriggerMode) {
  setRequest(Index, loadlink::request::TranValue(Mode, StartA, DelayA, StartB, DelayB, TriggerMode));
}
void InProcessLoads::SetLoadTriggerMode(std::int16_t Index, std::int16_t Value) { setRequest(Index, loadlink::request::TriggerMode(Value)); }
void InProcessLoads::SetLoadSendTrigger(std::int16_t Index) { setRequest(Index, loadlink::request::SendTrigger()); }
// The port argument is ignored here and in the other port-taking step setters; the step goes only
// by index.
void InProcessLoads::SetLoadBatteriesMinVoltage(std::int16_t, std::int16_t Index, double Value) {
  setRequest(Index, loadlink::request::BatteriesMinVoltage(Value));
}
void InProcessLoads::SetGetLoadBatteriesMinVoltage(std::int16_t, std::int16_t Index) {
  setRequest(Index, loadlink::request::ReadBatteriesMinVoltage());
}
void InProcessLoads::SetLoadOnValue(std::int16_t Index, double Value) { setRequest(Index, loadlink::request::LoadOnValue(Value)); }
void InProcessLoads::SetGetLoadOnValue(std::int16_t, std::int16_t Index) { setRequest(Index, loadlink::request::ReadLoadOnValue()); }
void InProcessLoads::SetLoadOnState(std::int16_t Index, std::int16_t Value) { setRequest(Index, loadlink::request::LoadOnState(Value)); }
void InProcessLoads::SetGetLoadOnState(std::int16_t, std::int16_t Index) { setRequest(Index, loadlink::request::ReadLoadOnState()); }

// Multi-port mode copies the list as given, so a port listed twice is sent the step twice.
std::vector<int> InProcessLoads::targetPorts() const {
  if (multiPort_) return {portList_.begin(), portList_.end()};
  return {singlePort_};
}

// Resetting the counter and the refusing port starts a new reply set. A reply still queued from an
// earlier send counts toward this new set when it arrives.
void InProcessLoads::SetLoadSendOneCommBuf(std::int16_t Value) {
  if (Value < 0 || Value >= stepsCount_) return;
  const Step& step = steps_[Value];
  acceptedReplies_ = 0;
  refusingPort_ = 0;
  // Passes the list size in multi-port mode and 0 otherwise, together with the multi-port flag.
  const int divisor = multiPort_ ? static_cast<int>(portList_.size()) : 0;
  for (int number : targetPorts()) {
    const auto found = ports_.find(number);
    // Missing or closed ports are skipped. deliver still expects one reply per listed port, so no
    // notification is raised until that many replies arrive.
    if (found == ports_.end() || !found->second.open) continue;
    // With SetAddrFF on, every frame is addressed to loadlink::kAddressAll instead of the port's
    // own address.
    const std::uint8_t address = addressFF_ ? loadlink::kAddressAll : found->second.address;
    // When Encode returns nothing, that port is not sent anything.
    if (const auto frame = loadlink::Encode(step.code, address, step.values, multiPort_, divisor)) send(number, *frame);
  }
}

// Byte 2 of the frame is taken as the request code, both for the log and as the key of the
// scripted answers. Logging comes before the answering check, so a silent load still records
// requests.
void InProcessLoads::send(int number, const loadlink::Frame& request) {
  Port& port = ports_.at(number);
  port.requests.push_back(request[2]);
  if (!port.answering) return;
  std::optional<loadlink::Frame> answer;
  // operator[] creates an empty queue for a code never scripted.
  auto& scripted = port.scriptedAnswers[request[2]];
  if (!scripted.empty()) {
    answer = scripted.front();
    scripted.pop_front();
  } else {
    // The load may give no answer, in which case nothing is delivered.
    answer = port.state->Handle(request);
  }
  if (!answer) return;
  // Loss is applied after the answer is made, so the load has acted, or a scripted answer has been
  // used up, even though the reply is lost.
  if (port.repliesToLose > 0) {
    --port.repliesToLose;
    return;
  }
  const Reply reply{number, *answer};
  // Held replies bypass the event loop; releaseReply later delivers them synchronously in order.
  if (holding_) {
    held_.push_back(reply);
    return;
  }
  // The reply reaches the program later, on its event loop, as from the link control.
  QMetaObject::invokeMethod(
      context_, [this, alive = alive_, reply] { if (*alive) deliver(reply); }, Qt::QueuedConnection);
}

// Decodes one reply; the last of a set (every reply in single-port mode) raises ReceiveData. Every
// status reply counts, refusals included, and a refusing port is the one the notification names.
void InProcessLoads::deliver(const Reply& reply) {
  const loadlink::FrameBuffer buffer = loadlink::FrameBufferFromChunk(reply.frame);
  // The reply updates the state slot indexed by the port number, in place.
  const int result = loadlink::DecodeReply(buffer, replies_[static_cast<std::size_t>(reply.port)]);
  // Invalid frames are dropped without counting toward the set.
  if (result == loadlink::decode_result::Invalid) return;
  lastCode_ = loadlink::ReplyCode(loadlink::FrameOf(buffer));
  const bool status = lastCode_ == code::Status;
  // A reply that decodes but is not accepted still counts if it is a status reply.
  if (result != loadlink::decode_result::Accepted && !status) return;
  // Data byte 0 is the status; any value other than Ok marks the port, and a later refusal in the
  // same set replaces an earlier one.
  if (status && isRefusal(loadlink::DataByte(loadlink::FrameOf(buffer), 0))) refusingPort_ = reply.port;
  const int expected = multiPort_ ? static_cast<int>(portList_.size()) : 1;
  // Example: with three listed ports the first two counted replies return here; the third resets
  // the count and raises the notification.
  if (++acceptedReplies_ < expected) return;
  acceptedReplies_ = 0;
  // Names the refusing port if there was one, otherwise the port whose reply completed the set.
  notified_.port = refusingPort_ != 0 ? refusingPort_ : reply.port;
  notified_.code = lastCode_;
  // The whole reply array is copied, so replyOf keeps returning this snapshot until the next
  // notification.
  notified_.replies = replies_;
  // Turns the notification into the cached values that the Get... methods return.
  tavrix::ApplyNotification(values_, notified_, multiPort_, portList_);
  ++notifications_;
  // The callback runs inside deliver, so it sees the values just applied.
  if (receiveData_) receiveData_();
}

// Reads the last notification's snapshot, not the live reply state.
const loadlink::ReplyState& InProcessLoads::replyOf(int port) const { return tavrix::ReplyOfPort(notified_, port); }

// The first reply byte of the single port, or of every listed port ANDed together.
std::int16_t InProcessLoads::firstReplyByte() const {
  // Example: first bytes 0x0F and 0x3C combine to 0x0C. Starting from 0xFF makes an empty port
  // list yield 255.
  if (!multiPort_) return replyOf(singlePort_).bytes[0];
  std::uint8_t combined = 0xFF;
  for (std::int32_t port : portList_) combined &= replyOf(port).bytes[0];
  return combined;
}

std::int16_t InProcessLoads::GetLoadIsHaveNewData() { return values_.haveNewData; }

std::int16_t InProcessLoads::GetLoadReturnParam(std::int16_t Port) {
  const auto found = ports_.find(Port);
  // Returns 0 for a port not added or not open.
  return found != ports_.end() && found->second.open ? replyOf(Port).bytes[0] : 0;
}

// The port argument is ignored; the value is the mode cached from SetLoadReadOperationModeValue or
// from a notification.
std::int16_t InProcessLoads::GetLoadOperationMode(std::int16_t) { return values_.operationMode; }
double InProcessLoads::GetLoadOperationModeValue() { return values_.operationModeValue; }
std::int16_t InProcessLoads::GetLoadListOperationMode() { return firstReplyByte(); }
std::int16_t InProcessLoads::GetLoadWorkMode() { return firstReplyByte(); }
// Model and bar code are returned through TrimmedText.
std::string InProcessLoads::GetLoadModel() { return loadlink::TrimmedText(values_.model); }
std::string InProcessLoads::GetLoadBarCode() { return loadlink::TrimmedText(values_.barCode); }
std::int16_t InProcessLoads::GetLoadAddress() { return values_.address; }
double InProcessLoads::GetLoadVoltage() { return values_.voltage; }
double InProcessLoads::GetLoadCurrent() { return values_.current; }
double InProcessLoads::GetLoadPower() { return values_.power; }
std::int16_t InProcessLoads::GetLoadOperation() { return values_.operation; }
std::int16_t InProcessLoads::GetLoadQuery() { return static_cast<std::int16_t>(values_.query); }

}  // namespace veldar::testing
