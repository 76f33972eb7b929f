#include "link/tavrix/tavrix_engine.h"

#include <algorithm>

#include "link/protocol/reply_decoder.h"
#include "link/serial/serial_link.h"

namespace tavrix {
namespace {

bool HasSlotNumber(int port) { return port >= 0 && port < kSlotCount; }
bool UsablePort(int port) { return port >= 1 && port < kSlotCount; }

}  // namespace

TavrixEngine::~TavrixEngine() { CloseAllPorts(); }

void TavrixEngine::SetMultiPortMode(bool multi) {
  std::lock_guard lock(mutex_);
  multiPortMode_ = multi;
}

void TavrixEngine::SetAddressFF(bool addressFF) {
  std::lock_guard lock(mutex_);
  addressFF_ = addressFF;
}

void TavrixEngine::SetExpectedReplies(int count) {
  std::lock_guard lock(mutex_);
  expectedReplies_ = count;
}

void TavrixEngine::SetTrace(TraceFunction trace) {
  std::lock_guard lock(mutex_);
  trace_ = std::move(trace);
}

bool TavrixEngine::OpenPort(int port, int baud) {
  std::lock_guard lock(mutex_);
  if (!UsablePort(port)) return false;
  replies_[static_cast<std::size_t>(port)] = {};
  return ports_.OpenSlot(port, baud);
}

void TavrixEngine::CloseAllPorts() {
  std::lock_guard lock(mutex_);
  ports_.CloseAllSlots();
  replies_.fill({});
}

bool TavrixEngine::HasOpenSlot(int port) const {
  std::lock_guard lock(mutex_);
  return UsablePort(port) && ports_.HasSlot(port);
}

void TavrixEngine::SetStoredAddress(int port, int address) {
  std::lock_guard lock(mutex_);
  if (loadlink::PortSlot* slot = UsablePort(port) ? ports_.Slot(port) : nullptr) slot->address = address;
}

loadlink::ReplyState TavrixEngine::ReplyOf(int port) const {
  std::lock_guard lock(mutex_);
  return HasSlotNumber(port) ? replies_[static_cast<std::size_t>(port)] : loadlink::ReplyState{};
}

void TavrixEngine::SendRequest(int port, int command, const loadlink::RequestValues& values, int portCount) {
  std::lock_guard lock(mutex_);
  if (!HasSlotNumber(port)) return;
  loadlink::PortSlot* slot = UsablePort(port) ? ports_.Slot(port) : nullptr;
  const int storedAddress = slot ? slot->address : 0;
  const std::uint8_t address = addressFF_ ? loadlink::kAddressAll : static_cast<std::uint8_t>(storedAddress);
  const auto frame = loadlink::Encode(command, address, values, multiPortMode_, portCount);
  if (!frame) return;
  acceptedReplies_ = 0;
  if (!slot) return;
  std::copy(frame->begin(), frame->end(), slot->frame.begin());
  slot->frameLength = static_cast<int>(frame->size());
  if (ports_.WriteFrame(port, *frame) && trace_) trace_(TraceDirection::Sent, port, *frame);
}

void TavrixEngine::ReceivePoll() {
  std::lock_guard lock(mutex_);
  for (int port = 1; port < kSlotCount; ++port) {
    loadlink::PortSlot* slot = ports_.Slot(port);
    if (!slot || !slot->link || slot->link->PendingLength() <= 0) continue;
    std::array<std::uint8_t, loadlink::CSerialLink::kBufferSize> chunk{};
    const int length = slot->link->TakeReceived(chunk.data());
    if (length <= 0) return;
    const std::span<const std::uint8_t> received(chunk.data(), static_cast<std::size_t>(length));
    if (trace_) trace_(TraceDirection::Received, port, received);
    DecodeChunkLocked(port, received);
    return;
  }
}

void TavrixEngine::DecodeChunk(int port, std::span<const std::uint8_t> chunk) {
  std::lock_guard lock(mutex_);
  if (UsablePort(port)) DecodeChunkLocked(port, chunk);
}

void TavrixEngine::DecodeChunkLocked(int port, std::span<const std::uint8_t> chunk) {
  const loadlink::FrameBuffer buffer = loadlink::FrameBufferFromChunk(chunk);
  const int result = loadlink::DecodeReply(buffer, replies_[static_cast<std::size_t>(port)]);
  if (result != loadlink::decode_result::Invalid) lastReplyCode_ = loadlink::ReplyCode(loadlink::FrameOf(buffer));
  if (result == loadlink::decode_result::Accepted) ++acceptedReplies_;
  if (acceptedReplies_ >= expectedReplies_) {
    dataReadyPort_ = port;
    dataReady_ = true;
    acceptedReplies_ = 0;
  }
}

std::optional<Notification> TavrixEngine::TakeDataReady() {
  std::lock_guard lock(mutex_);
  if (!dataReady_) return std::nullopt;
  dataReady_ = false;
  return Notification{dataReadyPort_, lastReplyCode_, replies_};
}

}  // namespace tavrix
