// The load's answers to requests: status codes, read-backs, state bits and time-driven behaviour.
#include "sim/load_state.h"

#include <gtest/gtest.h>

#include "tests/sim/request_frames.h"

namespace {

namespace code = loadlink::code;
namespace status = loadlink::status;
using loadsim::Frame;
using simtest::Request;
using simtest::ScaledRequest;

// Scale factors for ScaledRequest: currents go in ten-thousandths, other values in thousandths.
constexpr double kAmps = loadlink::kTenthMilliFactor;
constexpr double kMilli = loadlink::kMilliFactor;

// Each test gets a noise-free VL150 at address 3 whose clock is now_, so tests move time by
// assigning now_.
class LoadStateTest : public ::testing::Test {
 protected:
  LoadStateTest() : load_(MakeLoad(loadsim::Source())) {}

  loadsim::LoadState MakeLoad(const loadsim::Source& source) {
    loadsim::PhysicsSettings quiet;
    quiet.noiseFraction = 0;
    return loadsim::LoadState(*loadsim::FindBuiltInModel("VL150"), "VLA1000007", 3, source, quiet,
                              [this] { return now_; });
  }

  Frame Send(const Frame& request) {
    const auto reply = load_.Handle(request);
    EXPECT_TRUE(reply.has_value()) << "code " << int(request[2]);
    return reply.value_or(Frame{});
  }
  // Returns data byte 0 of the status reply, after checking that byte 2 is the status code.
  std::uint8_t StatusOf(const Frame& request) {
    const Frame reply = Send(request);
    EXPECT_EQ(reply[2], code::Status);
    return reply[3];
  }
  // Reads go to address 3, and the reply must carry address 3 in byte 1 and a matching checksum.
  loadsim::FrameData ReadData(int readCode) {
    const Frame reply = Send(Request(readCode, {}, 3));
    EXPECT_EQ(reply[2], readCode);
    EXPECT_EQ(reply[1], 3) << "the reply carries the load's address";
    EXPECT_TRUE(loadsim::ChecksumMatches(reply));
    return loadsim::DataOf(reply);
  }
  // Control mode 1 puts the load under PC control; without it, settings are refused.
  void TakeControl() { ASSERT_EQ(StatusOf(Request(code::ControlMode, {1}, 3)), status::Ok); }
  loadsim::FrameData Readings() { return ReadData(code::ReadInputs); }
  // Data byte 12 holds the operation bits, and bytes 13–14 hold the query word.
  unsigned OperationBits() { return Readings()[12]; }
  unsigned QueryBits() { return loadsim::GetU16(Readings(), 13); }

  double now_ = 0;
  loadsim::LoadState load_;
};

TEST_F(LoadStateTest, PanelControlRefusesSettingsButAnswersReads) {
  EXPECT_EQ(StatusOf(ScaledRequest(code::SetCcCurrent, 1.5, kAmps, 3)), status::NotAllowed);
  EXPECT_EQ(StatusOf(Request(code::InputState, {1}, 3)), status::NotAllowed);
  EXPECT_FALSE(load_.settings().inputOn);
  EXPECT_EQ(load_.settings().setpoints[0], 0);
  // 150000 thousandths is the 150 V rating, readable even under panel control.
  EXPECT_EQ(loadsim::GetU32(ReadData(code::ReadMaxVoltage), 0), 150000u);
  EXPECT_EQ(OperationBits() & loadlink::opbit::Remote, 0u);
  TakeControl();
  EXPECT_NE(OperationBits() & loadlink::opbit::Remote, 0u);
  EXPECT_EQ(StatusOf(ScaledRequest(code::SetCcCurrent, 1.5, kAmps, 3)), status::Ok);
  // Control mode 0 hands the load back to the panel, so the next setting is refused and 1.5 A
  // stays.
  EXPECT_EQ(StatusOf(Request(code::ControlMode, {0}, 3)), status::Ok);
  EXPECT_EQ(StatusOf(ScaledRequest(code::SetCcCurrent, 2.5, kAmps, 3)), status::NotAllowed);
  EXPECT_DOUBLE_EQ(load_.settings().setpoints[0], 1.5);
}

TEST_F(LoadStateTest, StatusCodesForBadRequests) {
  TakeControl();
  Frame corrupted = ScaledRequest(code::SetCcCurrent, 1.5, kAmps, 3);
  corrupted[25] ^= 0xFF;
  Frame wrongStart = ScaledRequest(code::SetCcCurrent, 1.5, kAmps, 3);
  wrongStart[0] = 0x55;
  // Recomputing the checksum leaves only the start byte wrong, yet it is still reported as a bad
  // checksum.
  wrongStart[25] = loadsim::FrameChecksum(wrongStart);
  struct Case {
    const char* name;
    Frame request;
    std::uint8_t status;
  };
  // Limits are probed at their edges: 30.0001 A just over the current maximum, 151 V and 301 W
  // over voltage and power. List step 256 is sent little-endian as 0x00, 0x01, and transient kind
  // 3 sits in data byte 12.
  const Case cases[] = {
      {"bad checksum", corrupted, status::BadChecksum},
      {"wrong start byte", wrongStart, status::BadChecksum},
      {"unknown code", Request(0x99, {}, 3), status::UnknownCommand},
      {"status code as a request", Request(code::Status, {}, 3), status::UnknownCommand},
      {"CC above maximum current", ScaledRequest(code::SetCcCurrent, 30.0001, kAmps, 3), status::BadParameter},
      {"CV above maximum voltage", ScaledRequest(code::SetCvVoltage, 151, kMilli, 3), status::BadParameter},
      {"CW above maximum power", ScaledRequest(code::SetCwPower, 301, kMilli, 3), status::BadParameter},
      {"CR below minimum resistance", ScaledRequest(code::SetCrResistance, 0.01, kMilli, 3), status::BadParameter},
      {"maximum voltage above rating", ScaledRequest(code::SetMaxVoltage, 151, kMilli, 3), status::BadParameter},
      {"maximum current of zero", ScaledRequest(code::SetMaxCurrent, 0, kAmps, 3), status::BadParameter},
      {"mode 4", Request(code::SetMode, {4}, 3), status::BadParameter},
      {"input 2", Request(code::InputState, {2}, 3), status::BadParameter},
      {"run mode 3", Request(code::RunMode, {3}, 3), status::BadParameter},
      {"trigger mode 3", Request(code::TriggerMode, {3}, 3), status::BadParameter},
      {"list step 256", Request(code::ListStepCc, {0x00, 0x01}, 3), status::BadParameter},
      {"transient kind 3", Request(code::TransientCc, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 3),
       status::BadParameter},
      {"trigger outside transient", Request(code::Trigger, {}, 3), status::NotAllowed},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusOf(c.request), c.status) << c.name;
  // No refused request changed a setting.
  EXPECT_EQ(load_.settings().setpoints[0], 0) << "nothing was applied";
  EXPECT_EQ(load_.settings().maxVoltage, 150);
}

TEST_F(LoadStateTest, LoweredMaximumLimitsLaterSetpoints) {
  TakeControl();
  ASSERT_EQ(StatusOf(ScaledRequest(code::SetMaxCurrent, 5, kAmps, 3)), status::Ok);
  // With the maximum lowered to 5 A, 5.0001 A is refused and 5 A accepted; the maximum reads back
  // as 5 × 10000 = 50000.
  EXPECT_EQ(StatusOf(ScaledRequest(code::SetCcCurrent, 5.0001, kAmps, 3)), status::BadParameter);
  EXPECT_EQ(StatusOf(ScaledRequest(code::SetCcCurrent, 5, kAmps, 3)), status::Ok);
  EXPECT_EQ(loadsim::GetU32(ReadData(code::ReadMaxCurrent), 0), 50000u);
}

TEST_F(LoadStateTest, OtherAddressesAreIgnoredBroadcastIsAnswered) {
  // A request to address 4 gets no reply and is not counted; the broadcast is answered with
  // address 3.
  EXPECT_FALSE(load_.Handle(Request(code::ReadInputs, {}, 4)).has_value());
  const auto reply = load_.Handle(Request(code::ReadInputs, {}, loadlink::kAddressAll));
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[1], 3);
  EXPECT_EQ(load_.requestCount(), 1u);
}

TEST_F(LoadStateTest, SettingsReadBackWithTheirCodesAndScalings) {
  TakeControl();
  struct Case {
    Frame setting;
    int readCode;
    std::vector<std::uint8_t> expected;  // leading data bytes of the reply
  };
  // Expected bytes are the scaled values in little-endian order. For example, 120.5 → 120500 =
  // 0x0001D6B4, 12.5 A → 125000 = 0x0001E848, 250 → 250000 = 0x0003D090, 12.346 → 12346 = 0x303A
  // and 2.5 → 2500 = 0x09C4. Both run-mode reads return the same byte.
  const Case cases[] = {
      {ScaledRequest(code::SetMaxVoltage, 120.5, kMilli, 3), code::ReadMaxVoltage, {0xB4, 0xD6, 0x01, 0x00}},
      {ScaledRequest(code::SetMaxCurrent, 12.5, kAmps, 3), code::ReadMaxCurrent, {0x48, 0xE8, 0x01, 0x00}},
      {ScaledRequest(code::SetMaxPower, 250, kMilli, 3), code::ReadMaxPower, {0x90, 0xD0, 0x03, 0x00}},
      {Request(code::SetMode, {2}, 3), code::ReadMode, {2}},
      {ScaledRequest(code::SetCcCurrent, 1.5, kAmps, 3), code::ReadCcCurrent, {0x98, 0x3A, 0, 0}},
      {ScaledRequest(code::SetCvVoltage, 12.346, kMilli, 3), code::ReadCvVoltage, {0x3A, 0x30, 0, 0}},
      {ScaledRequest(code::SetCwPower, 100, kMilli, 3), code::ReadCwPower, {0xA0, 0x86, 0x01, 0}},
      {ScaledRequest(code::SetCrResistance, 2.5, kMilli, 3), code::ReadCrResistance, {0xC4, 0x09, 0, 0}},
      {Request(code::ListOperationMode, {3}, 3), code::ReadListOperationMode, {3}},
      {Request(code::ListRepeatMode, {1}, 3), code::ReadListRepeatMode, {1}},
      {Request(code::ListStepCount, {12}, 3), code::ReadListStepCount, {12}},
      {Request(code::RunMode, {1}, 3), code::ReadRunMode, {1}},
      {Request(code::RunMode, {1}, 3), code::ReadRunModePair, {1}},
      {ScaledRequest(code::BatteryMinVoltage, 10.5, kMilli, 3), code::ReadBatteryMinVoltage, {0x04, 0x29, 0, 0}},
      {Request(code::LoadOnValue, {0x2C, 0x01}, 3), code::ReadLoadOnValue, {0x2C, 0x01}},
      {Request(code::LoadOnState, {1}, 3), code::ReadLoadOnState, {1}},
      {Request(code::TriggerMode, {2}, 3), code::ReadTriggerMode, {2}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(StatusOf(c.setting), status::Ok) << "setting " << int(c.setting[2]);
    const loadsim::FrameData data = ReadData(c.readCode);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<long>(c.expected.size())), c.expected)
        << "read " << c.readCode;
  }
  // Settings without a read of their own are stored all the same.
  EXPECT_EQ(StatusOf(Request(code::ListSaveMode, {7}, 3)), status::Ok);
  EXPECT_EQ(StatusOf(Request(code::ListSaveArea, {9}, 3)), status::Ok);
  EXPECT_EQ(StatusOf(Request(code::LocalKey, {0}, 3)), status::Ok);
  // Save mode and save area are stored as sent, and LocalKey 0 turns local keys off.
  EXPECT_EQ(load_.settings().listSaveMode, 7);
  EXPECT_EQ(load_.settings().listSaveArea, 9);
  EXPECT_FALSE(load_.settings().localKeys);
}

TEST_F(LoadStateTest, ReadingsCarryValuesAndStateBits) {
  TakeControl();
  ASSERT_EQ(StatusOf(ScaledRequest(code::SetCcCurrent, 2, kAmps, 3)), status::Ok);
  // With the input off, no regulating bit is set even though a CC setpoint exists.
  EXPECT_EQ(QueryBits() & loadlink::querybit::RegulatingAny, 0u) << "input off regulates nothing";
  ASSERT_EQ(StatusOf(Request(code::InputState, {1}, 3)), status::Ok);
  ASSERT_EQ(StatusOf(Request(code::RemoteSense, {1}, 3)), status::Ok);
  const loadsim::FrameData r = Readings();
  EXPECT_EQ(loadsim::GetU32(r, 0), 23900u);  // 24 V - 2 A × 50 mΩ
  EXPECT_EQ(loadsim::GetU32(r, 4), 20000u);
  // 47800 is 23.9 V × 2 A in thousandths.
  EXPECT_EQ(loadsim::GetU32(r, 8), 47800u);
  EXPECT_EQ(r[12], loadlink::opbit::Remote | loadlink::opbit::InputOn | loadlink::opbit::LocalKeys |
                       loadlink::opbit::Sense);
  EXPECT_EQ(loadsim::GetU16(r, 13), loadlink::querybit::SenseConnected | loadlink::querybit::RegulatingCc);

  struct ModeCase {
    int mode;
    Frame setpoint;
    unsigned bit;
  };
  // Each mode gets its setpoint before the mode switch, and only the matching regulating bit may
  // be set.
  const ModeCase modes[] = {
      {1, ScaledRequest(code::SetCvVoltage, 12, kMilli, 3), loadlink::querybit::RegulatingCv},
      {2, ScaledRequest(code::SetCwPower, 50, kMilli, 3), loadlink::querybit::RegulatingCw},
      {3, ScaledRequest(code::SetCrResistance, 10, kMilli, 3), loadlink::querybit::RegulatingCr},
  };
  for (const ModeCase& m : modes) {
    ASSERT_EQ(StatusOf(m.setpoint), status::Ok);
    ASSERT_EQ(StatusOf(Request(code::SetMode, {static_cast<std::uint8_t>(m.mode)}, 3)), status::Ok);
    EXPECT_EQ(QueryBits() & loadlink::querybit::RegulatingAny, m.bit) << "mode " << m.mode;
  }
  ASSERT_EQ(StatusOf(Request(code::RunMode, {1}, 3)), status::Ok);
  EXPECT_EQ(QueryBits() & loadlink::querybit::RegulatingAny, 0u) << "a short regulates no mode";
}

TEST_F(LoadStateTest, ProtectionBitsReachTheWire) {
  TakeControl();
  // With the default 24 V, 50 mΩ source, 20 A leaves 23 V, which is 460 W, so OverPower is the
  // only query bit set.
  ASSERT_EQ(StatusOf(ScaledRequest(code::SetCcCurrent, 20, kAmps, 3)), status::Ok);
  ASSERT_EQ(StatusOf(Request(code::InputState, {1}, 3)), status::Ok);
  EXPECT_EQ(QueryBits(), loadlink::querybit::OverPower);
  // A 20 V maximum lies below those 23 V, so OverVoltage is added.
  ASSERT_EQ(StatusOf(ScaledRequest(code::SetMaxVoltage, 20, kMilli, 3)), status::Ok);
  EXPECT_NE(QueryBits() & loadlink::querybit::OverVoltage, 0u);

  // A reversed supply sets ReverseVoltage, and the load draws no current.
  load_.SetSource(loadsim::Source(loadsim::DcSupply{-12, 0.05, 20}));
  const loadsim::FrameData r = Readings();
  EXPECT_EQ(loadsim::GetU16(r, 13) & loadlink::querybit::ReverseVoltage, loadlink::querybit::ReverseVoltage);
  EXPECT_EQ(loadsim::GetU32(r, 4), 0u);
}

TEST_F(LoadStateTest, ContinuousTransientFollowsTheClock) {
  TakeControl();
  // CC level A 1 A for 0.5 s, level B 3 A for 1 s, continuous.
  ASSERT_EQ(StatusOf(Request(code::TransientCc, {0x10, 0x27, 0, 0, 0x88, 0x13, 0x30, 0x75, 0, 0, 0x10, 0x27, 0}, 3)),
            status::Ok);
  ASSERT_EQ(StatusOf(Request(code::InputState, {1}, 3)), status::Ok);
  // Run mode 2 starts the transient at t = 100.
  now_ = 100;
  ASSERT_EQ(StatusOf(Request(code::RunMode, {2}, 3)), status::Ok);
  // The period is 0.5 + 1 = 1.5 s. 100.1 is 0.1 s in (level A, 10000) and 100.7 is 0.7 s in (level
  // B, 30000). 101.6 is 0.1 s into the next period (A), and 102.2 is 0.7 s into it (B).
  const double times[] = {100.1, 100.7, 101.6, 102.2};
  const std::uint32_t currents[] = {10000, 30000, 10000, 30000};
  for (int i = 0; i < 4; ++i) {
    now_ = times[i];
    EXPECT_EQ(loadsim::GetU32(Readings(), 4), currents[i]) << times[i];
  }
  // A continuous transient does not wait for a trigger.
  EXPECT_EQ(OperationBits() & loadlink::opbit::TriggerWait, 0u);
}

TEST_F(LoadStateTest, PulseTransientWaitsForTriggers) {
  TakeControl();
  // The last byte, 1, makes this a pulse transient, which holds level A with TriggerWait set until
  // triggered.
  ASSERT_EQ(StatusOf(Request(code::TransientCc, {0x10, 0x27, 0, 0, 0x88, 0x13, 0x30, 0x75, 0, 0, 0x10, 0x27, 1}, 3)),
            status::Ok);
  ASSERT_EQ(StatusOf(Request(code::InputState, {1}, 3)), status::Ok);
  ASSERT_EQ(StatusOf(Request(code::RunMode, {2}, 3)), status::Ok);
  EXPECT_NE(OperationBits() & loadlink::opbit::TriggerWait, 0u);
  EXPECT_EQ(loadsim::GetU32(Readings(), 4), 10000u);
  now_ = 5;
  // A trigger at t = 5 runs level B for its 1 s: 30000 at 5.5, and back to 10000 by 6.5.
  ASSERT_EQ(StatusOf(Request(code::Trigger, {}, 3)), status::Ok);
  now_ = 5.5;
  EXPECT_EQ(loadsim::GetU32(Readings(), 4), 30000u);
  EXPECT_EQ(OperationBits() & loadlink::opbit::TriggerWait, 0u);
  now_ = 6.5;
  EXPECT_EQ(loadsim::GetU32(Readings(), 4), 10000u);
}

TEST_F(LoadStateTest, LoadOnTimerSwitchesTheInputOff) {
  TakeControl();
  ASSERT_EQ(StatusOf(ScaledRequest(code::SetCcCurrent, 1, kAmps, 3)), status::Ok);
  // A 10 s timer, {10, 0} little-endian, armed by LoadOnState 1; the input goes on at t = 0.
  ASSERT_EQ(StatusOf(Request(code::LoadOnValue, {10, 0}, 3)), status::Ok);
  ASSERT_EQ(StatusOf(Request(code::LoadOnState, {1}, 3)), status::Ok);
  ASSERT_EQ(StatusOf(Request(code::InputState, {1}, 3)), status::Ok);
  now_ = 9;
  EXPECT_NE(OperationBits() & loadlink::opbit::InputOn, 0u);
  now_ = 11;
  // Past 10 s the timer has switched the input off.
  EXPECT_EQ(OperationBits() & loadlink::opbit::InputOn, 0u);
}

TEST_F(LoadStateTest, ListStepReadOfAnEmptySlotAnswersZeros) {
  // Reading list step 5 of a slot never written echoes the step number in byte 0 and gives zeros
  // from byte 2.
  const loadsim::FrameData data = loadsim::DataOf(Send(Request(code::ReadListStepCc + 2, {5}, 3)));
  EXPECT_EQ(data[0], 5);
  EXPECT_EQ(loadsim::GetU32(data, 2), 0u);
}

TEST_F(LoadStateTest, RecentCodesKeepTheLatestRequests) {
  // 71 requests in all; the recent list keeps only kRecentCodes of them, newest last.
  for (int i = 0; i < 70; ++i) Send(Request(code::ReadMode, {}, 3));
  Send(Request(code::ReadInputs, {}, 3));
  EXPECT_EQ(load_.requestCount(), 71u);
  ASSERT_EQ(load_.recentCodes().size(), loadsim::LoadState::kRecentCodes);
  EXPECT_EQ(load_.recentCodes().back(), code::ReadInputs);
}

}  // namespace
