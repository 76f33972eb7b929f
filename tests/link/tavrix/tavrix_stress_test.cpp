// Thirty-two simulated loads on thirty-two ports, driven as one by a control that is closed and
// opened again while their replies are on the way, with a trace function that has the control's
// values read for every frame sent and every chunk received, and a single-port round on each port. Made for
// ThreadSanitizer (label threaded); in every build each round must still end in a whole exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "link/protocol/frame_codec.h"
#include "link/serial/host_dispatcher.h"
#include "link/tavrix/tavrix_ctrl.h"
#include "link/tavrix/tavrix_ports.h"
#include "sim/simulated_port.h"

namespace tavrixtest {
namespace {

using namespace std::chrono_literals;
namespace code = loadlink::code;

constexpr int kPorts = 32;
constexpr int kFirstPort = 40;  // COM40 .. COM71
constexpr int kRounds = 12;

class Stress : public ::testing::Test {
 protected:
  Stress() {
    loadsim::SimulatedPortOptions options;
    options.startUnderPcControl = true;
    options.processingDelay = 1ms;
    for (int i = 0; i < kPorts; ++i) {
      options.unit = i + 1;
      loads.push_back(std::make_unique<loadsim::SimulatedPort>(options));
      tavrix::SetPortDevice(kFirstPort + i, loads.back()->devicePath());
      ports.push_back(kFirstPort + i);
    }
    ctrl = std::make_unique<tavrix::CTavrixCtrl>(dispatcher.Poster());
    ctrl->SetReceiveDataCallback([this] {
      ++notifications;
      lastCode = ctrl->GetLoadIsHaveNewData();
    });
    // Every method of the control belongs to the host's thread: the trace reads the values at once
    // for a sent frame (host thread) and through the host's post for a received chunk (a monitor
    // thread), where the reading then races the closes and re-opens that follow on the host.
    ctrl->SetTraceFunction([this](tavrix::TraceDirection direction, int port, std::span<const std::uint8_t>) {
      if (direction == tavrix::TraceDirection::Sent) {
        ReadValues(port);
        return;
      }
      ++tracedChunks;
      dispatcher.Post([this, port] { ReadValues(port); });
    });
  }
  ~Stress() override {
    ctrl.reset();
    tavrix::ClearPortDevices();
  }

  void ReadValues(int port) {
    (void)ctrl->GetLoadVoltage();
    (void)ctrl->GetLoadCurrent();
    (void)ctrl->GetCommPortCur();
    (void)ctrl->GetLoadWorkMode();
    (void)ctrl->GetLoadReturnParam(static_cast<std::int16_t>(port));
    (void)ctrl->GetLoadMaxCurrent(static_cast<std::int16_t>(port));
  }

  void OpenAll() {
    ctrl->SetAddrFF(1);
    ctrl->SetCommPortSingeOrMul(1);
    ctrl->SetCommStop();
    ctrl->SetCommPortParam(static_cast<std::int16_t>(ports.size()), ports.data());
    ASSERT_EQ(ctrl->SetCommStart(), 1);
  }

  void OpenOne(int port) {
    ctrl->SetAddrFF(0);
    ctrl->SetCommPortSingeOrMul(0);
    ctrl->SetCommStop();
    ctrl->SetCommPort(static_cast<std::int16_t>(port));
    ASSERT_EQ(ctrl->SetCommStart(), 1);
  }

  // The readings request, sent to every open port.
  void SendReadings(int port) {
    ctrl->SetLoadStepsCount(1);
    ctrl->SetLoadReadInputDatas(static_cast<std::int16_t>(port));
  }

  // Readings asked for until the whole set answered (a host resends an unanswered step).
  bool Exchange(int port) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int before = notifications;
      SendReadings(port);
      if (dispatcher.RunUntil([&] { return notifications > before; }, 3s)) {
        EXPECT_EQ(lastCode, code::ReadInputs);
        return lastCode == code::ReadInputs;
      }
    }
    return false;
  }

  loadlink::HostDispatcher dispatcher;
  std::vector<std::unique_ptr<loadsim::SimulatedPort>> loads;
  std::vector<std::int32_t> ports;
  std::unique_ptr<tavrix::CTavrixCtrl> ctrl;  // destroyed before the loads
  int notifications = 0;
  int lastCode = 0;
  std::atomic<long> tracedChunks{0};
};

TEST_F(Stress, ClosesAndReopensRaceRepliesOnThirtyTwoPorts) {
  std::mt19937 random(27);
  std::uniform_int_distribution<int> pause(0, 20);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Replies on their way while every port is closed and opened again, twice.
    for (int race = 0; race < 2; ++race) {
      ASSERT_NO_FATAL_FAILURE(OpenAll());
      SendReadings(kFirstPort);
      dispatcher.RunUntil([] { return false; }, std::chrono::milliseconds(pause(random)));
    }
    ASSERT_NO_FATAL_FAILURE(OpenAll());
    ASSERT_TRUE(Exchange(kFirstPort)) << "all 32 loads answer as one after the races";
    // One port alone, closed under its reply, then a whole exchange.
    const int port = kFirstPort + round % kPorts;
    ASSERT_NO_FATAL_FAILURE(OpenOne(port));
    SendReadings(port);
    ASSERT_NO_FATAL_FAILURE(OpenOne(port));
    ASSERT_TRUE(Exchange(port)) << "COM" << port << " alone";
  }
  EXPECT_GT(tracedChunks.load(), kRounds * kPorts) << "the trace saw the replies";
}

}  // namespace
}  // namespace tavrixtest
