// The state behind CTavrixCtrl and the helpers its methods share. Everything here except the
// engine is touched only on the host's thread; the engine hands notifications over from the ports'
// monitor threads through the host's post function.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "link/protocol/step_requests.h"
#include "link/protocol/step_table.h"
#include "link/tavrix/notification_handler.h"
#include "link/tavrix/tavrix_ctrl.h"
#include "link/tavrix/tavrix_engine.h"

namespace tavrix {

inline constexpr int kMaxListPorts = 100;

// Hidden: the exported class would otherwise export its nested implementation too.
struct __attribute__((visibility("hidden"))) CTavrixCtrl::Impl : std::enable_shared_from_this<CTavrixCtrl::Impl> {
  ~Impl();

  bool CreateWindow(PostFunction postFunction);
  void DestroyWindow();

  // Host thread: the data-ready message.
  void HandleNotification(const std::shared_ptr<const Notification>& notification);

  bool HasEngine() const { return engine != nullptr; }
  bool IsMultiPort() const { return multiPortFlag != 0; }
  bool PortOpen(int port) const { return engine && engine->HasOpenSlot(port); }
  std::span<const std::int32_t> PortList() const {
    return {portList.data(), static_cast<std::size_t>(portListCount)};
  }

  // How the loads of the link share a level: the list's ports in multi-port mode, else one load.
  loadlink::request::Sharing Sharing() const;
  // Writes a step when there is one, the engine exists and the index is valid; a step whose values
  // the loads' fields cannot hold (shared out as Sharing says) is written empty.
  void WriteStep(int index, const loadlink::request::MaybeStep& step);
  // The same for setters that also name a port, which must have an open slot.
  void WritePortStep(int port, int index, const loadlink::request::MaybeStep& step);
  // The first reply byte of `port` in the notification being delivered (or last delivered).
  std::uint8_t DeliveredByte0(int port) const;
  // Sends the current step to the single port, or to every port of the list in order.
  void SendCurrentStep();

  // Configuration.
  std::int32_t singlePort = 1;
  std::int32_t baud = 9600;
  std::int16_t multiPortFlag = 0;
  std::int16_t addressFFFlag = 0;
  bool fastFraming = false;
  std::array<std::int32_t, kMaxListPorts> portList{};
  std::int16_t portListCount = 0;
  std::array<bool, kMaxListPorts> portOpened{};
  std::int32_t singlePortOpen = 0;  // the port number the single port was opened as; 0 while closed

  loadlink::StepTable steps;
  LoadValues values;
  // Multi-port mode: the reply codes whose last set of answers disagreed between the loads.
  std::bitset<256> mismatches;
  // The reply states of the notification being delivered, which the byte getters read; a reply
  // decoded meanwhile does not change them.
  std::shared_ptr<const Notification> delivered = std::make_shared<const Notification>();

  // The window: the engine and the host's post function live while it exists.
  std::unique_ptr<TavrixEngine> engine;
  PostFunction post;
  std::uint64_t windowGeneration = 0;  // notifications posted for an older window are dropped
  bool windowVisible = false;
  bool sendIndicator = false;
  bool receiveIndicator = false;

  std::function<void()> receiveData;
  TraceFunction trace;
};

}  // namespace tavrix
