// The link engine of the control: the 100 port slots of the serial engine, each slot's reply state
// beside them, the request sending and the decoding of received chunks. A chunk is decoded on the
// monitor thread of its port as soon as the port has it, and a completed notification goes straight
// to the ready handler: nothing waits on a timer. One lock guards the state, so a notification
// snapshot never mixes two replies. Opening and closing ports, the port-map lookup, the trace
// callback and the ready handler run outside the lock, so the receive path never waits for them
// and a trace callback may call back into the control.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "link/protocol/frame_codec.h"
#include "link/serial/comm_port_process.h"
#include "link/tavrix/notification_handler.h"
#include "link/tavrix/tavrix_ctrl.h"

namespace tavrix {

class TavrixEngine {
 public:
  TavrixEngine() = default;
  ~TavrixEngine();  // closes every port
  TavrixEngine(const TavrixEngine&) = delete;
  TavrixEngine& operator=(const TavrixEngine&) = delete;

  // Host thread.
  void SetMultiPortMode(bool multi);  // loads in parallel act as one: levels are shared out
  void SetAddressFF(bool addressFF);  // every frame carries address 0xFF instead of the stored one
  // Answers needed for one notification while no port list applies (single-port mode): 1, or 0
  // for a notification on every chunk.
  void SetExpectedReplies(int count);
  // The ports whose answers make one set in multi-port mode, each named once; an empty list
  // notifies every chunk.
  void SetPortList(std::span<const std::int32_t> ports);
  void SetTrace(TraceFunction trace);
  // Called on a port's monitor thread with every completed notification.
  using ReadyHandler = std::function<void(Notification)>;
  void SetReadyHandler(ReadyHandler handler);
  // Chunks end as soon as they hold a whole valid frame (see CSerialLink::SetFastFraming).
  void SetFastFraming(bool on);
  bool OpenPort(int port, int baud);  // (re)opens the port's slot and clears its reply state
  void CloseAllPorts();
  bool HasOpenSlot(int port) const;   // a slot records the port (1..99)
  void SetStoredAddress(int port, int address);
  // Builds the request for each of `ports` (distinct port numbers; in multi-port mode the port
  // list, whose order gives each load its share) and writes it to those that are open. A request
  // that cannot be built (unknown code, a value the fields cannot hold) sends nothing and leaves
  // the answers counted so far; any other starts a new exchange.
  void SendRequest(std::span<const std::int32_t> ports, int command, const loadlink::RequestValues& values);

  // Any thread. Decodes one received chunk as if `port` had delivered it; a notification it
  // completes waits for TakeDataReady.
  void DecodeChunk(int port, std::span<const std::uint8_t> chunk);
  // The completed notification, when there is one; taking it clears it.
  std::optional<Notification> TakeDataReady();

 private:
  // Monitor thread of `port`: takes the chunk `link` holds, decodes it and hands on a notification.
  void OnChunk(int port, loadlink::CSerialLink& link);
  void DecodeChunkLocked(int port, std::span<const std::uint8_t> chunk);
  // Counts an answer (an accepted reply or a status reply) of `port`; true when it completes the
  // exchange's set.
  bool CountAnswer(int port, bool answered, bool refused);
  void StartExchange();

  mutable std::mutex mutex_;
  loadlink::CCommPortProcess ports_;
  std::array<loadlink::ReplyState, kSlotCount> replies_{};
  TraceFunction trace_;
  ReadyHandler readyHandler_;
  bool fastFraming_ = false;
  bool multiPortMode_ = false;
  bool addressFF_ = false;
  std::vector<std::int32_t> portList_;
  int expectedReplies_ = 1;
  int answers_ = 0;
  std::bitset<kSlotCount> answeredPorts_;
  std::bitset<kSlotCount> refusingPorts_;
  int lastReplyCode_ = 0;
  std::optional<Notification> ready_;
};

}  // namespace tavrix
