// The control without its window, flags set before the window exists, the visible flag, and a
// notification still queued when the window goes away.
#include <gtest/gtest.h>

#include <thread>

#include "tests/link/protocol/reply_frames.h"
#include "tests/link/tavrix/tavrix_fixture.h"

namespace tavrixtest {
namespace {

using namespace testreplies;

// A control made without a poster has no window. Each setter is accepted and ignored, starting
// reports 1 and opening reports 0. The mode getters give 5 and the rest give 0 or empty.
// GetLoadDatas leaves its output untouched.
TEST(TavrixWithoutWindow, EveryMethodIsHarmless) {
  tavrix::CTavrixCtrl ctrl;
  EXPECT_FALSE(ctrl.HasControlWindow());
  const std::int32_t ports[] = {3, 4};
  ctrl.SetCommPortParam(2, ports);
  ctrl.SetLoadStepsCount(2);
  ctrl.SetLoadReadModel(0);
  ctrl.SetLoadSendOneCommBuf(0);
  ctrl.SetLoadReadInputDatas(3);
  ctrl.SetLoadReadOperationModeValue(0, 2);
  ctrl.SetCommStop();
  EXPECT_EQ(ctrl.SetCommStart(), 1);
  EXPECT_EQ(ctrl.SetLoadCommOpen(3, 9600, 0), 0);
  EXPECT_EQ(ctrl.GetLoadWorkMode(), 5);
  EXPECT_EQ(ctrl.GetLoadListOperationMode(), 5);
  EXPECT_EQ(ctrl.GetLoadReadBackMismatch(0), 0);
  EXPECT_EQ(ctrl.GetLoadOperationMode(0), 0);
  EXPECT_EQ(ctrl.GetLoadIsHaveNewData(), 0);
  EXPECT_EQ(ctrl.GetLoadReturnParam(3), 0);
  EXPECT_EQ(ctrl.GetLoadModel(), "");
  EXPECT_DOUBLE_EQ(ctrl.GetLoadVoltage(), 0.0);
  double v = -1;
  ctrl.GetLoadDatas(3, &v, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(ctrl.SendIndicator());
}

class Lifecycle : public TavrixFixture {};

// Replaces the fixture's control with one that has no window, so the flags set here must be kept
// until CreateControlWindow hands them to the engine.
TEST_F(Lifecycle, FlagsSetBeforeTheWindowReachTheEngine) {
  ctrl = std::make_unique<tavrix::CTavrixCtrl>();
  ctrl->SetAddrFF(1);
  ctrl->SetCommPortSingeOrMul(1);
  ASSERT_TRUE(ctrl->CreateControlWindow(dispatcher.Poster()));
  EXPECT_FALSE(ctrl->CreateControlWindow(dispatcher.Poster())) << "one window only";
  Load(3);
  Load(4);
  const std::int32_t ports[] = {3, 4};
  ctrl->SetCommPortParam(2, ports);
  ASSERT_EQ(ctrl->SetCommStart(), 1);
  ctrl->SetLoadStepsCount(1);
  ctrl->SetLoadOperationModeValue(0, 0, 2.0);
  ctrl->SetLoadSendOneCommBuf(0);
  const loadlink::Frame f = Request(3);
  // Byte 1 is the address; 0xFF comes from SetAddrFF(1).
  EXPECT_EQ(f[1], 0xFF);
  EXPECT_EQ(f[3], 0x10) << "2 A shared by two loads: 10000 = 10 27";
  EXPECT_EQ(f[4], 0x27);
}

TEST_F(Lifecycle, AddressBeforeStartHasNoEffect) {
  Load(3);
  ctrl->SetCommPort(3);
  ctrl->SetLoadAddress(9);
  ASSERT_EQ(ctrl->SetCommStart(), 1);
  ctrl->SetLoadReadInputDatas(3);
  // The address given before the start was dropped, so the request carries 0; the same call after
  // the start takes effect.
  EXPECT_EQ(Request(3)[1], 0);
  ctrl->SetLoadAddress(9);
  ctrl->SetLoadReadInputDatas(3);
  EXPECT_EQ(Request(3)[1], 9);
}

TEST_F(Lifecycle, PortThatCannotOpenFailsTheStart) {
  tavrix::SetPortDevice(8, "/nonexistent/tavrix-test-device");
  ctrl->SetCommPort(8);
  EXPECT_EQ(ctrl->SetCommStart(), 0);
  EXPECT_EQ(ctrl->SetLoadCommOpen(8, 9600, 0), 0);
  // A port number of 100, with no device mapped to it, fails the start as well.
  ctrl->SetCommPort(100);
  EXPECT_EQ(ctrl->SetCommStart(), 0);
}

TEST_F(Lifecycle, HiddenWindowStaysHidden) {
  // A fixture control starts visible; hiding it once keeps it hidden through a later
  // SetWindowVisible(1).
  EXPECT_TRUE(ctrl->IsWindowVisible());
  ctrl->SetWindowVisible(1);
  EXPECT_TRUE(ctrl->IsWindowVisible());
  ctrl->SetWindowVisible(0);
  ctrl->SetWindowVisible(1);
  EXPECT_FALSE(ctrl->IsWindowVisible());
}

TEST_F(Lifecycle, NotificationQueuedForADestroyedWindowIsDropped) {
  OpenSingle(3);
  Load(3).Send(Readings(5, 1, 5));
  // The notification is posted but the host does not run it yet.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  // Polls PendingCount without running the queue, so the decoded reply's notification is left
  // waiting.
  while (dispatcher.PendingCount() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(dispatcher.PendingCount(), 1u);
  // The window goes before RunPending, so the queued task finds no window and the handler is never
  // called.
  ctrl->DestroyControlWindow();
  dispatcher.RunPending();
  EXPECT_TRUE(received.empty());
  // The values live on with the control: a new window shows that the old reply never reached them.
  ASSERT_TRUE(ctrl->CreateControlWindow(dispatcher.Poster()));
  EXPECT_DOUBLE_EQ(ctrl->GetLoadVoltage(), 0.0);
  // Any task the reset control leaves queued must run harmlessly after it is gone.
  ctrl.reset();
  dispatcher.RunPending();
}

TEST_F(Lifecycle, HandlerMayDestroyTheControl) {
  OpenSingle(3);
  bool ran = false;
  ctrl->SetReceiveDataCallback([&] {
    ran = true;
    // Destroying the control from inside its own handler must not crash; ctrl is null afterwards.
    ctrl.reset();
  });
  Answer(3, Readings(5, 1, 5));
  ASSERT_TRUE(dispatcher.RunUntil([&] { return ran; }, kWait));
  EXPECT_EQ(ctrl, nullptr);
}

}  // namespace
}  // namespace tavrixtest
