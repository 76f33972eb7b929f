// Several loads on several ports driven as one: one notification per full set of answers, and the
// readings, maxima and setpoints combined over the list as those of one larger load.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/link/protocol/reply_frames.h"
#include "tests/link/tavrix/tavrix_fixture.h"

namespace tavrixtest {
namespace {

using namespace testreplies;
namespace code = loadlink::code;

using MultiPort = TavrixFixture;

// Voltage is averaged ((10 + 12) / 2 = 11), while current (1 + 2 = 3) and power (10 + 24 = 34) are
// summed. The expected operation 0x08 and query 0x0141 are what ANDing 0x0C with 0x08 and 0x0341
// with 0x0141 gives.
TEST_F(MultiPort, TwoLoadsAverageVoltageAndSumCurrentAndPower) {
  OpenMulti({3, 4});
  Answer(3, Readings(10, 1, 10, 0x0C, 0x0341));
  Answer(4, Readings(12, 2, 24, 0x08, 0x0141));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(), 11.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadCurrent(), 3.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadPower(), 34.0) << "the power drawn by both loads";
  EXPECT_EQ(ctrl->GetLoadQuery(), 0x0141);
  EXPECT_EQ(ctrl->GetLoadOperation(), 0x08);
  EXPECT_EQ(ctrl->GetLoadWorkMode(), 0x08) << "the first reply bytes ANDed over the list";
}

// One ReceiveData comes only after all three ports have answered, and both the recorded port and
// GetCommPortCur name COM5.
TEST_F(MultiPort, NotificationWaitsForEveryListedPort) {
  OpenMulti({3, 4, 5});
  Answer(3, Readings(1, 1, 1));
  Answer(4, Readings(1, 1, 1));
  Answer(5, Readings(1, 1, 1));
  ASSERT_TRUE(WaitForNotifications(1));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].port, 5) << "the port whose reply came last";
  EXPECT_EQ(ctrl->GetCommPortCur(), 5);
}

// Three replies from COM4 and one from COM3 make four replies for a list of three, yet nothing is
// notified: what is counted is distinct ports, not replies.
TEST_F(MultiPort, APortAnsweringTwiceNeverStandsInForASilentOne) {
  OpenMulti({3, 4, 5});
  Answer(4, StatusReply(0x80));
  Answer(4, StatusReply(0x80));
  Answer(4, StatusReply(0x80));
  Answer(3, StatusReply(0x80));
  EXPECT_FALSE(WaitForNotifications(1, std::chrono::milliseconds(300))) << "COM5 has not answered";
  Answer(5, StatusReply(0x80));
  ASSERT_TRUE(WaitForNotifications(1));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].code, 18);
  EXPECT_EQ(received[0].port, 5);
}

// The test treats StatusReply(0xC0) as a refusal and 0x80 as an acceptance; the notification names
// the refusing port, not the last to answer.
TEST_F(MultiPort, ARefusalAnywhereInTheSetIsReportedWithItsPort) {
  OpenMulti({3, 4});
  Answer(4, StatusReply(0xC0));
  Answer(3, StatusReply(0x80));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(received[0].code, 18);
  EXPECT_EQ(received[0].port, 4) << "the refusing port, though COM3 answered last";
  EXPECT_EQ(ctrl->GetLoadReturnParam(3), 0x80);
  EXPECT_EQ(ctrl->GetLoadReturnParam(4), 0xC0);

  // A later answer of the same port replaces its refusal.
  ctrl->SetLoadReadInputDatas(3);
  Request(3);
  Request(4);
  // COM3's second answer, 0x80, replaces its first, so when COM4 answers no refusal is left and
  // the port reported is the last one.
  Answer(3, StatusReply(0xA0));
  Answer(3, StatusReply(0x80));
  Answer(4, StatusReply(0x80));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(received[1].port, 4) << "no refusal is left in the set";
  EXPECT_EQ(ctrl->GetLoadReturnParam(3), 0x80);
}

TEST_F(MultiPort, SendingRestartsTheCount) {
  OpenMulti({3, 4});
  Answer(3, Readings(1, 1, 1));
  ctrl->SetLoadReadInputDatas(3);  // the host resends: the reply already counted no longer counts
  Request(3);
  Request(4);
  Answer(4, Readings(1, 1, 1));
  // Only replies after the resend count: COM3's earlier 1 A is dropped, so the current is 1 + 2 =
  // 3, and COM3, answering last, is the port reported.
  Answer(3, Readings(2, 2, 2));
  ASSERT_TRUE(WaitForNotifications(1));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].port, 3);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadCurrent(), 3.0);
}

TEST_F(MultiPort, OneSendGoesToEveryPortWithTheCurrentShared) {
  OpenMulti({3, 4, 5});
  ctrl->SetLoadStepsCount(1);
  // The 1.5 A total is split over three ports: 0.5 A each, sent as 5000 = 0x1388 with the low byte
  // 0x88 in byte 3 and 0x13 in byte 4.
  ctrl->SetLoadOperationModeValue(0, 0, 1.5);
  ctrl->SetLoadSendOneCommBuf(0);
  for (int com : {3, 4, 5}) {
    const loadlink::Frame f = Request(com);
    EXPECT_EQ(f[1], 0xFF) << "COM" << com;
    EXPECT_EQ(f[2], code::SetCcCurrent);
    EXPECT_EQ(f[3], 0x88) << "1.5 A shared by three loads: 5000";
    EXPECT_EQ(f[4], 0x13);
  }
}

TEST_F(MultiPort, MaximaAndSetpointsCombineAsOneLoad) {
  OpenMulti({3, 4});
  struct Case {
    int code;
    std::uint32_t first, second;  // raw values of COM3 and COM4
    double whole;
    double (*read)(tavrix::CTavrixCtrl&);
  };
  const auto maxVoltage = [](tavrix::CTavrixCtrl& c) { return c.GetLoadMaxVoltage(0); };
  const auto maxCurrent = [](tavrix::CTavrixCtrl& c) { return c.GetLoadMaxCurrent(0); };
  const auto maxPower = [](tavrix::CTavrixCtrl& c) { return c.GetLoadMaxPower(0); };
  const auto setpoint = [](tavrix::CTavrixCtrl& c) { return c.GetLoadOperationModeValue(); };
  // Each case pairs COM3's and COM4's raw values with the whole the control should report. For
  // example, code 37 expects 300000 + 200000 to read as 50 A, and code 49 expects 30 Ω and 60 Ω in
  // parallel to give 30 · 60 / 90 = 20 Ω.
  const Case cases[] = {
      {35, 80000, 60000, 70.0, maxVoltage},    // volts averaged
      {37, 300000, 200000, 50.0, maxCurrent},  // amperes summed
      {39, 150000, 150000, 300.0, maxPower},   // watts summed
      {43, 10000, 20000, 3.0, setpoint},
      {45, 10000, 20000, 15.0, setpoint},
      {47, 50000, 50000, 100.0, setpoint},
      {49, 20000, 20000, 10.0, setpoint},      // 20 Ω ∥ 20 Ω
      {49, 30000, 60000, 20.0, setpoint},      // 30 Ω ∥ 60 Ω
      {49, 0, 60000, 0.0, setpoint},           // a short in parallel shorts the whole
  };
  // Each case waits for one more ReceiveData than the case before, since received keeps every
  // earlier notification.
  std::size_t notifications = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Answer(3, ValueReply(c.code, c.first));
    Answer(4, ValueReply(c.code, c.second));
    ASSERT_TRUE(WaitForNotifications(++notifications));
    EXPECT_NEAR(c.read(*ctrl), c.whole, 1e-9);
  }
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxVoltage(0), 0.0) << "a maximum reply clears the other maxima";
}

TEST_F(MultiPort, EmptyListNotifiesEveryChunkWithoutDividing) {
  OpenMulti({3});
  ctrl->SetCommPortParam(0, nullptr);  // N = 0: no reply is needed for a notification
  // Three bytes that are no frame still notify, because an empty list needs no reply.
  AnswerBytes(3, {0x01, 0x02, 0x03});
  ASSERT_TRUE(WaitForNotifications(1));
  Answer(3, Readings(12, 2, 24));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(), 95);
  EXPECT_FALSE(std::isnan(ctrl->GetLoadVoltage()));
  // With nothing to average the voltage is expected as 0, not NaN, and the three fields below are
  // expected with every bit set: 255, and -1 for the query.
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(), 0.0) << "no listed port contributes";
  EXPECT_EQ(ctrl->GetLoadOperation(), 255);
  EXPECT_EQ(ctrl->GetLoadQuery(), -1);
  EXPECT_EQ(ctrl->GetLoadWorkMode(), 255);
}

// The test reads a change of SendIndicator as a send having gone out, so comparing it around a
// send tells whether that port is open.
TEST_F(MultiPort, StartStopsAtTheFirstPortThatCannotOpen) {
  Load(3);
  Load(5);
  tavrix::SetPortDevice(4, "/nonexistent/tavrix-test-device");
  const std::vector<std::int32_t> list{3, 4, 5};
  ctrl->SetAddrFF(1);
  ctrl->SetCommPortSingeOrMul(1);
  ctrl->SetCommPortParam(3, list.data());
  EXPECT_EQ(ctrl->SetCommStart(), 0);
  const bool indicator = ctrl->SendIndicator();
  ctrl->SetLoadReadInputDatas(5);
  EXPECT_EQ(ctrl->SendIndicator(), indicator) << "COM5, after the failure, was not tried";
  ctrl->SetLoadReadInputDatas(3);
  EXPECT_NE(ctrl->SendIndicator(), indicator) << "COM3, before the failure, stays open";
  ctrl->SetCommStop();
  // After SetCommStop, mapping COM4 to a real load lets the same list start.
  tavrix::SetPortDevice(4, Load(4).DevicePath());
  EXPECT_EQ(ctrl->SetCommStart(), 1);
}

TEST_F(MultiPort, ChangedListOpensItsNewPorts) {
  OpenMulti({3, 4});
  const std::vector<std::int32_t> other{3, 6};
  Load(6);
  ctrl->SetCommPortParam(2, other.data());
  // Entry 0 stays COM3 while entry 1 changes from COM4 to COM6, and the start must still open
  // COM6.
  ASSERT_EQ(ctrl->SetCommStart(), 1);
  ctrl->SetLoadReadInputDatas(6);
  EXPECT_EQ(Request(6)[2], code::ReadInputs) << "COM6 was opened though entry 1 had been opened before";
}

TEST_F(MultiPort, ListLongerThanTheTableIsCutToIt) {
  OpenMulti({3});
  // 150 entries: the first 100 are kept, so the set needs COM3 and COM4 but not COM5 after them.
  std::vector<std::int32_t> many(150, 3);
  // Index 1 lies among the 100 entries kept, while index 120 lies past them.
  many[1] = 4;
  many[120] = 5;
  Load(4);
  Load(5);
  ctrl->SetCommPortParam(150, many.data());
  ASSERT_EQ(ctrl->SetCommStart(), 1);
  ctrl->SetLoadReadInputDatas(3);
  Request(3);
  Request(4);
  Answer(3, Readings(2, 2, 2));
  EXPECT_FALSE(WaitForNotifications(1, std::chrono::milliseconds(300))) << "COM4 is in the list";
  Answer(4, Readings(4, 4, 4));
  ASSERT_TRUE(WaitForNotifications(1));
  // (2 + 4) / 2 = 3: the other kept entries all name COM3, which counts as one load.
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(), 3.0) << "averaged over the two loads the entries kept name";
  EXPECT_FALSE(Load(5).NextRequest(std::chrono::milliseconds(200))) << "COM5 was cut off the list";
}

}  // namespace
}  // namespace tavrixtest
