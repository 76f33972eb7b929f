/*
 * Checks how the simulated load's assembler cuts an incoming byte stream into 26-byte frames.
 * Bytes are kept across calls until a frame is whole, and a surplus waits for later bytes. A
 * partial frame left alone too long is dropped, so that the next bytes start a new frame.
 */
#include "sim/frame_assembler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = loadsim::FrameAssembler::Clock;

// Byte i holds first + i, so a frame's first byte shows where the stream was cut.
std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST(FrameAssembler, CutsTheStreamIntoFrames) {
  loadsim::FrameAssembler assembler;
  const auto t = Clock::now();
  const auto bytes = Counting(60);
  EXPECT_TRUE(assembler.Add(std::span(bytes).first(10), t).empty());
  const auto frames = assembler.Add(std::span(bytes).subspan(10), t + 1ms);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0][0], 0);
  EXPECT_EQ(frames[1][0], 26);
  // 60 − 2 × 26 leaves 8 bytes pending.
  EXPECT_EQ(assembler.Pending(), 8u);
}

TEST(FrameAssembler, DropsAPartialFrameAfterSilence) {
  loadsim::FrameAssembler assembler;
  const auto t = Clock::now();
  const auto cut = Counting(10, 100);
  const auto whole = Counting(26);
  assembler.Add(cut, t);
  EXPECT_FALSE(assembler.ExpireStale(t + 40ms));
  // By 60 ms the 10-byte part is gone, so the new frame starts at byte value 0.
  const auto frames = assembler.Add(whole, t + 60ms);  // after the silence a new frame starts
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][0], 0);
  EXPECT_EQ(assembler.Pending(), 0u);
}

TEST(FrameAssembler, BytesWithinTheTimeoutJoin) {
  loadsim::FrameAssembler assembler;
  const auto t = Clock::now();
  const auto bytes = Counting(26);
  assembler.Add(std::span(bytes).first(13), t);
  const auto frames = assembler.Add(std::span(bytes).subspan(13), t + 30ms);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][25], 25);
}

}  // namespace
