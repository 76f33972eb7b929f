// The state behind CSenvoroCtrl: the engine's port slots, each with its own step table, reply and
// exposed values, and the control-wide settings. Everything here is touched only on the host's
// thread; the ports' monitor threads reach it only through posted chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "link/protocol/step_requests.h"
#include "link/protocol/step_table.h"
#include "link/senvoro/senvoro_ctrl.h"
#include "link/senvoro/senvoro_port.h"
#include "link/senvoro/senvoro_reply.h"

namespace senvoro {

using loadlink::Step;

inline constexpr int kSlotCount = 255;
inline constexpr int kFirstPort = 1;   // COM numbers that can be opened
inline constexpr int kLastPort = 29;
inline constexpr int kStartPort = 1;   // the port SetLoadStartComm opens

struct PortSlot {
  int port = 0;  // the COM number the slot was opened for; 0 while unused
  std::unique_ptr<SenvoroPort> link;
  bool opened = false;
  std::int32_t droppedFrames = 0;  // frames not written since the slot was opened
  loadlink::StepTable steps;
  SlotReply reply;
  PortValues values;
};

// Hidden: the exported class would otherwise export its nested implementation too.
struct __attribute__((visibility("hidden"))) CSenvoroCtrl::Impl : std::enable_shared_from_this<CSenvoroCtrl::Impl> {
  ~Impl();

  bool CreateWindow(PostFunction postFunction);
  void DestroyWindow();

  bool HasEngine() const { return !slots.empty(); }
  // The first slot that records `port`. Unused slots record 0, so port 0 finds the first unused one.
  PortSlot* SlotOf(int port);

  // Opens COM `port` into the slot that holds it, else into the first unused slot; false when the
  // number is outside 1..29, no slot is free or the device cannot be opened.
  bool OpenPort(int port, int baud);
  void CloseAllPorts();

  // Writes a step into the port's table when there is one, the port has a slot and the index is
  // valid; a step whose values its fields cannot hold is written empty.
  void WritePortStep(int port, int index, const loadlink::request::MaybeStep& step);
  // Sends the slot's current step to its port.
  void SendCurrentStep(PortSlot& slot);

  // Host thread: a chunk posted by the monitor thread of `port`.
  void HandleChunk(int port, std::span<const std::uint8_t> chunk);

  // Control-wide settings and state.
  std::int32_t baud = 9600;     // used by SetLoadStartComm
  bool fastFraming = false;
  std::int16_t recordedAddress = 0;  // kept, never sent: frames always carry 0xFF
  std::int16_t notifiedPort = 0;
  std::int16_t loadAddress = 0;      // from the last model reply of any port

  // The window: the engine's slots and the host's post function live while it exists.
  std::vector<PortSlot> slots;
  PostFunction post;
  std::uint64_t windowGeneration = 0;  // chunks posted for an older window are dropped
  bool windowVisible = false;
  bool sendIndicator = false;
  bool receiveIndicator = false;

  std::function<void()> receiveData;
};

}  // namespace senvoro
