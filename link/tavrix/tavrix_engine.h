// The link engine of the control: the 100 port slots of the serial engine, each slot's reply state
// beside them, the request sending and the receive-and-decode poll. One lock guards all of it, so a
// notification snapshot never mixes two replies.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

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
  void SetMultiPortMode(bool multi);  // switches the parallel divisor on or off
  void SetAddressFF(bool addressFF);  // every frame carries address 0xFF instead of the stored one
  void SetExpectedReplies(int count); // accepted replies needed for one notification
  void SetTrace(TraceFunction trace);
  bool OpenPort(int port, int baud);  // (re)opens the port's slot and clears its reply state
  void CloseAllPorts();
  bool HasOpenSlot(int port) const;   // a slot records the port (1..99)
  void SetStoredAddress(int port, int address);
  loadlink::ReplyState ReplyOf(int port) const;  // cleared state for a number without a slot
  // Builds the request for `port` and writes it when the port is open. A code the frame builder
  // does not know sends nothing and leaves the reply counter; any other resets it.
  void SendRequest(int port, int command, const loadlink::RequestValues& values, int portCount);

  // Timer thread.
  // Decodes one pending chunk, from the lowest-numbered port that holds one.
  void ReceivePoll();
  // Decodes one received chunk as if `port` had delivered it.
  void DecodeChunk(int port, std::span<const std::uint8_t> chunk);
  // The completed notification, when the data-ready flag is raised; clears the flag.
  std::optional<Notification> TakeDataReady();

 private:
  void DecodeChunkLocked(int port, std::span<const std::uint8_t> chunk);

  mutable std::mutex mutex_;
  loadlink::CCommPortProcess ports_;
  std::array<loadlink::ReplyState, kSlotCount> replies_{};
  TraceFunction trace_;
  bool multiPortMode_ = false;
  bool addressFF_ = false;
  int lastReplyCode_ = 0;
  int acceptedReplies_ = 0;
  int expectedReplies_ = 1;
  bool dataReady_ = false;
  int dataReadyPort_ = 0;
};

}  // namespace tavrix
