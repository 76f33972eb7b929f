// Two simulated loads on two ports driven as one larger load: the levels a host sets are totals,
// shared out so that the pair draws what was set, and every read-back reports the whole pair.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>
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

class ParallelLoads : public ::testing::Test {
 protected:
  ParallelLoads() {
    loadsim::SimulatedPortOptions options;
    options.startUnderPcControl = true;
    for (std::size_t i = 0; i < loads.size(); ++i) {
      options.unit = static_cast<int>(i) + 1;
      loads[i] = std::make_unique<loadsim::SimulatedPort>(options);
      tavrix::SetPortDevice(kFirstPort + static_cast<int>(i), loads[i]->devicePath());
    }
    ctrl = std::make_unique<tavrix::CTavrixCtrl>(dispatcher.Poster());
    ctrl->SetReceiveDataCallback([this] { codes.push_back(ctrl->GetLoadIsHaveNewData()); });
  }
  ~ParallelLoads() override {
    ctrl.reset();
    tavrix::ClearPortDevices();
  }

  // The application's multi-port connection sequence with the port list `ports`.
  void ConnectAsOne(const std::vector<std::int32_t>& ports) {
    ctrl->SetAddrFF(1);
    ctrl->SetCommPortSingeOrMul(1);
    ctrl->SetCommStop();
    ctrl->SetCommPortParam(static_cast<std::int16_t>(ports.size()), ports.data());
    ASSERT_EQ(ctrl->SetCommStart(), 1);
  }

  // The application's single-port connection sequence on `port`.
  void ConnectAlone(std::int16_t port) {
    ctrl->SetAddrFF(0);
    ctrl->SetCommPortSingeOrMul(0);
    ctrl->SetCommStop();
    ctrl->SetCommPort(port);
    ASSERT_EQ(ctrl->SetCommStart(), 1);
  }

  // Writes one step with `fill`, sends it (again every two seconds, as a host resends an unanswered
  // step) until the set of answers has notified with `expected`.
  bool Exchange(const std::function<void(tavrix::CTavrixCtrl&)>& fill, int expected) {
    ctrl->SetLoadStepsCount(1);
    fill(*ctrl);
    for (int attempt = 0; attempt < 5; ++attempt) {
      codes.clear();
      ctrl->SetLoadSendOneCommBuf(0);
      if (dispatcher.RunUntil([&] { return !codes.empty(); }, 2s)) return codes.back() == expected;
    }
    return false;
  }

  double Setpoint(int load, int mode) const { return loads[load]->snapshot().settings.setpoints[mode]; }

  static constexpr int kFirstPort = 3;  // the loads are on COM3, COM4 and COM5
  loadlink::HostDispatcher dispatcher;
  std::array<std::unique_ptr<loadsim::SimulatedPort>, 3> loads;
  std::unique_ptr<tavrix::CTavrixCtrl> ctrl;  // destroyed before the loads
  std::vector<int> codes;
};

// Two loads, on COM3 and COM4, act as one.
class TwoLoads : public ParallelLoads {
 protected:
  TwoLoads() { ConnectAsOne({3, 4}); }
};

TEST_F(TwoLoads, LevelsAreTotalsAndReadBacksTheWhole) {
  struct Case {
    int mode;
    double total;
    double perLoad;
  };
  const Case cases[] = {{0, 3.0, 1.5}, {1, 12.0, 12.0}, {2, 100.0, 50.0}, {3, 10.0, 20.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(Exchange([&](auto& l) { l.SetLoadOperationModeValue(0, c.mode, c.total); }, code::Status));
    EXPECT_DOUBLE_EQ(Setpoint(0, c.mode), c.perLoad);
    EXPECT_DOUBLE_EQ(Setpoint(1, c.mode), c.perLoad);
    ASSERT_TRUE(Exchange([&](auto& l) { l.SetLoadReadOperationModeValue(0, c.mode); },
                         code::ReadCcCurrent + 2 * c.mode));
    EXPECT_NEAR(ctrl->GetLoadOperationModeValue(), c.total, 1e-9) << "a value set reads back as set";
  }
}

TEST_F(TwoLoads, MaximaAreTotals) {
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadMaxCurrent(0, 10.0); }, code::Status));
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadMaxPower(0, 200.0); }, code::Status));
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadMaxVoltage(0, 60.0); }, code::Status));
  for (int i = 0; i < 2; ++i) {
    const loadsim::LoadSettings s = loads[i]->snapshot().settings;
    EXPECT_DOUBLE_EQ(s.maxCurrent, 5.0);
    EXPECT_DOUBLE_EQ(s.maxPower, 100.0);
    EXPECT_DOUBLE_EQ(s.maxVoltage, 60.0);
  }
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadMaxValue(3, 0, 1); }, code::ReadMaxCurrent));
  EXPECT_NEAR(ctrl->GetLoadMaxCurrent(0), 10.0, 1e-9);
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadMaxValue(3, 0, 2); }, code::ReadMaxPower));
  EXPECT_NEAR(ctrl->GetLoadMaxPower(0), 200.0, 1e-9);
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadMaxValue(3, 0, 0); }, code::ReadMaxVoltage));
  EXPECT_NEAR(ctrl->GetLoadMaxVoltage(0), 60.0, 1e-9);
}

TEST_F(TwoLoads, ReadingsAreThoseOfThePair) {
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadOperationModeValue(0, 0, 4.0); }, code::Status));
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadInputState(0, 1); }, code::Status));
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadGoNgData(0); }, code::ReadInputs));
  EXPECT_NEAR(ctrl->GetLoadCurrent(), 4.0, 0.05) << "the current of both loads";
  EXPECT_NEAR(ctrl->GetLoadPower(), ctrl->GetLoadVoltage() * ctrl->GetLoadCurrent(), 0.5)
      << "the power of both loads at the shared voltage";
}

// A total that does not divide evenly between the loads is still what they draw together: the
// last load takes the remainder, and the read-back is the whole.
TEST_F(ParallelLoads, ALevelThatDoesNotDivideEvenlyReadsBackAsSet) {
  ConnectAsOne({3, 4, 5});
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadOperationModeValue(0, 0, 1.0); }, code::Status));
  EXPECT_NEAR(Setpoint(0, 0), 0.3333, 1e-9);
  EXPECT_NEAR(Setpoint(1, 0), 0.3333, 1e-9);
  EXPECT_NEAR(Setpoint(2, 0), 0.3334, 1e-9);
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadOperationModeValue(0, 0); }, code::ReadCcCurrent));
  EXPECT_EQ(ctrl->GetLoadOperationModeValue(), 1.0);
  EXPECT_EQ(ctrl->GetLoadReadBackMismatch(code::ReadCcCurrent), 0) << "a remainder is no disagreement";
}

// A port named twice is one load: it gets one frame and one share, answers once and counts once.
TEST_F(ParallelLoads, APortNamedTwiceIsOneLoad) {
  ConnectAsOne({3, 4, 3});
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadOperationModeValue(0, 0, 2.0); }, code::Status));
  EXPECT_NEAR(Setpoint(0, 0), 1.0, 1e-9);
  EXPECT_NEAR(Setpoint(1, 0), 1.0, 1e-9);
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadOperationModeValue(0, 0); }, code::ReadCcCurrent));
  EXPECT_EQ(ctrl->GetLoadOperationModeValue(), 2.0);
}

// Loads in different modes make no one load: the mode read-back says so, for as long as it lasts.
TEST_F(ParallelLoads, LoadsInDifferentModesAreReportedAsDisagreeing) {
  ConnectAlone(4);
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadOperationMode(0, 1); }, code::Status));
  ConnectAsOne({3, 4});
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadOperationMode(0); }, code::ReadMode));
  EXPECT_EQ(ctrl->GetLoadReadBackMismatch(code::ReadMode), code::ReadMode);
  EXPECT_EQ(ctrl->GetLoadReturnParam(3), 0);
  EXPECT_EQ(ctrl->GetLoadReturnParam(4), 1);
  // Other answers leave the mode's disagreement standing; any one is found with code 0.
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadGoNgData(0); }, code::ReadInputs));
  EXPECT_EQ(ctrl->GetLoadReadBackMismatch(code::ReadInputs), 0);
  EXPECT_EQ(ctrl->GetLoadReadBackMismatch(0), code::ReadMode);
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadOperationMode(0, 0); }, code::Status));
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadOperationMode(0); }, code::ReadMode));
  EXPECT_EQ(ctrl->GetLoadReadBackMismatch(0), 0);
}

// One load under panel control among loads under PC control: the readings say the state differs.
TEST_F(TwoLoads, AStateBitOfOneLoadOnlyIsADisagreement) {
  loads[1]->setPcControl(false);
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadGoNgData(0); }, code::ReadInputs));
  EXPECT_EQ(ctrl->GetLoadReadBackMismatch(code::ReadInputs), code::ReadInputs);
  loads[1]->setPcControl(true);
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadGoNgData(0); }, code::ReadInputs));
  EXPECT_EQ(ctrl->GetLoadReadBackMismatch(0), 0);
}

}  // namespace
}  // namespace tavrixtest
