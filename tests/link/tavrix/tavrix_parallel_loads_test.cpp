// Two simulated loads on two ports driven as one larger load: the levels a host sets are totals,
// shared out so that the pair draws what was set, and every read-back reports the whole pair.
#include <gtest/gtest.h>

#include <functional>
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
    for (int i = 0; i < 2; ++i) {
      options.unit = i + 1;
      loads[i] = std::make_unique<loadsim::SimulatedPort>(options);
      tavrix::SetPortDevice(kPorts[i], loads[i]->devicePath());
    }
    ctrl = std::make_unique<tavrix::CTavrixCtrl>(dispatcher.Poster());
    ctrl->SetReceiveDataCallback([this] { codes.push_back(ctrl->GetLoadIsHaveNewData()); });
    ctrl->SetAddrFF(1);
    ctrl->SetCommPortSingeOrMul(1);
    ctrl->SetCommStop();
    ctrl->SetCommPortParam(2, kPorts);
    EXPECT_EQ(ctrl->SetCommStart(), 1);
  }
  ~ParallelLoads() override {
    ctrl.reset();
    tavrix::ClearPortDevices();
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

  static constexpr std::int32_t kPorts[2] = {3, 4};
  loadlink::HostDispatcher dispatcher;
  std::unique_ptr<loadsim::SimulatedPort> loads[2];
  std::unique_ptr<tavrix::CTavrixCtrl> ctrl;  // destroyed before the loads
  std::vector<int> codes;
};

TEST_F(ParallelLoads, LevelsAreTotalsAndReadBacksTheWhole) {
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

TEST_F(ParallelLoads, MaximaAreTotals) {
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

TEST_F(ParallelLoads, ReadingsAreThoseOfThePair) {
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadOperationModeValue(0, 0, 4.0); }, code::Status));
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadInputState(0, 1); }, code::Status));
  ASSERT_TRUE(Exchange([](auto& l) { l.SetLoadReadGoNgData(0); }, code::ReadInputs));
  EXPECT_NEAR(ctrl->GetLoadCurrent(), 4.0, 0.05) << "the current of both loads";
  EXPECT_NEAR(ctrl->GetLoadPower(), ctrl->GetLoadVoltage() * ctrl->GetLoadCurrent(), 0.5)
      << "the power of both loads at the shared voltage";
}

}  // namespace
}  // namespace tavrixtest
