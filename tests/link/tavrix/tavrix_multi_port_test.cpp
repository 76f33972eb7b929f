// Several loads on several ports driven as one: one notification per full set of replies, and the
// readings, maxima and setpoints combined over the list.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/link/protocol/reply_frames.h"
#include "tests/link/tavrix/tavrix_fixture.h"

namespace tavrixtest {
namespace {

using namespace testreplies;
namespace code = loadlink::code;

using MultiPort = TavrixFixture;

TEST_F(MultiPort, TwoLoadsAverageVoltageAndPowerAndSumCurrent) {
  OpenMulti({3, 4});
  Answer(3, Readings(10, 1, 10, 0x0C, 0x0341));
  Answer(4, Readings(12, 2, 24, 0x08, 0x0141));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(), 11.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadCurrent(), 3.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadPower(), 17.0);
  EXPECT_EQ(ctrl->GetLoadQuery(), 0x0141);
  EXPECT_EQ(ctrl->GetLoadOperation(), 0x08);
  EXPECT_EQ(ctrl->GetLoadWorkMode(), 0x08) << "the first reply bytes ANDed over the list";
}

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

TEST_F(MultiPort, RepliesFromOnePortCountAgain) {
  OpenMulti({3, 4, 5});
  Answer(4, StatusReply(0x80));
  Answer(4, StatusReply(0x90));  // not counted
  Answer(4, StatusReply(0x80));
  Answer(4, StatusReply(0x80));
  ASSERT_TRUE(WaitForNotifications(1));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].code, 18);
  EXPECT_EQ(received[0].port, 4);
}

TEST_F(MultiPort, SendingRestartsTheCount) {
  OpenMulti({3, 4});
  Answer(3, Readings(1, 1, 1));
  ctrl->SetLoadReadInputDatas(3);  // the host resends: the reply already counted no longer counts
  Request(3);
  Request(4);
  Answer(4, Readings(1, 1, 1));
  Answer(3, Readings(2, 2, 2));
  ASSERT_TRUE(WaitForNotifications(1));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].port, 3);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadCurrent(), 3.0);
}

TEST_F(MultiPort, OneSendGoesToEveryPortWithTheCurrentShared) {
  OpenMulti({3, 4, 5});
  ctrl->SetLoadStepsCount(1);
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

TEST_F(MultiPort, MaximaAndSetpointsCombine) {
  OpenMulti({3, 4});
  Answer(3, ValueReply(35, 80000));
  Answer(4, ValueReply(35, 60000));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxVoltage(0), 70.0);
  Answer(3, ValueReply(37, 300000));
  Answer(4, ValueReply(37, 200000));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxCurrent(0), 50.0);
  EXPECT_DOUBLE_EQ(ctrl->GetLoadMaxVoltage(0), 0.0);
  Answer(3, ValueReply(43, 10000));
  Answer(4, ValueReply(43, 20000));
  ASSERT_TRUE(WaitForNotifications(3));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOperationModeValue(), 3.0) << "CC current is the sum";
  Answer(3, ValueReply(45, 10000));
  Answer(4, ValueReply(45, 20000));
  ASSERT_TRUE(WaitForNotifications(4));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadOperationModeValue(), 15.0) << "CV voltage is the average";
}

TEST_F(MultiPort, EmptyListNotifiesEveryChunkWithoutDividing) {
  OpenMulti({3});
  ctrl->SetCommPortParam(0, nullptr);  // N = 0: no reply is needed for a notification
  AnswerBytes(3, {0x01, 0x02, 0x03});
  ASSERT_TRUE(WaitForNotifications(1));
  Answer(3, Readings(12, 2, 24));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(ctrl->GetLoadIsHaveNewData(), 95);
  EXPECT_FALSE(std::isnan(ctrl->GetLoadVoltage()));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(), 0.0) << "no listed port contributes";
  EXPECT_EQ(ctrl->GetLoadOperation(), 255);
  EXPECT_EQ(ctrl->GetLoadQuery(), -1);
  EXPECT_EQ(ctrl->GetLoadWorkMode(), 255);
}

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
  tavrix::SetPortDevice(4, Load(4).DevicePath());
  EXPECT_EQ(ctrl->SetCommStart(), 1);
}

TEST_F(MultiPort, ChangedListOpensItsNewPorts) {
  OpenMulti({3, 4});
  const std::vector<std::int32_t> other{3, 6};
  Load(6);
  ctrl->SetCommPortParam(2, other.data());
  ASSERT_EQ(ctrl->SetCommStart(), 1);
  ctrl->SetLoadReadInputDatas(6);
  EXPECT_EQ(Request(6)[2], code::ReadInputs) << "COM6 was opened though entry 1 had been opened before";
}

TEST_F(MultiPort, ListLongerThanTheTableIsCutToIt) {
  OpenMulti({3});
  std::vector<std::int32_t> many(150, 3);
  ctrl->SetCommPortParam(150, many.data());
  Answer(3, Readings(1, 1, 1));
  ctrl->SetCommPortParam(1, many.data());
  Answer(3, Readings(2, 2, 2));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadCurrent(), 2.0);
}

}  // namespace
}  // namespace tavrixtest
