// The step table: index rules, what each send puts on the wire, and the table replaced by a
// readings request.
#include <gtest/gtest.h>

#include <limits>

#include "tests/link/protocol/reply_frames.h"
#include "tests/link/tavrix/tavrix_fixture.h"

namespace tavrixtest {
namespace {

namespace code = loadlink::code;

// Opens port 2 alone; Send writes out the step at index and returns the frame that reached the
// port.
class Steps : public TavrixFixture {
 protected:
  void SetUp() override { OpenSingle(kCom); }
  loadlink::Frame Send(std::int16_t index) {
    ctrl->SetLoadSendOneCommBuf(index);
    return Request(kCom);
  }
  static constexpr int kCom = 2;
};

TEST_F(Steps, OneSendPutsExactlyTheCurrentStepOnTheWire) {
  ctrl->SetLoadStepsCount(3);
  ctrl->SetLoadInputState(0, 1);
  ctrl->SetLoadOperationMode(1, 2);
  ctrl->SetLoadReadGoNgData(2);
  // Only step 0 goes out: InputState with data byte 1.
  const loadlink::Frame first = Send(0);
  EXPECT_EQ(first[2], code::InputState);
  EXPECT_EQ(first[3], 1);
  EXPECT_EQ(Send(2)[2], code::ReadInputs) << "step 1 was not sent with step 0";
}

TEST_F(Steps, IndexAtTheCountOrNegativeWritesNothing) {
  ctrl->SetLoadStepsCount(3);
  ctrl->SetLoadInputState(2, 1);
  ctrl->SetLoadStepsCount(2);
  ctrl->SetLoadControlMode(2, 0);   // index == count
  ctrl->SetLoadControlMode(-1, 0);  // bit 15 set
  // Restoring the count to 3 shows that step 2 kept InputState 1. Shrinking the count did not
  // clear it, and both out-of-range writes were dropped.
  ctrl->SetLoadStepsCount(3);
  const loadlink::Frame f = Send(2);
  EXPECT_EQ(f[2], code::InputState);
  EXPECT_EQ(f[3], 1);
}

TEST_F(Steps, CurrentStepOutsideTheCountSendsNothing) {
  ctrl->SetLoadStepsCount(3);
  ctrl->SetLoadReadModel(0);
  const bool indicator = ctrl->SendIndicator();
  // Indices 5 and -1 lie outside the count of 3, so nothing is sent and the indicator does not
  // flip.
  ctrl->SetLoadSendOneCommBuf(5);
  ctrl->SetLoadSendOneCommBuf(-1);
  EXPECT_EQ(ctrl->SendIndicator(), indicator);
  EXPECT_EQ(Send(0)[2], code::ReadModel);
}

TEST_F(Steps, CountAboveTheTableIsClamped) {
  // The count is limited to the table's 200 steps, so 199 is the last index that takes a write or
  // a send.
  ctrl->SetLoadStepsCount(500);
  ctrl->SetLoadReadModel(199);
  ctrl->SetLoadReadOperationMode(200);  // beyond the table: ignored
  EXPECT_EQ(Send(199)[2], code::ReadModel);
  const bool indicator = ctrl->SendIndicator();
  ctrl->SetLoadSendOneCommBuf(200);
  EXPECT_EQ(ctrl->SendIndicator(), indicator);
}

TEST_F(Steps, ReadInputDatasReplacesTheTable) {
  ctrl->SetLoadStepsCount(3);
  ctrl->SetLoadInputState(0, 1);
  ctrl->SetLoadInputState(1, 1);
  // Sends at once and leaves a one-step table holding the readings request.
  ctrl->SetLoadReadInputDatas(kCom);
  EXPECT_EQ(Request(kCom)[2], code::ReadInputs);
  const bool indicator = ctrl->SendIndicator();
  ctrl->SetLoadSendOneCommBuf(1);
  EXPECT_EQ(ctrl->SendIndicator(), indicator) << "the count is 1 now";
  EXPECT_EQ(Send(0)[2], code::ReadInputs);
}

TEST_F(Steps, ReadOperationModeValueTakesTheModeWhateverTheIndex) {
  ctrl->SetLoadStepsCount(1);
  // The mode is stored even with index -1, where no step is written.
  ctrl->SetLoadReadOperationModeValue(-1, 2);
  EXPECT_EQ(ctrl->GetLoadOperationMode(0), 2);
  // Mode 3 selects the resistance read for step 0.
  ctrl->SetLoadReadOperationModeValue(0, 3);
  EXPECT_EQ(Send(0)[2], code::ReadCrResistance);
}

TEST_F(Steps, UnknownModesWriteNothing) {
  ctrl->SetLoadStepsCount(1);
  ctrl->SetLoadReadModel(0);
  // These are unknown kinds: mode 4, maximum kind 3, transient kind -1, list mode 7 and read mode
  // 4. Each call leaves step 0 untouched, unlike a refused value, which clears its step.
  ctrl->SetLoadOperationModeValue(0, 4, 1.0);
  ctrl->SetLoadReadMaxValue(kCom, 0, 3);
  ctrl->SetLoadTranValue(0, -1, 1, 1, 1, 1, 0);
  ctrl->SetLoadListOneStepValue(0, 1, 7, 1, 1);
  ctrl->SetGetLoadListOneStepValue(kCom, 0, 1, 4);
  EXPECT_EQ(Send(0)[2], code::ReadModel);
}

// A setter given a value its field cannot hold clears its step: the step's previous request is
// never sent in its place, and sending the empty step puts nothing on the wire.
struct RefusedCase {
  const char* name;
  std::function<void(tavrix::CTavrixCtrl&)> refuse;  // writes step 0
};

// Lets GoogleTest print a case by its name in failure messages.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedValues : public Steps, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedValues, LeaveTheirStepEmpty) {
  ctrl->SetLoadStepsCount(2);
  // Step 0 holds a request beforehand so that its clearing can be seen.
  ctrl->SetLoadOperationMode(0, 1);
  ctrl->SetLoadReadModel(1);
  GetParam().refuse(*ctrl);
  EXPECT_EQ(ctrl->StepCommand(0), 0) << "the previous request is still in the step";
  const bool indicator = ctrl->SendIndicator();
  ctrl->SetLoadSendOneCommBuf(0);
  EXPECT_EQ(ctrl->SendIndicator(), indicator);
  EXPECT_EQ(Send(1)[2], code::ReadModel) << "the empty step put a frame on the wire";
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each value overflows its field after scaling. 1e6 A is 1e10 ten-thousandths and 5e6 V is 5e9
// thousandths, both above 4294967295. A width of 7 s is 70000 ten-thousandths, above a 16-bit
// 65535. 256 does not fit a byte. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Setters, RefusedValues,
    ::testing::Values(
        RefusedCase{"NegativeCurrent", [](auto& c) { c.SetLoadOperationModeValue(0, 0, -1.0); }},
        RefusedCase{"CurrentBeyondTheField", [](auto& c) { c.SetLoadOperationModeValue(0, 0, 1e6); }},
        RefusedCase{"NaNVoltage", [](auto& c) { c.SetLoadOperationModeValue(0, 1, kNaN); }},
        RefusedCase{"InfiniteMaximumPower", [](auto& c) { c.SetLoadMaxPower(0, kInf); }},
        RefusedCase{"TransientWidthOfSevenSeconds", [](auto& c) { c.SetLoadTranValue(0, 0, 1.0, 7.0, 2.0, 0.5, 0); }},
        RefusedCase{"NegativeListStepNumber", [](auto& c) { c.SetLoadListOneStepValue(0, -1, 0, 1.0, 0.5); }},
        RefusedCase{"ByteBeyondItsField", [](auto& c) { c.SetLoadInputState(0, 256); }},
        RefusedCase{"NegativeTimer", [](auto& c) { c.SetLoadOnValue(0, -3.0); }},
        RefusedCase{"BatteryVoltageBeyondTheField", [](auto& c) { c.SetLoadBatteriesMinVoltage(2, 0, 5e6); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Steps, PortSettersNeedAnOpenSlot) {
  ctrl->SetLoadStepsCount(1);
  ctrl->SetLoadReadModel(0);
  ctrl->SetGetLoadOnState(kCom + 1, 0);
  // The first argument is the port; port 0 is not open, so step 0 keeps ReadModel.
  ctrl->SetLoadBatteriesMinVoltage(0, 0, 10.0);
  EXPECT_EQ(Send(0)[2], code::ReadModel);
  ctrl->SetLoadBatteriesMinVoltage(kCom, 0, 10.5);
  const loadlink::Frame f = Send(0);
  EXPECT_EQ(f[2], code::BatteryMinVoltage);
  // 10.5 scaled by 1000 is 10500 = 0x2904, written little-endian.
  EXPECT_EQ(f[3], 0x04);
  EXPECT_EQ(f[4], 0x29);
}

struct StepCase {
  const char* name;
  std::function<void(tavrix::CTavrixCtrl&)> fill;  // writes step 0
  std::vector<std::uint8_t> head;                    // frame bytes 2.. expected
};

class StepFrames : public Steps, public ::testing::WithParamInterface<StepCase> {};

// Only head.size() bytes from byte 2, the command code, onward are compared; the rest of the frame
// is not checked.
TEST_P(StepFrames, SetterBuildsItsRequest) {
  ctrl->SetLoadStepsCount(1);
  GetParam().fill(*ctrl);
  const loadlink::Frame f = Send(0);
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 2, f.begin() + 2 + static_cast<long>(GetParam().head.size())),
            GetParam().head);
}

using tavrix::CTavrixCtrl;
INSTANTIATE_TEST_SUITE_P(
    Tavrix, StepFrames,
    ::testing::Values(
        StepCase{"Transient", [](CTavrixCtrl& c) { c.SetLoadTranValue(0, 1, 12.0, 0.5, 6.0, 6.5, 2); },
                 {54 - 2, 0xE0, 0x2E, 0, 0, 0x88, 0x13, 0x70, 0x17, 0, 0, 0xE8, 0xFD, 2}},
        StepCase{"ListStep", [](CTavrixCtrl& c) { c.SetLoadListOneStepValue(0, 3, 0, 1.5, 0.5); },
                 {64, 3, 0, 0x98, 0x3A, 0, 0, 0x88, 0x13, 0}},
        StepCase{"ListStepRead", [](CTavrixCtrl& c) { c.SetGetLoadListOneStepValue(2, 0, 9, 3); }, {71, 9}},
        StepCase{"FileNameCutToNine", [](CTavrixCtrl& c) { c.SetLoadListFileName(0, 1, "ABCDEFGHIJKL"); },
                 {72, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 0}},
        StepCase{"EmptyFileNameIsNumbered", [](CTavrixCtrl& c) { c.SetLoadListFileName(0, 7, ""); },
                 {72, 'F', 'I', 'L', 'E', '7', 0}},
        StepCase{"ReadMaxCurrent", [](CTavrixCtrl& c) { c.SetLoadReadMaxValue(2, 0, 1); }, {37, 0}},
        StepCase{"LoadOnValue", [](CTavrixCtrl& c) { c.SetLoadOnValue(0, 300.7); }, {80, 0x2C, 0x01}},
        StepCase{"RunMode", [](CTavrixCtrl& c) { c.SetLoadRunMode(0, 1); }, {93, 1}},
        StepCase{"BarCode", [](CTavrixCtrl& c) { c.SetGetLoadBarCode(0); }, {107, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// With loads in parallel a resistance goes to each load N times over: a level whose N-fold value
// its field cannot hold is refused when it is set.
class SharedSteps : public TavrixFixture {
 protected:
  // Two ports in parallel, so each resistance share is doubled.
  void SetUp() override { OpenMulti({3, 4}); }
};

TEST_F(SharedSteps, ResistanceWhoseShareOverflowsIsRefusedWhenSet) {
  ctrl->SetLoadStepsCount(2);
  ctrl->SetLoadOperationModeValue(0, 3, 2000000.0);  // 4e9 mOhm on each load: fits
  EXPECT_EQ(ctrl->StepCommand(0), code::SetCrResistance);
  ctrl->SetLoadOperationModeValue(1, 3, 3000000.0);  // 6e9 on each load: does not
  // The refused level leaves step 1 empty, as a refused value does in single-port mode.
  EXPECT_EQ(ctrl->StepCommand(1), 0);
  // The list step setter refuses the same 6e9 share.
  ctrl->SetLoadListOneStepValue(1, 1, 3, 3000000.0, 0.5);
  EXPECT_EQ(ctrl->StepCommand(1), 0);
}

}  // namespace
}  // namespace tavrixtest
