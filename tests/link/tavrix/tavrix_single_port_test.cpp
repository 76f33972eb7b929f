// One load on one port: replies become getter values and one ReceiveData each.
#include <gtest/gtest.h>

#include "link/protocol/reply_decoder.h"
#include "tests/link/protocol/reply_frames.h"
#include "tests/link/tavrix/tavrix_fixture.h"

namespace tavrixtest {
namespace {

using namespace testreplies;
namespace code = loadlink::code;

// Opens port 7 alone with stored address 1, so each test starts with one open slot and with frames
// addressed 1 until SetAddrFF changes that.
class SinglePort : public TavrixFixture {
 protected:
  void SetUp() override { OpenSingle(kCom, 1); }
  // Sends step 0 (a read request of `command` written by `fill`) and checks the frame on the wire.
  void SendStep(int command) {
    ctrl->SetLoadSendOneCommBuf(0);
    EXPECT_EQ(Request(kCom)[2], command);
  }
  static constexpr int kCom = 7;
};

TEST_F(SinglePort, ReadingsReplyFillsTheGetters) {
  ctrl->SetLoadReadInputDatas(kCom);
  EXPECT_EQ(Request(kCom)[2], code::ReadInputs);
  // Data bytes are little-endian: voltage 0x03E8 = 1000 at bytes 0–3 reads as 1.0 V, current
  // 0x2710 = 10000 at bytes 4–7 reads as 1.0 A, and power 0x1388 = 5000 at bytes 8–11 reads as 5.0
  // W. Byte 12 is the operation byte, and bytes 13–14 are the query word, 0x0041.
  Answer(kCom, Reply(95, {{0, 0xE8}, {1, 0x03}, {4, 0x10}, {5, 0x27}, {8, 0x88}, {9, 0x13}, {12, 0x08}, {13, 0x41}}));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(), 1.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadCurrent(), 1.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadPower(), 5.0);
  EXPECT_EQ(ctrl->GetLoadOperation(), 8);
  EXPECT_EQ(ctrl->GetLoadQuery(), 0x0041);
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(), 95);
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(), 95) << "reading does not clear the code";
  // The current port is the one the reply arrived on.
  EXPECT_EQ(ctrl->GetCommPortCur(), kCom);
  EXPECT_EQ(received.at(0).code, 95) << "the values are in place when ReceiveData runs";

  double v = -1, i = -1, p = -1;
  std::int16_t op = -1, query = -1;
  // Port 8 has no open slot, so the call returns without writing, which the -1 sentinels reveal.
  ctrl->GetLoadDatas(kCom + 1, &v, &i, &p, &op, &query);
  EXPECT_EQ(v, -1) << "a port without a slot leaves the out-arguments alone";
  ctrl->GetLoadReadedDatas(kCom, &v, &i, &p, &op, &query);
  EXPECT_DOUBLE_EQ(v, 1.0);
  EXPECT_DOUBLE_EQ(p, 5.0);
  EXPECT_EQ(query, 0x41);
}

TEST_F(SinglePort, FramesCarryTheStoredAddressOrFF) {
  ctrl->SetLoadStepsCount(1);
  // Mode 0 with 1.5 is a CC current: 1.5 scaled by 10000 is 15000 = 0x3A98, written little-endian
  // into bytes 3–4 as 0x98, 0x3A.
  ctrl->SetLoadOperationModeValue(0, 0, 1.5);
  ctrl->SetLoadSendOneCommBuf(0);
  const loadlink::Frame sent = Request(kCom);
  EXPECT_EQ(sent[1], 1);
  EXPECT_EQ(sent[2], code::SetCcCurrent);
  EXPECT_EQ(sent[3], 0x98) << "no parallel divisor in single-port mode";
  EXPECT_EQ(sent[4], 0x3A);
  // From here on the address byte is 0xFF instead of the stored 1, also when an earlier step is
  // sent again.
  ctrl->SetAddrFF(1);
  ctrl->SetLoadSendOneCommBuf(0);
  EXPECT_EQ(Request(kCom)[1], 0xFF);
}

TEST_F(SinglePort, BadChecksumThenGoodReplyGivesOneNotification) {
  loadlink::Frame bad = Reply(41, {{0, 3}});
  // Byte 25 is the checksum, so flipping bits in it must yield no notification and no stored
  // values.
  bad[25] ^= 0x55;
  Answer(kCom, bad);
  Answer(kCom, Reply(41, {{0, 2}}));
  ASSERT_TRUE(WaitForNotifications(1));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].code, 41);
  EXPECT_EQ(ctrl->GetLoadOperationMode(0), 2);
}

TEST_F(SinglePort, EveryStatusReplyNotifiesWithItsStatus) {
  // Each status byte arrives as data byte 0 of a reply with code 18, whatever the load meant by
  // it.
  const std::uint8_t statuses[] = {0x90, 0xA0, 0xB0, 0xC0, 0x80, 0x42};
  std::size_t notifications = 0;
  for (std::uint8_t status : statuses) {
    SCOPED_TRACE(static_cast<int>(status));
    Answer(kCom, StatusReply(status));
    // The expected count grows by one per reply, so every status, refused or not, must notify on
    // its own.
    ASSERT_TRUE(WaitForNotifications(++notifications)) << "a refused setting is an answer too";
    EXPECT_EQ(received.back().code, 18);
    EXPECT_EQ(ctrl->GetLoadReturnParam(kCom), status);
  }
  // A port without an open slot reads 0 rather than the last status.
  EXPECT_EQ(ctrl->GetLoadReturnParam(kCom + 1), 0) << "no slot";
}

TEST_F(SinglePort, GettersReadTheNotificationBeingDelivered) {
  std::vector<int> seen;
  // The callback also appends to received, so the record the other tests read is still kept while
  // this one observes the getters.
  ctrl->SetReceiveDataCallback([&] {
    seen.push_back(ctrl->GetLoadReturnParam(kCom));
    seen.push_back(ctrl->GetLoadWorkMode());
    received.push_back({ctrl->GetLoadIsHaveNewData(), ctrl->GetCommPortCur()});
  });
  // Both replies are decoded before the host handles the first notification.
  AnswerUndelivered(kCom, StatusReply(0xB0));
  AnswerUndelivered(kCom, Reply(94, {{0, 6}}));
  ASSERT_TRUE(WaitForNotifications(2));
  // Each pair comes from one callback. During the first, both getters give data byte 0 of the
  // status reply, 0xB0, although reply 94 is already decoded; only the second sees 6. The getters
  // follow the notification being delivered, not the latest decode.
  EXPECT_EQ(seen, (std::vector<int>{0xB0, 0xB0, 6, 6}));
}

TEST_F(SinglePort, ReplySplitByAPauseIsDroppedWhole) {
  // A readings reply whose checksum is 0 and whose last 22 bytes are zeros: its first part, padded
  // with zeros, would pass the checksum and read as a whole reply.
  loadlink::Frame reply = Reply(code::ReadInputs, {{0, 0xF7}});
  // The premise holds only if the checksum byte is 0, which a zero-padded first part would also
  // match.
  ASSERT_EQ(reply[25], 0);
  // Sent as two writes, 10 bytes and then the other 16; neither piece may be decoded.
  AnswerBytes(kCom, {reply.begin(), reply.begin() + 10});
  AnswerBytes(kCom, {reply.begin() + 10, reply.end()});
  Answer(kCom, Reply(41, {{0, 2}}));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(), 41);
  // Voltage 0.0 shows that the readings reply, whose byte 0 was 0xF7, was never decoded.
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(), 0.0);
}

TEST_F(SinglePort, PortOpenedByNumberDoesNotStandInForTheConfiguredPort) {
  Load(kCom + 1);
  ctrl->SetCommStop();
  // Opening port 8 by number reports success but does not replace the configured port 7 that start
  // opens.
  ASSERT_EQ(ctrl->SetLoadCommOpen(kCom + 1, 9600, 0), 1);
  ASSERT_EQ(ctrl->SetCommStart(), 1);
  ctrl->SetLoadReadInputDatas(kCom);
  EXPECT_EQ(Request(kCom)[2], code::ReadInputs) << "the configured port was opened";
}

TEST_F(SinglePort, LateReplyNamesTheNotification) {
  ctrl->SetLoadStepsCount(2);
  // Step 0 reads the operation mode; step 1, the GoNg read, goes out as the readings request.
  ctrl->SetLoadReadOperationMode(0);
  ctrl->SetLoadReadGoNgData(1);
  SendStep(code::ReadMode);
  ctrl->SetLoadSendOneCommBuf(1);  // the host gave up on step 0 and sent step 1
  EXPECT_EQ(Request(kCom)[2], code::ReadInputs);
  Answer(kCom, Reply(41, {{0, 3}}));  // the reply to step 0 arrives now
  ASSERT_TRUE(WaitForNotifications(1));
  // The notification is named by the reply that arrived, 41, not by step 1, which was sent last.
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(), 41);
  EXPECT_EQ(ctrl->GetLoadOperationMode(0), 3);
}

TEST_F(SinglePort, MaximumReplyClearsTheOtherMaxima) {
  Answer(kCom, ValueReply(35, 80000));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxVoltage(0), 80.0);
  // 300000 in ten-thousandths is 30.0 A for reply 37. Storing it zeroes the stored maximum voltage
  // and power.
  Answer(kCom, ValueReply(37, 300000));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxVoltage(0), 0.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxCurrent(0), 30.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxPower(0), 0.0);
}

TEST_F(SinglePort, SetpointRepliesAndBatteryMinimum) {
  Answer(kCom, ValueReply(43, 15000));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOperationModeValue(), 1.5);
  // Reply 79 carries 10500, read in thousandths as 10.5 V, and it sets the operation mode value to
  // 0.
  Answer(kCom, ValueReply(79, 10500));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOperationModeValue(), 0.0) << "the battery minimum has its own getter";
  EXPECT_DOUBLE_EQ(ctrl->GetLoadBatteriesMinVoltage(0), 10.5);
}

TEST_F(SinglePort, LoadOnTimerRepliesNotifyAndFillTheirGetters) {
  Answer(kCom, Reply(81, {{0, 0x2C}, {1, 0x01}}));  // 300 s
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(), 81);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOnValue(0), 300.0);
  Answer(kCom, Reply(83, {{0, 1}}));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(), 83);
  EXPECT_EQ(ctrl->GetLoadOnState(0), 1);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOnValue(0), 300.0) << "each reply keeps the other's value";
  Answer(kCom, Reply(83, {{0, 0}}));
  ASSERT_TRUE(WaitForNotifications(3));
  EXPECT_EQ(ctrl->GetLoadOnState(0), 0);
}

TEST_F(SinglePort, ModelReplyThenBarCodeReply) {
  // Bytes 0–4 hold the model padded with spaces, bytes 5 and 6 the version, and bytes 7–16 the
  // serial. The last argument, 0x05, reads back as the load's address.
  Answer(kCom, Reply(106, {{0, ' '}, {1, 'B'}, {2, '1'}, {3, '2'}, {4, ' '}, {5, 0x03}, {6, 0x02}, {7, 'S'}, {8, 'N'},
                           {9, '0'}, {10, '0'}, {11, '0'}, {12, '0'}, {13, '0'}, {14, '0'}, {15, '4'}, {16, '2'}},
                     0x05));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(ctrl->GetLoadModel(), "B12");
  // Byte 6 (0x02) gives the major part and byte 5 (0x03) the minor part: "2.3".
  EXPECT_EQ(ctrl->GetLoadVersion(), "2.3");
  EXPECT_EQ(ctrl->GetLoadBarCode(), "SN00000042");
  EXPECT_EQ(ctrl->GetLoadAddress(), 5);

  loadlink::Frame barCode = Reply(107);
  // Raw values 1–9 come out as the digits '1'–'9' while the letters pass through, giving the
  // 19-character text below.
  for (std::size_t i = 0; i < 9; ++i) barCode[loadlink::kDataOffset + 1 + i] = static_cast<std::uint8_t>(i + 1);
  for (std::size_t i = 9; i < 19; ++i) barCode[loadlink::kDataOffset + 1 + i] = 'A';
  Answer(kCom, WithChecksum(barCode));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(ctrl->GetLoadBarCode(), "123456789AAAAAAAAAA");
  EXPECT_EQ(ctrl->GetLoadModel(), "B12");
}

TEST_F(SinglePort, WorkModeReadsTheSinglePortsFirstByte) {
  Answer(kCom, Reply(94, {{0, 6}}));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(ctrl->GetLoadWorkMode(), 6);
  EXPECT_EQ(ctrl->GetLoadListOperationMode(), 6);
  // The getter reads the current port's slot; ports 0, 100, -3 and 32767 have none, so it gives 0.
  for (std::int16_t outside : {0, 100, -3, 32767}) {
    ctrl->SetCommPort(outside);
    EXPECT_EQ(ctrl->GetLoadWorkMode(), 0) << "port " << outside;
  }
}

TEST_F(SinglePort, StartTwiceOpensOnceAndStopReopens) {
  Answer(kCom, StatusReply(0x90));
  ASSERT_TRUE(WaitForNotifications(1));
  ASSERT_EQ(ctrl->GetLoadReturnParam(kCom), 144);
  // Start on an already open port reports success without reopening it.
  EXPECT_EQ(ctrl->SetCommStart(), 1);
  EXPECT_EQ(ctrl->GetLoadReturnParam(kCom), 144) << "a second start leaves the open slot alone";
  ctrl->SetCommStop();
  // Stop removes the slot, so the stored status 144 is gone.
  EXPECT_EQ(ctrl->GetLoadReturnParam(kCom), 0) << "stopped: no slot";
  EXPECT_EQ(ctrl->SetCommStart(), 1);
  ctrl->SetLoadReadInputDatas(kCom);
  EXPECT_EQ(Request(kCom)[2], code::ReadInputs) << "the port was opened again";
}

TEST_F(SinglePort, ChunkWithTwoRepliesDecodesTheFirst) {
  std::vector<std::uint8_t> chunk = Bytes(Reply(41, {{0, 1}}));
  const auto second = Bytes(Reply(41, {{0, 2}}));
  chunk.insert(chunk.end(), second.begin(), second.end());
  AnswerBytes(kCom, chunk);
  ASSERT_TRUE(WaitForNotifications(1));
  // The mode comes from the first reply (1), not the second (2).
  EXPECT_EQ(ctrl->GetLoadOperationMode(0), 1);
}

TEST_F(SinglePort, IndicatorsToggleOnSendAndNotification) {
  const bool send = ctrl->SendIndicator();
  const bool receive = ctrl->ReceiveIndicator();
  ctrl->SetLoadReadInputDatas(kCom);
  EXPECT_NE(ctrl->SendIndicator(), send);
  // The port purges its input before it writes: answer only once the request is out.
  EXPECT_EQ(Request(kCom)[2], code::ReadInputs);
  Answer(kCom, Readings(1, 1, 1));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_NE(ctrl->ReceiveIndicator(), receive);
}

}  // namespace
}  // namespace tavrixtest
