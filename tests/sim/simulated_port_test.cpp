// A simulated load served on a real pseudo-terminal: answers, framing, faults on the wire,
// and vanishing/coming back.
#include "sim/simulated_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/sim/pc_end.h"
#include "tests/sim/request_frames.h"

namespace {

using namespace std::chrono_literals;
namespace code = loadlink::code;
namespace status = loadlink::status;
using simtest::PcEnd;
using simtest::Request;

// The address byte is not checked, so callers test frame[1] themselves where it matters.
bool IsValidReply(const std::vector<std::uint8_t>& bytes, int replyCode) {
  if (bytes.size() != loadlink::kFrameLength) return false;
  loadsim::Frame frame{};
  std::copy(bytes.begin(), bytes.end(), frame.begin());
  return frame[0] == loadlink::kStartByte && frame[2] == replyCode && loadsim::ChecksumMatches(frame);
}

// Waits until `condition` holds, for at most 10 s.
template <typename Condition>
bool Eventually(Condition condition) {
  // Polls every 20 ms. The last check after the deadline counts a condition that turned true
  // during the final sleep.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// The process id in the name keeps test processes running in parallel from using the same link.
std::filesystem::path TempLink(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string("loadsim-test-") + std::to_string(::getpid()) + "-" + name);
}

TEST(SimulatedPort, AnswersOnThePseudoTerminal) {
  loadsim::SimulatedPortOptions options;
  options.address = 7;
  options.model = "VM300";
  loadsim::SimulatedPort load(options);
  PcEnd pc(load.devicePath());

  const auto identity = pc.Ask(Request(code::ReadModel, {}, 7));
  ASSERT_TRUE(IsValidReply(identity, code::ReadModel));
  EXPECT_EQ(identity[1], 7);
  // Bytes 3 to 7 carry the five-character model code. A load built as VM300 reports "VM30X".
  EXPECT_EQ(std::string(identity.begin() + 3, identity.begin() + 8), "VM30X") << "reports its variant code";

  pc.Send(Request(code::ReadInputs, {}, 8));
  // No reply comes within 500 ms, because the load ignores frames for address 8 while it sits at
  // address 7.
  EXPECT_TRUE(pc.ReadChunk(500ms).empty()) << "another load's address";
  // A frame sent to every address is still answered, and a setting gets a Status frame in reply.
  const auto control = pc.Ask(Request(code::ControlMode, {1}, loadlink::kAddressAll));
  ASSERT_TRUE(IsValidReply(control, code::Status));
  EXPECT_EQ(control[3], status::Ok);

  ASSERT_TRUE(load.waitForRequests(2, 5s));
  const loadsim::LoadSnapshot snapshot = load.snapshot();
  EXPECT_TRUE(snapshot.settings.pcControl);
  // The two counted requests are ReadModel and the broadcast ControlMode, which also matches
  // recentCodes below.
  EXPECT_EQ(snapshot.requestCount, 2u) << "the request for another address is not counted";
  EXPECT_EQ(snapshot.recentCodes, (std::vector<int>{code::ReadModel, code::ControlMode}));

  load.setPcControl(false);
  // Once PC control is taken away, a setting is refused with NotAllowed instead of being applied.
  const auto refused = pc.Ask(simtest::ScaledRequest(code::SetCcCurrent, 1, loadlink::kTenthMilliFactor, 7));
  ASSERT_TRUE(IsValidReply(refused, code::Status));
  EXPECT_EQ(refused[3], status::NotAllowed);
}

TEST(SimulatedPort, CutFrameIsDroppedAfterSilence) {
  loadsim::SimulatedPort load;
  PcEnd pc(load.devicePath());
  const loadsim::Frame cut = Request(code::ReadMode);
  // Only the first 10 bytes are sent, and the 200 ms pause that follows must make the load throw
  // them away. Otherwise they would prefix the next request and spoil its reply.
  pc.Write(std::span(cut).first(10));  // a request cut short, then silence
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(IsValidReply(pc.Ask(Request(code::ReadRunMode)), code::ReadRunMode));
}

TEST(SimulatedPort, BadChecksumGetsStatus90) {
  loadsim::SimulatedPort load;
  PcEnd pc(load.devicePath());
  loadsim::Frame request = Request(code::ReadInputs);
  // Flipping the lowest bit of the checksum byte at index 25 leaves the rest of the frame intact.
  request[25] ^= 1;
  const auto reply = pc.Ask(request);
  ASSERT_TRUE(IsValidReply(reply, code::Status));
  EXPECT_EQ(reply[3], status::BadChecksum);
}

// A fault spec passed to ParseFaults, paired with a check on the chunks the PC side reads back.
struct FaultCase {
  const char* faults;
  void (*check)(const std::vector<std::vector<std::uint8_t>>& chunks);
};

TEST(SimulatedPort, EachFaultKindShowsOnTheWire) {
  const FaultCase cases[] = {
      {"drop=1", [](const auto& chunks) { EXPECT_TRUE(chunks.empty()); }},
      {"corrupt=1",
       [](const auto& chunks) {
         ASSERT_EQ(chunks.size(), 1u);
         ASSERT_EQ(chunks[0].size(), loadlink::kFrameLength);
         loadsim::Frame frame{};
         std::copy(chunks[0].begin(), chunks[0].end(), frame.begin());
         EXPECT_EQ(frame[2], code::ReadInputs);
         EXPECT_FALSE(loadsim::ChecksumMatches(frame));
       }},
      {"split=1",
       [](const auto& chunks) {
         ASSERT_GE(chunks.size(), 2u) << "a gap above 100 ms splits the reply";
         std::vector<std::uint8_t> joined;
         for (const auto& c : chunks) joined.insert(joined.end(), c.begin(), c.end());
         EXPECT_TRUE(IsValidReply(joined, code::ReadInputs));
       }},
      {"stray=1",
       [](const auto& chunks) {
         ASSERT_EQ(chunks.size(), 1u);
         const auto& bytes = chunks[0];
         ASSERT_GT(bytes.size(), loadlink::kFrameLength);
         ASSERT_LE(bytes.size(), loadlink::kFrameLength + 5);
         // Stray bytes come before the reply, so the last 26 bytes must form the valid frame.
         EXPECT_TRUE(IsValidReply({bytes.end() - 26, bytes.end()}, code::ReadInputs));
       }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.faults);
    std::string error;
    loadsim::SimulatedPortOptions options;
    // Dereferences the parse result directly, so each spec here must parse.
    options.faults = *loadsim::ParseFaults(c.faults, error);
    loadsim::SimulatedPort load(options);
    PcEnd pc(load.devicePath());
    pc.Send(Request(code::ReadInputs));
    std::vector<std::vector<std::uint8_t>> chunks;
    // The first chunk may take up to 1.5 s, and each later one up to 500 ms. The first empty read
    // ends the collection.
    for (auto chunk = pc.ReadChunk(1500ms); !chunk.empty(); chunk = pc.ReadChunk(500ms)) chunks.push_back(chunk);
    c.check(chunks);
    // Even the drop and corrupt cases must count the request as read.
    EXPECT_TRUE(load.waitForRequests(1, 5s));
  }
}

TEST(SimulatedPort, SilencePeriodThenAnswersAgain) {
  std::string error;
  loadsim::SimulatedPortOptions options;
  options.faults = *loadsim::ParseFaults("silence=3s@0s", error);
  loadsim::SimulatedPort load(options);
  PcEnd pc(load.devicePath());
  // During the silence period the request gets no answer at all.
  EXPECT_TRUE(pc.Ask(Request(code::ReadMode)).empty());
  EXPECT_TRUE(Eventually([&] { return IsValidReply(pc.Ask(Request(code::ReadMode)), code::ReadMode); }));
  // Both the unanswered request and the later answered ones are counted.
  EXPECT_GE(load.snapshot().requestCount, 2u);
}

TEST(SimulatedPort, StopsAndResumesAnsweringOnRequest) {
  loadsim::SimulatedPort load;
  PcEnd pc(load.devicePath());
  load.setAnswering(false);
  EXPECT_TRUE(pc.Ask(Request(code::ReadMode)).empty());
  EXPECT_TRUE(load.waitForRequests(1, 5s)) << "requests are still read";
  load.setAnswering(true);
  EXPECT_TRUE(IsValidReply(pc.Ask(Request(code::ReadMode)), code::ReadMode));
}

// The inner block closes the PC end before comeBack(). The reopened device is then reached through
// devicePath() again.
TEST(SimulatedPort, VanishesAndComesBackUnderItsLink) {
  loadsim::SimulatedPortOptions options;
  options.linkPath = TempLink("vanish");
  loadsim::SimulatedPort load(options);
  ASSERT_TRUE(std::filesystem::is_symlink(options.linkPath));
  {
    PcEnd pc(load.devicePath());
    ASSERT_TRUE(IsValidReply(pc.Ask(Request(code::ReadMode)), code::ReadMode));
    load.vanish();
    EXPECT_FALSE(load.present());
    // Vanishing removes the symlink, and HungUp shows the open PC end sees the line drop.
    EXPECT_FALSE(std::filesystem::exists(options.linkPath));
    EXPECT_TRUE(pc.HungUp(5s));
  }
  load.comeBack();
  ASSERT_TRUE(load.present());
  PcEnd pc(load.devicePath());
  EXPECT_TRUE(IsValidReply(pc.Ask(Request(code::ReadMode)), code::ReadMode));
}

TEST(SimulatedPort, ScheduledVanishClosesAndReopens) {
  std::string error;
  loadsim::SimulatedPortOptions options;
  options.linkPath = TempLink("scheduled");
  options.faults = *loadsim::ParseFaults("vanish=1s@500ms", error);
  loadsim::SimulatedPort load(options);
  // The link must first disappear and then return, each within Eventually's 10 s limit.
  EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(options.linkPath); }));
  EXPECT_TRUE(Eventually([&] { return std::filesystem::exists(options.linkPath); }));
  PcEnd pc(load.devicePath());
  EXPECT_TRUE(IsValidReply(pc.Ask(Request(code::ReadMode)), code::ReadMode));
}

TEST(SimulatedPort, PcReopeningTheDeviceKeepsTheLine) {
  loadsim::SimulatedPort load;
  // Each round opens and closes the device. Closing the PC end must not end the simulated line, or
  // a later round would go unanswered.
  for (int round = 0; round < 3; ++round) {
    PcEnd pc(load.devicePath());
    EXPECT_TRUE(IsValidReply(pc.Ask(Request(code::ReadMode)), code::ReadMode)) << round;
  }
}

TEST(SimulatedPort, UnknownModelIsRefused) {
  loadsim::SimulatedPortOptions options;
  options.model = "NOPE1";
  // An unknown model name makes construction throw, so no port is created.
  EXPECT_THROW(loadsim::SimulatedPort{options}, std::invalid_argument);
}

}  // namespace
