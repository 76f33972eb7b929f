#include "link/senvoro/senvoro_ctrl_impl.h"

#include <algorithm>

#include "link/protocol/frame_codec.h"
#include "link/serial/port_map.h"

namespace senvoro {

CSenvoroCtrl::Impl::~Impl() { DestroyWindow(); }

bool CSenvoroCtrl::Impl::CreateWindow(PostFunction postFunction) {
  if (HasEngine() || !postFunction) return false;
  post = std::move(postFunction);
  slots.resize(kSlotCount);
  ++windowGeneration;
  windowVisible = true;
  return true;
}

void CSenvoroCtrl::Impl::DestroyWindow() {
  CloseAllPorts();  // no monitor thread posts any more
  slots.clear();
  post = nullptr;
  ++windowGeneration;
  windowVisible = false;
}

PortSlot* CSenvoroCtrl::Impl::SlotOf(int port) {
  const auto found = std::find_if(slots.begin(), slots.end(), [port](const PortSlot& s) { return s.port == port; });
  return found == slots.end() ? nullptr : &*found;
}

bool CSenvoroCtrl::Impl::OpenPort(int port, int rate) {
  if (!HasEngine() || port < kFirstPort || port > kLastPort) return false;
  PortSlot* slot = SlotOf(port);
  if (!slot) slot = SlotOf(0);
  if (!slot) return false;
  slot->link.reset();  // the device is free again before it is reopened
  slot->port = port;
  slot->reply = {};
  slot->droppedFrames = 0;
  const auto device = loadlink::PortMap().Resolve(port);
  if (!device) return false;
  // The sink carries everything it needs, so a monitor thread never touches the control itself.
  ChunkSink sink = [post = post, weak = weak_from_this(), generation = windowGeneration](
                       int from, std::vector<std::uint8_t> chunk) {
    post([weak, generation, from, chunk = std::move(chunk)] {
      const auto self = weak.lock();
      if (self && self->windowGeneration == generation) self->HandleChunk(from, chunk);
    });
  };
  slot->link = SenvoroPort::Open(port, *device, rate, std::move(sink));
  if (slot->link) slot->link->SetFastFraming(fastFraming);
  return slot->link != nullptr;
}

void CSenvoroCtrl::Impl::CloseAllPorts() {
  for (PortSlot& slot : slots) slot.link.reset();
}

void CSenvoroCtrl::Impl::WritePortStep(int port, int index, const loadlink::request::MaybeStep& step) {
  PortSlot* slot = step ? SlotOf(port) : nullptr;
  // One load per port: nothing is shared out.
  if (slot) slot->steps.Write(index, loadlink::request::StepToWrite(*step, {}));
}

void CSenvoroCtrl::Impl::SendCurrentStep(PortSlot& slot) {
  const Step* step = slot.steps.CurrentStep();
  if (!step || step->command == 0) return;  // an empty step sends nothing
  // One load per port: the address byte is always 0xFF and no current is ever shared out.
  const auto frame = loadlink::Encode(step->command, loadlink::kAddressAll, slot.steps.RequestValuesOf(*step),
                                      /*multiPortMode=*/false, 0);
  // A frame the port could not write within its budget is lost: the host can count it.
  if (frame && slot.link && slot.link->WriteFrame(*frame) == 0) ++slot.droppedFrames;
  sendIndicator = !sendIndicator;
}

void CSenvoroCtrl::Impl::HandleChunk(int port, std::span<const std::uint8_t> chunk) {
  PortSlot* slot = SlotOf(port);
  if (!slot || chunk.empty()) return;
  const int result = DecodeChunk(chunk, slot->reply);
  if (result == loadlink::decode_result::Invalid) return;
  const int code = chunk[2];  // a decoded chunk is a whole frame
  // Every accepted reply notifies at once, for its own port; so does every status reply, a refused
  // setting as much as an accepted one.
  if (result != loadlink::decode_result::Accepted && code != loadlink::code::Status) return;
  notifiedPort = static_cast<std::int16_t>(port);
  ApplyReply(slot->values, code, slot->reply);
  if (code == loadlink::code::ReadModel) loadAddress = slot->reply.loadAddress;
  receiveIndicator = !receiveIndicator;
  if (const auto handler = receiveData) handler();
}

}  // namespace senvoro
