/*
 * Runs the serial side of the control: it opens and closes the port slots, encodes and writes a
 * request for each port, and decodes each received chunk into that slot's reply state. Chunks
 * reach OnChunk on their port's monitor thread. They are decoded under the one mutex and counted
 * against the current exchange: a plain count in single-port mode, or one answer per listed port
 * in multi-port mode. A completed notification goes to the ready handler outside the lock, or
 * after DecodeChunk waits in ready_ for TakeDataReady. SendRequest starts a new exchange before
 * its first write, and each completed notification starts one again.
 */
#include "link/tavrix/tavrix_engine.h"

#include <algorithm>
#include <utility>

#include "link/protocol/reply_decoder.h"
#include "link/serial/serial_link.h"

namespace tavrix {
namespace {

namespace result = loadlink::decode_result;

// Slot 0 can be named in a list or in ports and is bounds-checked here, but only ports
// 1..kSlotCount-1 are ever opened, addressed from a slot or decoded.
bool HasSlotNumber(int port) { return port >= 0 && port < kSlotCount; }
bool UsablePort(int port) { return port >= 1 && port < kSlotCount; }

// True for any decode result from StatusC0 up to Status90 inclusive; CountAnswer records it per
// port as a refusal.
bool IsRefusal(int decodeResult) { return decodeResult <= result::Status90 && decodeResult >= result::StatusC0; }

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

void TavrixEngine::SetPortList(std::span<const std::int32_t> ports) {
  std::lock_guard lock(mutex_);
  portList_.assign(ports.begin(), ports.end());
}

void TavrixEngine::SetTrace(TraceFunction trace) {
  std::lock_guard lock(mutex_);
  trace_ = std::move(trace);
}

void TavrixEngine::SetReadyHandler(ReadyHandler handler) {
  std::lock_guard lock(mutex_);
  readyHandler_ = std::move(handler);
}

void TavrixEngine::SetFastFraming(bool on) {
  std::lock_guard lock(mutex_);
  fastFraming_ = on;
  // Starts at 1 to match UsablePort. Links that are already open switch framing now, and OpenPort
  // reads fastFraming_ for links opened later.
  for (int port = 1; port < kSlotCount; ++port) {
    if (loadlink::PortSlot* slot = ports_.Slot(port); slot && slot->link) slot->link->SetFastFraming(on);
  }
}

bool TavrixEngine::OpenPort(int port, int baud) {
  if (!UsablePort(port)) return false;
  std::unique_ptr<loadlink::CSerialLink> previous;
  {
    std::lock_guard lock(mutex_);
    previous = ports_.DetachLink(port);
    replies_[static_cast<std::size_t>(port)] = {};
  }
  // The old link is destroyed outside the lock. Its destructor may wait for a monitor thread that
  // is itself blocked on mutex_ in OnChunk.
  previous.reset();  // the device is free again before it is reopened
  auto link = std::make_unique<loadlink::CSerialLink>();
  {
    std::lock_guard lock(mutex_);
    link->SetFastFraming(fastFraming_);
  }
  // The raw pointer lets OnChunk check that the slot still holds this link. A chunk arriving after
  // Open but before AttachLink fails that check and is dropped.
  link->SetChunkCallback([this, port, raw = link.get()] { OnChunk(port, *raw); });
  const bool opened = link->Open(port, baud);
  std::lock_guard lock(mutex_);
  // The link is attached whatever Open returned, and the result is only reported to the caller.
  ports_.AttachLink(port, baud, std::move(link));
  return opened;
}

void TavrixEngine::CloseAllPorts() {
  std::vector<std::unique_ptr<loadlink::CSerialLink>> links;
  {
    std::lock_guard lock(mutex_);
    // The links are detached under the lock and destroyed after it, for the same reason as in
    // OpenPort.
    links = ports_.DetachAllLinks();
    replies_.fill({});
  }
  links.clear();  // each joins its monitor thread
}

bool TavrixEngine::HasOpenSlot(int port) const {
  std::lock_guard lock(mutex_);
  return UsablePort(port) && ports_.HasSlot(port);
}

void TavrixEngine::SetStoredAddress(int port, int address) {
  std::lock_guard lock(mutex_);
  if (loadlink::PortSlot* slot = UsablePort(port) ? ports_.Slot(port) : nullptr) slot->address = address;
}

void TavrixEngine::SendRequest(std::span<const std::int32_t> ports, int command,
                               const loadlink::RequestValues& values) {
  std::vector<std::pair<int, loadlink::Frame>> written;
  TraceFunction trace;
  {
    std::lock_guard lock(mutex_);
    trace = trace_;
    // Each frame is told how many loads share a level (the port list's size) and which share it is
    // (its position in `ports`). For example, with list {3,5}, port 3 gets share 0 of 2 and port 5
    // gets share 1 of 2.
    const int sharing = static_cast<int>(portList_.size());
    bool started = false;
    for (std::size_t share = 0; share < ports.size(); ++share) {
      const std::int32_t port = ports[share];
      if (!HasSlotNumber(port)) continue;
      loadlink::PortSlot* slot = UsablePort(port) ? ports_.Slot(port) : nullptr;
      const int storedAddress = slot ? slot->address : 0;
      // A port without a slot is encoded with stored address 0 unless address 0xFF applies.
      const std::uint8_t address = addressFF_ ? loadlink::kAddressAll : static_cast<std::uint8_t>(storedAddress);
      const auto frame = loadlink::Encode(command, address, values, multiPortMode_, sharing, static_cast<int>(share));
      // Ports earlier in this call may already have been written. They are not traced, because
      // this return skips the trace loop.
      if (!frame) return;
      // Counting is reset only once a frame exists, so a request that cannot be built for its
      // first port keeps the answers counted so far.
      if (!started) StartExchange();
      started = true;
      // A port without a slot still started the exchange but gets no frame written.
      if (!slot) continue;
      std::copy(frame->begin(), frame->end(), slot->frame.begin());
      slot->frameLength = static_cast<int>(frame->size());
      // Only frames the port map accepted are traced, and only after the lock is released so the
      // trace may call back in.
      if (ports_.WriteFrame(port, *frame)) written.emplace_back(port, *frame);
    }
  }
  if (trace) {
    for (const auto& [port, frame] : written) trace(TraceDirection::Sent, port, frame);
  }
}

void TavrixEngine::StartExchange() {
  answers_ = 0;
  answeredPorts_.reset();
  refusingPorts_.reset();
}

void TavrixEngine::OnChunk(int port, loadlink::CSerialLink& link) {
  std::array<std::uint8_t, loadlink::CSerialLink::kBufferSize> chunk{};
  int length = 0;
  std::optional<Notification> ready;
  ReadyHandler handler;
  TraceFunction trace;
  {
    std::lock_guard lock(mutex_);
    // The link's data is taken before the slot check, so a dropped chunk is consumed too.
    length = link.TakeReceived(chunk.data());
    // A port being closed or replaced no longer speaks for its slot: its chunk is dropped.
    const loadlink::PortSlot* slot = ports_.Slot(port);
    if (length <= 0 || !slot || slot->link.get() != &link) return;
    DecodeChunkLocked(port, std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(length)));
    // Taking ready_ means each notification is handed on once. The handler is copied so it can run
    // unlocked.
    ready = std::exchange(ready_, std::nullopt);
    if (ready) handler = readyHandler_;
    trace = trace_;
  }
  if (trace) {
    trace(TraceDirection::Received, port, std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(length)));
  }
  if (handler) handler(std::move(*ready));
}

void TavrixEngine::DecodeChunk(int port, std::span<const std::uint8_t> chunk) {
  std::lock_guard lock(mutex_);
  if (UsablePort(port)) DecodeChunkLocked(port, chunk);
}

void TavrixEngine::DecodeChunkLocked(int port, std::span<const std::uint8_t> chunk) {
  // A reply cut short is dropped whole: the zeros after it could make a valid checksum.
  const loadlink::FrameBuffer buffer = loadlink::FrameBufferFromChunk(chunk);
  const int decoded = chunk.size() < loadlink::kFrameLength
                          ? result::Invalid
                          : loadlink::DecodeReply(buffer, replies_[static_cast<std::size_t>(port)]);
  const int replyCode = loadlink::ReplyCode(loadlink::FrameOf(buffer));
  // An invalid chunk leaves lastReplyCode_ at the previous valid reply's code.
  if (decoded != result::Invalid) lastReplyCode_ = replyCode;
  // Every status reply is an answer, a refusal as much as a success.
  const bool answered =
      decoded == result::Accepted || (decoded != result::Invalid && replyCode == loadlink::code::Status);
  // An incomplete set returns here, but DecodeReply has already updated this port's reply state.
  if (!CountAnswer(port, answered, IsRefusal(decoded))) return;

  Notification notification{port, lastReplyCode_, replies_};
  // A refusal anywhere in the set is what the host must hear about: it names the refusing port.
  const auto refusing = std::find_if(portList_.begin(), portList_.end(), [this](std::int32_t p) {
    return HasSlotNumber(p) && refusingPorts_.test(static_cast<std::size_t>(p));
  });
  // The first refusing port in list order is named, even when the completing chunk came from
  // another port. For example, with list {4,7} where 7 refused, the notification names port 7 with
  // the status code.
  if (multiPortMode_ && refusing != portList_.end()) {
    notification.port = *refusing;
    notification.code = loadlink::code::Status;
  }
  ready_ = std::move(notification);
  StartExchange();
}

bool TavrixEngine::CountAnswer(int port, bool answered, bool refused) {
  // In single-port mode with expectedReplies_ 0, every chunk completes, since 0 >= 0 even for an
  // invalid chunk. With 1, the first answered chunk completes.
  if (!multiPortMode_ || portList_.empty()) {
    if (answered) ++answers_;
    return answers_ >= expectedReplies_;
  }
  // A set: one answer per listed port, a later answer of the same port replacing its earlier one.
  if (!answered || std::find(portList_.begin(), portList_.end(), port) == portList_.end()) return false;
  answeredPorts_.set(static_cast<std::size_t>(port));
  refusingPorts_.set(static_cast<std::size_t>(port), refused);
  return std::all_of(portList_.begin(), portList_.end(), [this](std::int32_t p) {
    return HasSlotNumber(p) && answeredPorts_.test(static_cast<std::size_t>(p));
  });
}

// Only the DecodeChunk path leaves a notification here; OnChunk takes its own at once.
std::optional<Notification> TavrixEngine::TakeDataReady() {
  std::lock_guard lock(mutex_);
  return std::exchange(ready_, std::nullopt);
}

}  // namespace tavrix
