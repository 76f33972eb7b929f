/*
 * Impl holds the engine and all the state behind CTavrixCtrl. CreateWindow builds the engine,
 * passes on the flags set so far, and installs a ready handler that posts each completed
 * notification to the host's thread. There HandleNotification stores the snapshot, applies it to
 * the values, records disagreement and runs the host's callback. A generation counter, raised on
 * every create and destroy, lets notifications posted for an earlier window be discarded.
 */
#include "link/tavrix/tavrix_ctrl_impl.h"

#include <bitset>

namespace tavrix {

CTavrixCtrl::Impl::~Impl() { DestroyWindow(); }

bool CTavrixCtrl::Impl::CreateWindow(PostFunction postFunction) {
  // It fails if an engine already exists or no post function is given; the stored flags are left
  // unchanged.
  if (engine || !postFunction) return false;
  post = std::move(postFunction);
  engine = std::make_unique<TavrixEngine>();
  engine->SetMultiPortMode(IsMultiPort());
  engine->SetAddressFF(addressFFFlag != 0);
  engine->SetFastFraming(fastFraming);
  engine->SetTrace(trace);
  ++windowGeneration;
  // Runs on a port's monitor thread: the notification is carried to the host's thread as a
  // snapshot, and dropped there when the window it was meant for has gone.
  engine->SetReadyHandler([post = post, weak = weak_from_this(), generation = windowGeneration](Notification ready) {
    // The snapshot is shared so that copies of the posted closure do not copy the whole array of
    // slots.
    auto snapshot = std::make_shared<const Notification>(std::move(ready));
    post([weak, generation, snapshot] {
      const auto self = weak.lock();
      if (self && self->windowGeneration == generation) self->HandleNotification(snapshot);
    });
  });
  windowVisible = true;
  return true;
}

void CTavrixCtrl::Impl::DestroyWindow() {
  engine.reset();  // closes every port: no monitor thread hands anything over any more
  post = nullptr;
  // Notifications already posted for the closed window now fail the generation check.
  ++windowGeneration;
  singlePortOpen = 0;
  portOpened.fill(false);
  windowVisible = false;
}

void CTavrixCtrl::Impl::HandleNotification(const std::shared_ptr<const Notification>& notification) {
  // The snapshot is kept so that DeliveredByte0 reads the same replies the values came from.
  delivered = notification;
  ApplyNotification(values, *notification, IsMultiPort(), PortList());
  // Each delivery sets or clears only its own code's bit, so the bit reflects the last answers to
  // that code. In single-port mode it is always cleared.
  mismatches.set(static_cast<std::uint8_t>(notification->code),
                 IsMultiPort() && LoadsDisagree(*notification, PortList()));
  receiveIndicator = !receiveIndicator;
  // The handler is copied first, so it survives if the callback replaces receiveData while it
  // runs.
  if (const auto handler = receiveData) handler();
}

loadlink::request::Sharing CTavrixCtrl::Impl::Sharing() const {
  if (!IsMultiPort()) return {};
  std::bitset<kMaxListPorts + 1> seen;  // a port named twice is one load
  int loads = 0;
  for (std::int32_t port : PortList()) {
    // Ports outside 0..kMaxListPorts are not counted, and {3, 5, 3} counts as 2 loads.
    if (port < 0 || port > kMaxListPorts || seen.test(static_cast<std::size_t>(port))) continue;
    seen.set(static_cast<std::size_t>(port));
    ++loads;
  }
  return {true, loads};
}

void CTavrixCtrl::Impl::WriteStep(int index, const loadlink::request::MaybeStep& step) {
  if (engine && step) steps.Write(index, loadlink::request::StepToWrite(*step, Sharing()));
}

void CTavrixCtrl::Impl::WritePortStep(int port, int index, const loadlink::request::MaybeStep& step) {
  if (step && PortOpen(port)) steps.Write(index, loadlink::request::StepToWrite(*step, Sharing()));
}

std::uint8_t CTavrixCtrl::Impl::DeliveredByte0(int port) const { return ReplyOfPort(*delivered, port).bytes[0]; }

void CTavrixCtrl::Impl::SendCurrentStep() {
  const loadlink::Step* step = steps.CurrentStep();
  if (!engine || !step || step->command == 0) return;  // an empty step sends nothing
  // In single-port mode the request goes to the configured port.
  const std::int32_t single[] = {singlePort};
  engine->SendRequest(IsMultiPort() ? PortList() : std::span<const std::int32_t>(single), step->command,
                      steps.RequestValuesOf(*step));
  sendIndicator = !sendIndicator;
}

}  // namespace tavrix
