// The wire log switched on by the marker file in the per-user state folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "link/protocol/frame_codec.h"
#include "tests/link/protocol/reply_frames.h"
#include "tests/link/senvoro/senvoro_fixture.h"

namespace senvorotest {
namespace {

namespace code = loadlink::code;
using DebugLog = SenvoroFixture;

TEST_F(DebugLog, OneLinePerFrameWrittenAndChunkReceived) {
  EnableDebugLog();
  std::ofstream(stateDir / "orvex" / "debug_f.txt") << "left from an earlier run\r\n";
  testsupport::PtyPair& pty = Pty(3);
  ASSERT_EQ(ctrl->SetLoadCommOpen(3, 9600, 0), 1);
  EXPECT_EQ(LogText(), "") << "creating the port object empties the log";

  ctrl->SetLoadReadInputDatas(3);
  ASSERT_EQ(pty.read(loadlink::kFrameLength, kWait).size(), loadlink::kFrameLength);
  std::string request = " aa ff 5f";
  for (int i = 0; i < 22; ++i) request += " 00";
  request += " 08\r\n";
  EXPECT_EQ(LogText(), request);

  const loadlink::Frame reply = testreplies::Readings(1.0, 1.0, 5.0, 0x08, 0x41);
  pty.write(testreplies::Bytes(reply));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(LogText(), request +
                           " aa 00 5f e8 03 00 00 10 27 00 00 88 13 00 00 08 41 00 00 00 00 00 00 00 00 0f\r\n");
}

// A reply trickling in holds the port while it is read; a frame that cannot be written within the
// send budget meanwhile is dropped, logged as such and counted for the host.
TEST_F(DebugLog, AFrameNotWrittenWithinTheSendBudgetIsReportedAsDropped) {
  EnableDebugLog();
  testsupport::PtyPair& pty = Pty(3);
  ASSERT_EQ(ctrl->SetLoadCommOpen(3, 9600, 0), 1);
  const std::vector<std::uint8_t> reply = testreplies::Bytes(testreplies::Reply(code::ReadMode, {{0, 1}}));
  std::thread trickle([&] {
    for (std::uint8_t byte : reply) {
      pty.write({byte});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // well inside the read's 52 ms pause
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the monitor is reading the reply
  ctrl->SetLoadReadInputDatas(3);
  const std::int32_t dropped = ctrl->GetLoadDroppedFrames(3);
  trickle.join();
  EXPECT_EQ(dropped, 1);
  std::string request = " aa ff 5f";
  for (int i = 0; i < 22; ++i) request += " 00";
  request += " 08\r\n";
  EXPECT_EQ(LogText().substr(0, request.size() + 8), "dropped:" + request);

  ASSERT_TRUE(WaitForNotifications(1));  // the reply that held the port
  ctrl->SetLoadReadInputDatas(3);
  EXPECT_EQ(pty.read(loadlink::kFrameLength, kWait).size(), loadlink::kFrameLength);
  EXPECT_EQ(ctrl->GetLoadDroppedFrames(3), 1) << "a frame written is not counted";
}

TEST_F(DebugLog, NothingIsLoggedWithoutTheMarker) {
  testsupport::PtyPair& pty = Pty(3);
  ASSERT_EQ(ctrl->SetLoadCommOpen(3, 9600, 0), 1);
  ctrl->SetLoadReadInputDatas(3);
  ASSERT_EQ(pty.read(loadlink::kFrameLength, kWait).size(), loadlink::kFrameLength);
  EXPECT_FALSE(std::filesystem::exists(stateDir / "orvex" / "debug_f.txt"));
}

}  // namespace
}  // namespace senvorotest
