/*
 * Tests DecodeReply, which turns one reply chunk into a result number and fills ReplyState,
 * together with the text helpers that read that state. A chunk is first shaped by
 * FrameBufferFromChunk: shorter chunks are zero-padded and longer ones keep their extra bytes. A
 * bad checksum is refused before anything is stored. The command code then selects how the data
 * fields are scaled or which bytes are kept.
 */
#include "link/protocol/reply_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/link/protocol/reply_frames.h"

namespace loadlink {
namespace {

using testreplies::Reply;

// Decodes a whole frame as if it had arrived as a single chunk.
int DecodeFrame(const Frame& f, ReplyState& state) { return DecodeReply(FrameBufferFromChunk(f), state); }

struct ResultCase {
  int code;
  std::uint8_t data0;
  int result;
};

class DecodeResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(DecodeResults, CodeAndStatusGiveTheResult) {
  const auto& c = GetParam();
  ReplyState state;
  EXPECT_EQ(DecodeFrame(Reply(c.code, {{0, c.data0}}), state), c.result) << "code " << c.code;
}

// For status code 18, 0x80 gives 1, 0x90 to 0xC0 give −2 to −5, and any other byte gives 0. Codes
// with no handler give −10. The listed reply codes give 1, while 77, 87 and 92 give 0.
std::vector<ResultCase> AllResultCases() {
  std::vector<ResultCase> cases = {
      {18, 0x80, 1}, {18, 0x90, -2}, {18, 0xA0, -3}, {18, 0xB0, -4}, {18, 0xC0, -5}, {18, 0x81, 0}, {18, 0x00, 0},
      {0, 0, -10},   {19, 0, -10},   {96, 0, -10},   {255, 0, -10}};
  for (int c : {35, 37, 39, 41, 43, 45, 47, 49, 59, 79, 94, 95, 97, 104, 106, 107}) cases.push_back({c, 0, 1});
  // The answers to every read request the controls can send are reported.
  for (int c : {61, 63, 75, 83, 89}) cases.push_back({c, 0, 1});
  for (int c : {51, 53, 55, 57, 65, 67, 69, 71, 73, 81, 110, 111}) cases.push_back({c, 0, 1});
  for (int c : {77, 87, 92}) cases.push_back({c, 0, 0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Decoder, DecodeResults, ::testing::ValuesIn(AllResultCases()), [](const auto& info) {
  return "Code" + std::to_string(info.param.code) + "Data" + std::to_string(info.param.data0);
});

TEST(Decoder, WrongChecksumStoresNothing) {
  ReplyState state;
  // The sentinel values show that a refused frame stores nothing.
  state.value1 = 7;
  state.bytes[0] = 3;
  Frame f = testreplies::Readings(10, 1, 10, 0x08, 0x41);
  f[25] ^= 1;
  EXPECT_EQ(DecodeFrame(f, state), decode_result::Invalid);
  EXPECT_EQ(state.value1, 7);
  EXPECT_EQ(state.bytes[0], 3);
}

TEST(Decoder, StartByteAndAddressAreNotChecked) {
  // Address 0x33 and start byte 0x55 pass once the checksum is recomputed; only the sum is
  // checked.
  Frame f = Reply(41, {{0, 2}}, 0x33);
  f[0] = 0x55;
  f = testreplies::WithChecksum(f);
  ReplyState state;
  EXPECT_EQ(DecodeFrame(f, state), 1);
  EXPECT_EQ(state.bytes[0], 2);
}

TEST(Decoder, ByteReadBacksAreKeptInByteZero) {
  // Each of these replies keeps its first data byte in bytes[0] unchanged.
  for (int c : {41, 59, 61, 63, 75, 83, 89, 94, 97}) {
    ReplyState state;
    ASSERT_EQ(DecodeFrame(Reply(c, {{0, 7}}), state), 1) << c;
    EXPECT_EQ(state.bytes[0], 7) << c;
  }
}

TEST(Decoder, StatusErrorIsKeptInByteZero) {
  ReplyState state;
  // The error status byte itself is kept, so callers can read it after a negative result.
  EXPECT_EQ(DecodeFrame(testreplies::StatusReply(0x90), state), -2);
  EXPECT_EQ(state.bytes[0], 0x90);
}

TEST(Decoder, ReadingsFillValuesAndStateBytes) {
  const Frame f = Reply(95, {{0, 0xE8}, {1, 0x03}, {4, 0x10}, {5, 0x27}, {8, 0x88}, {9, 0x13}, {12, 0x08}, {13, 0x41}, {14, 0x02}});
  ReplyState state;
  ASSERT_EQ(DecodeFrame(f, state), 1);
  EXPECT_DOUBLE_EQ(state.value1, 1.0);
  EXPECT_DOUBLE_EQ(state.value2, 1.0);
  EXPECT_DOUBLE_EQ(state.value3, 5.0);
  EXPECT_EQ(state.bytes[0], 0x08);
  // QueryWord rebuilds the query state from the stored bytes, low byte first: 0x41 then 0x02.
  EXPECT_EQ(QueryWord(state), 0x0241);
}

struct ValueCase {
  int code;
  // Raw 12345 is divided by 1000 for most codes and by 10000 for 37 and 43.
  double expected;  // for raw 12345
};

class ValueReplies : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueReplies, ScaleTheirField) {
  ReplyState state;
  ASSERT_EQ(DecodeFrame(testreplies::ValueReply(GetParam().code, 12345), state), 1);
  EXPECT_DOUBLE_EQ(state.value1, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Decoder, ValueReplies,
                         ::testing::Values(ValueCase{35, 12.345}, ValueCase{39, 12.345}, ValueCase{45, 12.345},
                                           ValueCase{47, 12.345}, ValueCase{49, 12.345}, ValueCase{79, 12.345},
                                           ValueCase{37, 1.2345}, ValueCase{43, 1.2345}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST(Decoder, ModelReplyGivesModelVersionAndSerial) {
  const Frame f = Reply(106, {{0, 'A'}, {1, 'B'}, {2, '1'}, {3, '2'}, {4, '3'}, {5, 0x03}, {6, 0x02},
                              {7, 'S'}, {8, 'N'}, {9, '0'}, {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'},
                              {15, '6'}, {16, '7'}},
                        0x07);
  ReplyState state;
  ASSERT_EQ(DecodeFrame(f, state), 1);
  // The replying address is stored in bytes[0]; the version "2.3" comes from data 6 as major and
  // data 5 as minor.
  EXPECT_EQ(state.bytes[0], 0x07);
  EXPECT_EQ(ModelText(state), "AB123");
  EXPECT_EQ(VersionText(state), "2.3");
  EXPECT_EQ(SerialText(state), "SN01234567");
}

TEST(Decoder, VersionWithInvalidBcdNibbleReadsZero) {
  ReplyState state;
  ASSERT_EQ(DecodeFrame(Reply(106, {{5, 0x12}, {6, 0x1A}}), state), 1);
  EXPECT_EQ(VersionText(state), "0.12");
}

TEST(Decoder, ModelTextEndsAtItsFirstNul) {
  ReplyState state;
  // The model stops at the zero in data 2, so the 'Z' in data 3 is not read.
  ASSERT_EQ(DecodeFrame(Reply(106, {{0, 'X'}, {1, 'Y'}, {3, 'Z'}}), state), 1);
  EXPECT_EQ(ModelText(state), "XY");
}

TEST(Decoder, BarCodeDigitsAndLetters) {
  Frame f = Reply(107);
  // Bar code bytes start at data 1. Raw digits 1 to 9 and the letter 'A' both read back as their
  // characters, 19 in all.
  for (std::size_t i = 0; i < 9; ++i) f[kDataOffset + 1 + i] = static_cast<std::uint8_t>(i + 1);
  for (std::size_t i = 9; i < 19; ++i) f[kDataOffset + 1 + i] = 'A';
  f[kDataOffset] = 'Q';  // data[0] is not part of the bar code
  ReplyState state;
  ASSERT_EQ(DecodeFrame(testreplies::WithChecksum(f), state), 1);
  EXPECT_EQ(BarCodeText(state), "123456789AAAAAAAAAA");
}

TEST(Decoder, RawBytesReplyKeepsTwentyBytes) {
  Frame f = Reply(104);
  // Twenty-two data bytes are filled, but only the first twenty are kept; bytes[20] stays zero.
  for (std::size_t i = 0; i < 22; ++i) f[kDataOffset + i] = static_cast<std::uint8_t>(i + 1);
  ReplyState state;
  ASSERT_EQ(DecodeFrame(testreplies::WithChecksum(f), state), 1);
  EXPECT_EQ(state.bytes[19], 20);
  EXPECT_EQ(state.bytes[20], 0);
}

TEST(Decoder, LongChunkDecodesItsFirstFrameOnly) {
  std::vector<std::uint8_t> chunk = testreplies::Bytes(Reply(41, {{0, 3}}));
  const auto second = testreplies::Bytes(Reply(41, {{0, 1}}));
  // A 26-byte frame plus 14 bytes of a second frame makes the 40-byte chunk.
  chunk.insert(chunk.end(), second.begin(), second.begin() + 14);  // 40 bytes
  const FrameBuffer buffer = FrameBufferFromChunk(chunk);
  // The buffer keeps bytes past the first frame, yet the decoder reads only the first, hence
  // bytes[0] is 3 and not 1.
  EXPECT_EQ(buffer[26], chunk[26]);
  EXPECT_EQ(buffer[29], chunk[29]);
  ReplyState state;
  EXPECT_EQ(DecodeReply(buffer, state), 1);
  EXPECT_EQ(state.bytes[0], 3);
}

TEST(Decoder, ShortChunkIsPaddedWithZeros) {
  const auto full = testreplies::Bytes(Reply(41, {{0, 3}}));
  ReplyState state;
  // Cut before the checksum: the zero in its place does not match.
  EXPECT_EQ(DecodeReply(FrameBufferFromChunk(std::span(full.data(), 20)), state), decode_result::Invalid);
  // An empty chunk is 26 zeros, whose checksum holds: code 0 is unknown.
  EXPECT_EQ(DecodeReply(FrameBufferFromChunk({}), state), decode_result::UnknownCode);
}

TEST(Decoder, TrimmedTextRemovesControlsAndBlanksAtBothEnds) {
  // Spaces and control characters are stripped from both ends only; the inner blank stays.
  EXPECT_EQ(TrimmedText("  \t AB 12\r\n"), "AB 12");
  EXPECT_EQ(TrimmedText(" \x01 "), "");
  // Bytes above 0x7F, such as 0xE9, count as text and are not trimmed.
  EXPECT_EQ(TrimmedText("\xE9x\xE9"), "\xE9x\xE9");
}

}  // namespace
}  // namespace loadlink
