// Fast framing against a simulated load that puts stray bytes before its replies and loses some
// of them: every reply that arrives is taken at once, and a lost one costs only its own exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "link/protocol/frame_codec.h"
#include "link/serial/host_dispatcher.h"
#include "link/tavrix/tavrix_ctrl.h"
#include "link/tavrix/tavrix_ports.h"
#include "sim/simulated_port.h"

namespace tavrixtest {
namespace {

namespace code = loadlink::code;
using namespace std::chrono_literals;

constexpr std::int16_t kPort = 6;

class FastFraming : public ::testing::Test {
 protected:
  void Start(const std::string& faults) {
    loadsim::SimulatedPortOptions options;
    options.startUnderPcControl = true;
    std::string error;
    options.faults = *loadsim::ParseFaults(faults, error);
    options.seed = 7;
    load = std::make_unique<loadsim::SimulatedPort>(options);
    tavrix::SetPortDevice(kPort, load->devicePath());
    ctrl = std::make_unique<tavrix::CTavrixCtrl>(dispatcher.Poster());
    ctrl->SetReceiveDataCallback([this] { codes.push_back(ctrl->GetLoadIsHaveNewData()); });
    // Runs on the port's monitor thread: counts the chunks that reached the control.
    ctrl->SetTraceFunction([this](tavrix::TraceDirection direction, int, std::span<const std::uint8_t>) {
      if (direction == tavrix::TraceDirection::Received) ++chunks;
    });
    ctrl->SetFastFraming(1);
    ctrl->SetAddrFF(0);
    ctrl->SetCommPortSingeOrMul(0);
    ctrl->SetCommStop();
    ctrl->SetCommPort(kPort);
    ASSERT_EQ(ctrl->SetCommStart(), 1);
  }
  ~FastFraming() override {
    ctrl.reset();
    tavrix::ClearPortDevices();
  }

  // Sends a mode read-back and a readings request by turns, `count` times. Each send waits for
  // its notification, at most half a second (a sixth of a host's answer timer): an exchange whose
  // reply reached the control must notify with the reply to that request.
  void RunExchanges(int count) {
    for (int i = 0; i < count; ++i) {
      const int request = i % 2 == 0 ? code::ReadMode : code::ReadInputs;
      ctrl->SetLoadStepsCount(1);
      if (request == code::ReadMode) ctrl->SetLoadReadOperationMode(0);
      else ctrl->SetLoadReadGoNgData(0);
      codes.clear();
      const int chunksBefore = chunks;
      ctrl->SetLoadSendOneCommBuf(0);
      const bool answered = dispatcher.RunUntil([&] { return !codes.empty(); }, 500ms);
      if (answered) {
        ++answeredExchanges;
        EXPECT_EQ(codes.front(), request) << "exchange " << i;
      } else {
        // Nothing came: the load lost the reply. Anything that did arrive would have been taken.
        EXPECT_EQ(chunks, chunksBefore) << "exchange " << i << ": a reply arrived and was not taken";
      }
    }
  }

  loadlink::HostDispatcher dispatcher;
  std::unique_ptr<loadsim::SimulatedPort> load;
  std::unique_ptr<tavrix::CTavrixCtrl> ctrl;  // destroyed before the load
  std::vector<int> codes;
  std::atomic<int> chunks{0};
  int answeredExchanges = 0;
};

TEST_F(FastFraming, RepliesAfterStrayBytesAreTakenAtOnce) {
  Start("stray=1");
  RunExchanges(8);
  EXPECT_EQ(answeredExchanges, 8);
}

TEST_F(FastFraming, ALostReplyCostsOnlyItsOwnExchange) {
  Start("drop=0.3,stray=0.5");
  RunExchanges(16);
  EXPECT_GE(answeredExchanges, 8);
  EXPECT_LT(answeredExchanges, 16) << "the seed gives lost replies";
}

}  // namespace
}  // namespace tavrixtest
