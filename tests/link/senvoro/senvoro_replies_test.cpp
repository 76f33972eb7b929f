// Decoding of received chunks: only whole 26-byte replies count, each one notifies at once for its
// own port, and a port keeps every value a reply gave it until a reply of the same kind replaces it.
#include <gtest/gtest.h>

#include "link/protocol/frame_codec.h"
#include "tests/link/protocol/reply_frames.h"
#include "tests/link/senvoro/senvoro_fixture.h"

namespace senvorotest {
namespace {

namespace code = loadlink::code;
using namespace testreplies;

// The log is enabled and COM5 opened in the constructor, so every test starts with a bare terminal
// whose writes the control reads.
class Replies : public SenvoroFixture {
 protected:
  static constexpr int kCom = 5;

  Replies() {
    EnableDebugLog();  // each chunk read shows in the log, so the test knows it was taken alone
    pty = &Pty(kCom);
    EXPECT_EQ(ctrl->SetLoadCommOpen(kCom, 9600, 0), 1);
  }

  // Writes `bytes` at once and waits until the control has read them as one chunk.
  void Deliver(const std::vector<std::uint8_t>& bytes) {
    // Counting first means a chunk identical to an earlier one needs a new log line; the old line
    // cannot satisfy the wait, and the next write cannot join this chunk.
    const int seen = CountLines(bytes);
    pty->write(bytes);
    ASSERT_TRUE(WaitForLogLine(LogLine(bytes), seen + 1));
  }

  // The fixture's own counter is file-local, so the count is repeated here.
  int CountLines(const std::vector<std::uint8_t>& bytes) const {
    const std::string text = LogText();
    const std::string line = LogLine(bytes);
    int count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
    return count;
  }

  testsupport::PtyPair* pty = nullptr;
};

TEST_F(Replies, OnlyTwentySixByteChunksAreDecoded) {
  const std::vector<std::uint8_t> readings = Bytes(Readings(12.5, 1.0, 12.5, 0x0C, 0x0041));
  std::vector<std::uint8_t> withExtraByte = readings;
  withExtraByte.push_back(0x00);
  std::vector<std::uint8_t> withThreeExtraBytes = withExtraByte;
  withThreeExtraBytes.insert(withThreeExtraBytes.end(), {0x00, 0x00});
  std::vector<std::uint8_t> twoReplies = readings;
  twoReplies.insert(twoReplies.end(), readings.begin(), readings.end());
  // Chunks of 1, 25, 27, 29 and 52 bytes; none is exactly one 26-byte reply, so none may notify.
  const std::vector<std::vector<std::uint8_t>> rejected = {
      {0xAA},
      std::vector<std::uint8_t>(readings.begin(), readings.end() - 1),
      withExtraByte,
      withThreeExtraBytes,
      twoReplies,
  };
  for (const auto& chunk : rejected) {
    SCOPED_TRACE(chunk.size());
    Deliver(chunk);
  }
  Deliver(Bytes(ValueReply(code::ReadMaxVoltage, 150000)));
  ASSERT_TRUE(WaitForNotifications(1));
  // Running pending tasks after the first notification lets any late notification from a rejected
  // chunk show up before the list is compared.
  dispatcher.RunPending();
  EXPECT_EQ(received, (std::vector<Received>{{kCom, code::ReadMaxVoltage}}));
  // 150000 in thousandths of a volt is 150 V.
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxVoltage(kCom), 150.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(kCom), 0.0) << "no reading came through";
}

TEST_F(Replies, EveryAcceptedReplyNotifiesAtOnce) {
  Deliver(Bytes(Readings(12.5, 1.0, 12.5, 0x0C, 0x0041)));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(received.back(), (Received{kCom, code::ReadInputs}));
  Deliver(Bytes(StatusReply(loadlink::status::Ok)));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(received.back(), (Received{kCom, code::Status}));
  // The readings are still there after the Status reply that followed them.
  double voltage = 0, current = 0, power = 0;
  std::int16_t operation = 0, query = 0;
  ctrl->GetLoadDatas(kCom, &voltage, &current, &power, &operation, &query);
  EXPECT_DOUBLE_EQ(voltage, 12.5);
  EXPECT_DOUBLE_EQ(current, 1.0);
  EXPECT_DOUBLE_EQ(power, 12.5);
  EXPECT_EQ(operation, 0x0C);
  EXPECT_EQ(query, 0x0041);
}

TEST_F(Replies, EveryStatusReplyNotifiesWithItsStatus) {
  std::vector<int> statuses;
  // The callback is replaced so that each notification records the status of that moment; each
  // status comes as its own chunk.
  ctrl->SetReceiveDataCallback([&] { statuses.push_back(ctrl->GetLoadReturnParam(kCom)); });
  for (std::uint8_t status : {0xA0, 0x90, 0xB0, 0xC0, 0x80}) Deliver(Bytes(StatusReply(status)));
  ASSERT_TRUE(dispatcher.RunUntil([&] { return statuses.size() >= 5; }, kWait));
  EXPECT_EQ(statuses, (std::vector<int>{0xA0, 0x90, 0xB0, 0xC0, 0x80})) << "a refusal is an answer too";
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(kCom), code::Status);
}

TEST_F(Replies, ModelReplyKeepsTheAddressApartAndMakesCharactersOfTheVersion) {
  // Sent from address 7: model in data bytes 0 to 4, version bytes at 5 and 6, and the serial in
  // bytes 7 to 16.
  loadlink::Frame model = Reply(code::ReadModel, {{0, 'V'}, {1, 'L'}, {2, '1'}, {3, '5'}, {4, '0'},
                                                  {5, 0x65}, {6, 0x66}}, /*address=*/7);
  const std::string serial = "SN01234567";
  for (std::size_t i = 0; i < serial.size(); ++i) model[loadlink::kDataOffset + 7 + i] = serial[i];
  Deliver(Bytes(WithChecksum(model)));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(ctrl->GetLoadModel(kCom), "VL150");
  EXPECT_EQ(ctrl->GetLoadVersion(kCom), "A.B") << "65 and 66 as character codes, minor first";
  EXPECT_EQ(ctrl->GetLoadBarCode(kCom), serial);
  EXPECT_EQ(ctrl->GetLoadAddress(), 7);
  EXPECT_EQ(ctrl->GetLoadReturnParam(kCom), 'V') << "the model starts at reply byte 0";

  // A bar-code reply whose data byte 1 is 0x05 must leave the serial text from the model reply as
  // it was.
  Deliver(Bytes(Reply(code::ReadBarCode, {{1, 0x05}})));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(ctrl->GetLoadBarCode(kCom), serial) << "the bar-code reply changes no text";
}

using Maxima = SenvoroFixture;

TEST_F(Maxima, EachMaximumReplyKeepsTheOtherTwo) {
  loadsim::SimulatedPort& load = Load(7);
  ASSERT_EQ(ctrl->SetLoadCommOpen(7, 9600, 0), 1);
  ctrl->SetLoadStepsCount(7, 3);
  // Steps 0, 1 and 2 read the maximum voltage, current and power, one after another.
  for (std::int16_t mode = 0; mode < 3; ++mode) ctrl->SetLoadReadMaxValue(7, mode, mode);
  ASSERT_TRUE(Exchange(7, 0, code::ReadMaxVoltage));
  ASSERT_TRUE(Exchange(7, 1, code::ReadMaxCurrent));
  ASSERT_TRUE(Exchange(7, 2, code::ReadMaxPower));
  const loadsim::LoadSettings settings = load.snapshot().settings;
  EXPECT_GT(settings.maxVoltage, 0.0);
  // The tolerances are 0.001 for volts and watts and 0.0001 for amperes.
  EXPECT_NEAR(ctrl->GetLoadMaxVoltage(7), settings.maxVoltage, 0.001);
  EXPECT_NEAR(ctrl->GetLoadMaxCurrent(7), settings.maxCurrent, 0.0001);
  EXPECT_NEAR(ctrl->GetLoadMaxPower(7), settings.maxPower, 0.001);
}

using Protection = SenvoroFixture;

// The load's battery minimum and load-on timer, set and read back through the simulated load.
TEST_F(Protection, SetSettingsReadBackThroughTheirGetters) {
  Load(7);
  ASSERT_EQ(ctrl->SetLoadCommOpen(7, 9600, 0), 1);
  // Steps 0 to 3 set values and are each answered with Status; steps 4 to 6 read them back.
  ctrl->SetLoadStepsCount(7, 7);
  ctrl->SetLoadControlMode(7, 0, 1);
  ctrl->SetLoadBatteriesMinVoltage(7, 1, 10.75);
  ctrl->SetLoadOnValue(7, 2, 1234);
  ctrl->SetLoadOnState(7, 3, 1);
  ctrl->SetGetLoadBatteriesMinVoltage(7, 4);
  ctrl->SetGetLoadOnValue(7, 5);
  ctrl->SetGetLoadOnState(7, 6);
  for (std::int16_t step = 0; step < 4; ++step) ASSERT_TRUE(Exchange(7, step, code::Status)) << step;
  ASSERT_TRUE(Exchange(7, 4, code::ReadBatteryMinVoltage));
  ASSERT_TRUE(Exchange(7, 5, code::ReadLoadOnValue));
  ASSERT_TRUE(Exchange(7, 6, code::ReadLoadOnState));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadBatteriesMinVoltage(7), 10.75);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOnValue(7), 1234.0);
  EXPECT_EQ(ctrl->GetLoadOnState(7), 1);
  // Port 8 has no slot and gives 0.
  EXPECT_EQ(ctrl->GetLoadOnState(8), 0) << "a port without a slot";
}

}  // namespace
}  // namespace senvorotest
