// The simulated load and the PC's frame codec, written independently, must agree: every request
// the PC can encode is understood by the load, and the load's replies decode to what was set.
#include <gtest/gtest.h>

#include "link/protocol/frame_codec.h"
#include "sim/load_state.h"

namespace {

namespace code = loadlink::code;
namespace status = loadlink::status;
using loadlink::RequestValues;

// Sends requests straight to a simulated VL150 at address 0, with noise off and a clock fixed at
// now_, so readings are exact.
class CodecAgreement : public ::testing::Test {
 protected:
  CodecAgreement()
      : load_(*loadsim::FindBuiltInModel("VL150"), "VLA1000009", 0, loadsim::Source(), Quiet(),
              [this] { return now_; }) {}

  static loadsim::PhysicsSettings Quiet() {
    loadsim::PhysicsSettings s;
    s.noiseFraction = 0;
    return s;
  }

  // Encodes with address 0 and hands the frame to the load. Failures are flagged with the command,
  // and an empty frame is returned so the test goes on.
  loadlink::Frame Exchange(int command, RequestValues values = {}, bool multiPort = false, int ports = 0) {
    const auto request = loadlink::Encode(command, 0, values, multiPort, ports);
    EXPECT_TRUE(request) << command;
    const auto reply = load_.Handle(*request);
    EXPECT_TRUE(reply) << command;
    EXPECT_TRUE(loadlink::ChecksumOk(*reply)) << command;
    return reply.value_or(loadlink::Frame{});
  }
  void ExpectAccepted(int command, RequestValues values = {}) {
    const loadlink::Frame reply = Exchange(command, values);
    EXPECT_EQ(loadlink::ReplyCode(reply), code::Status) << command;
    EXPECT_EQ(loadlink::DataByte(reply, 0), status::Ok) << command;
  }

  double now_ = 0;
  loadsim::LoadState load_;
};

TEST_F(CodecAgreement, EveryRequestCodeIsUnderstood) {
  // Puts the load under PC control first; under panel control, settings are refused.
  ExpectAccepted(code::ControlMode, {1});
  // Each code the encoder accepts as a request is tried with the same values. The reply must be
  // either a status other than UnknownCommand or a reply carrying the request's own code.
  for (int command = 0; command < 256; ++command) {
    if (!loadlink::IsRequestCode(command)) continue;
    const loadlink::Frame reply = Exchange(command, {1, 1, 1, 1, 0});
    const bool isStatus = loadlink::ReplyCode(reply) == code::Status;
    EXPECT_TRUE(!isStatus || loadlink::DataByte(reply, 0) != status::UnknownCommand) << command;
    EXPECT_TRUE(isStatus || loadlink::ReplyCode(reply) == command) << command;
  }
}

TEST_F(CodecAgreement, SettingsReadBackThroughThePcDecoders) {
  ExpectAccepted(code::ControlMode, {1});
  ExpectAccepted(code::SetMaxVoltage, {100});
  ExpectAccepted(code::SetMaxCurrent, {10});
  ExpectAccepted(code::SetMaxPower, {200});
  EXPECT_DOUBLE_EQ(loadlink::MilliValue(Exchange(code::ReadMaxVoltage)), 100);
  EXPECT_DOUBLE_EQ(loadlink::TenthMilliValue(Exchange(code::ReadMaxCurrent)), 10);
  EXPECT_DOUBLE_EQ(loadlink::MilliValue(Exchange(code::ReadMaxPower)), 200);

  struct Setpoint {
    int set;
    double value;
    double expected;
  };
  // Each read code is its set code + 1. CV 12.3456 is 12345.6 thousandths and reads back as
  // 12.346, so the value is rounded, not truncated, on the way.
  const Setpoint setpoints[] = {{code::SetCcCurrent, 1.5, 1.5},
                               {code::SetCvVoltage, 12.3456, 12.346},
                               {code::SetCwPower, 50, 50},
                               {code::SetCrResistance, 2.5, 2.5}};
  for (const Setpoint& s : setpoints) {
    ExpectAccepted(s.set, {s.value});
    const loadlink::Frame reply = Exchange(s.set + 1);
    // CC uses ten-thousandths; the others use thousandths.
    const double read = s.set == code::SetCcCurrent ? loadlink::TenthMilliValue(reply) : loadlink::MilliValue(reply);
    EXPECT_NEAR(read, s.expected, 1e-9) << s.set;
  }
  ExpectAccepted(code::BatteryMinVoltage, {10.5});
  EXPECT_DOUBLE_EQ(loadlink::MilliValue(Exchange(code::ReadBatteryMinVoltage)), 10.5);
  ExpectAccepted(code::SetMode, {2});
  EXPECT_EQ(loadlink::DataByte(Exchange(code::ReadMode), 0), 2);
  ExpectAccepted(code::ListOperationMode, {3});
  EXPECT_EQ(loadlink::DataByte(Exchange(code::ReadListOperationMode), 0), 3);
  ExpectAccepted(code::RunMode, {1});
  EXPECT_EQ(loadlink::DataByte(Exchange(code::ReadRunMode), 0), 1);
}

TEST_F(CodecAgreement, ParallelShareOfTheCurrentArrives) {
  ExpectAccepted(code::ControlMode, {1});
  // With three parallel ports, 1.5 A reaches the load as its share, 0.5.
  Exchange(code::SetCcCurrent, {1.5}, true, 3);
  EXPECT_DOUBLE_EQ(load_.settings().setpoints[0], 0.5);
}

TEST_F(CodecAgreement, ReadingsIdentityAndBarCodeDecode) {
  ExpectAccepted(code::ControlMode, {1});
  ExpectAccepted(code::SetCcCurrent, {2});
  ExpectAccepted(code::InputState, {1});
  const loadlink::InputReadings r = loadlink::ReadInputReadings(Exchange(code::ReadInputs));
  // From the default source at 2 A: 23.9 V, and power 23.9 × 2 = 47.8 W.
  EXPECT_NEAR(r.voltage, 23.9, 1e-9);
  EXPECT_NEAR(r.current, 2.0, 1e-9);
  EXPECT_NEAR(r.power, 47.8, 1e-9);
  EXPECT_TRUE(r.operationState & loadlink::opbit::InputOn);
  EXPECT_TRUE(r.queryState & loadlink::querybit::RegulatingCc);

  const loadlink::ModelInfo info = loadlink::ReadModelInfo(Exchange(code::ReadModel));
  EXPECT_EQ(std::string(info.model.begin(), info.model.end()), "VL150");
  EXPECT_EQ(loadlink::VersionText(info.majorVersion, info.minorVersion), "1.12");
  EXPECT_EQ(std::string(info.serial.begin(), info.serial.end()), "VLA1000009");

  const auto barCode = loadlink::ReadBarCodeBytes(Exchange(code::ReadBarCode));
  // The bar code is the 10-character serial padded with nine zeros to 19 characters.
  EXPECT_EQ(loadlink::BarCodeText(barCode), "VLA1000009000000000");
}

}  // namespace
