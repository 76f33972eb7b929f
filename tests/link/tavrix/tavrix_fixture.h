// A control created with a host dispatcher, scripted loads on pseudo-terminals mapped to COM
// numbers, and the host's record of every ReceiveData it got.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "link/serial/host_dispatcher.h"
#include "link/tavrix/tavrix_ctrl.h"
#include "link/tavrix/tavrix_ports.h"
#include "tests/link/tavrix/scripted_load.h"

namespace tavrixtest {

struct Received {
  std::int16_t code;
  std::int16_t port;
};

class TavrixFixture : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kWait{10000};

  TavrixFixture();
  ~TavrixFixture() override;

  // The load on COM `com`, made on first use.
  ScriptedLoad& Load(int com);
  // The connection sequences of the application.
  void OpenSingle(int com, std::int16_t address = 0);
  void OpenMulti(const std::vector<std::int32_t>& coms);
  // Sends one readings request and waits until every load has seen it.
  void AwaitMonitors(const std::vector<std::int32_t>& coms);

  // Sends a reply from the load on `com` and waits until the control has taken it as one chunk.
  void Answer(int com, const loadlink::Frame& reply);
  void AnswerBytes(int com, const std::vector<std::uint8_t>& bytes);
  // Sends a reply and waits until the control has decoded it, without running the host's loop:
  // its notification stays queued.
  void AnswerUndelivered(int com, const loadlink::Frame& reply);
  // Runs the host's loop until `count` ReceiveData calls in all have arrived.
  bool WaitForNotifications(std::size_t count, std::chrono::milliseconds within = kWait);
  // The request frame the control wrote to `com`.
  loadlink::Frame Request(int com);


  loadlink::HostDispatcher dispatcher;
  std::map<int, std::unique_ptr<ScriptedLoad>> loads;
  std::array<std::atomic<int>, 100> chunksTaken{};
  std::array<int, 100> chunksSent{};
  std::filesystem::path dataDir;
  std::unique_ptr<tavrix::CTavrixCtrl> ctrl;  // destroyed before the loads and the dispatcher
  std::vector<Received> received;
};

}  // namespace tavrixtest
