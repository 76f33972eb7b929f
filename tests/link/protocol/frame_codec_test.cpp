/*
 * Tests the frame codec: building request frames, finding replies in a byte stream, and reading
 * reply fields. The shown frames carry the start byte 0xAA at 0, the address at 1 and the command
 * code at 2. Data fields follow from kDataOffset, least significant byte first, and a one-byte sum
 * of the earlier bytes sits at 25. Parallel-load cases encode one frame per load and check that
 * the shares add up. Reply frames are assembled by hand with Reply, so the decoding checks do not
 * depend on Encode.
 */
#include "link/protocol/frame_codec.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace loadlink {
namespace {

// Copies count data bytes starting at data index from, e.g. Data(f, 2, 4) is the 32-bit field
// after a list step number.
std::vector<std::uint8_t> Data(const Frame& f, std::size_t from, std::size_t count) {
  return {f.begin() + kDataOffset + from, f.begin() + kDataOffset + from + count};
}

// Slots after the listed values stay zero.
RequestValues Values(std::initializer_list<double> v) {
  RequestValues out{};
  std::copy(v.begin(), v.end(), out.begin());
  return out;
}

// The checksum is filled in last, so it covers every byte set before it; tests that change bytes
// afterwards must recompute it.
Frame Reply(int code, std::initializer_list<std::pair<std::size_t, std::uint8_t>> data, std::uint8_t address = 0) {
  Frame f{};
  f[0] = kStartByte;
  f[1] = address;
  f[2] = static_cast<std::uint8_t>(code);
  for (auto [i, b] : data) f[kDataOffset + i] = b;
  f[25] = Checksum(f);
  return f;
}

struct ScaledCase {
  const char* name;
  int command;
  double value;
  bool multiPort;
  int ports;
  // The expected first four data bytes, low byte first.
  std::vector<std::uint8_t> bytes;  // data[0..3]
};

// gtest prints this name in failure messages for the case.
void PrintTo(const ScaledCase& c, std::ostream* os) { *os << c.name; }

class ScaledFields : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(ScaledFields, EncodeLittleEndianRoundedHalfUp) {
  const auto& c = GetParam();
  const auto f = Encode(c.command, 0x01, Values({c.value}), c.multiPort, c.ports);
  ASSERT_TRUE(f);
  EXPECT_EQ(Data(*f, 0, 4), c.bytes);
}

// Values become integers, rounded half up, written low byte first: 12.3456 V gives 12346 mV,
// 0x303A. When multiPort is set, current and power are divided by the ports; 1.5 A over three
// loads gives 0x1388, the 5000 each that Shares expects. Voltage is never divided, resistance is
// multiplied, and zero ports divides by nothing. A value just below zero rounds to zero instead of
// being refused.
INSTANTIATE_TEST_SUITE_P(
    Codec, ScaledFields,
    ::testing::Values(
        ScaledCase{"CcSingle", 42, 1.5, false, 3, {0x98, 0x3A, 0, 0}},
        ScaledCase{"CcDividedByThreePorts", 42, 1.5, true, 3, {0x88, 0x13, 0, 0}},
        ScaledCase{"CcHalfRoundsUp", 42, 0.03125, false, 1, {0x39, 0x01, 0, 0}},
        ScaledCase{"CvHalfRoundsUp", 44, 0.0625, false, 1, {63, 0, 0, 0}},
        ScaledCase{"CvFractionRounds", 44, 12.3456, false, 1, {0x3A, 0x30, 0, 0}},  // 12346
        ScaledCase{"CvNeverDivided", 44, 12.0, true, 4, {0xE0, 0x2E, 0, 0}},
        ScaledCase{"MaxCurrentDivided", 36, 30.0, true, 3, {0xA0, 0x86, 0x01, 0}},          // 100000
        ScaledCase{"CwDividedByTwoPorts", 46, 100.0, true, 2, {0x50, 0xC3, 0, 0}},          // 50000
        ScaledCase{"MaxPowerDivided", 38, 300.0, true, 3, {0xA0, 0x86, 0x01, 0}},
        ScaledCase{"CrMultipliedByTwoPorts", 48, 12.5, true, 2, {0xA8, 0x61, 0, 0}},        // 25000
        ScaledCase{"CrSingleNotMultiplied", 48, 12.5, false, 2, {0xD4, 0x30, 0, 0}},
        ScaledCase{"TopOfTheField", 44, 4294967.295, false, 1, {0xFF, 0xFF, 0xFF, 0xFF}},
        ScaledCase{"CcEmptyListDividesNothing", 42, 1.5, true, 0, {0x98, 0x3A, 0, 0}},
        ScaledCase{"JustBelowZeroRoundsToZero", 42, -0.00001, false, 1, {0, 0, 0, 0}},
        ScaledCase{"BatteryMinVoltage", 78, 10.5, false, 1, {0x04, 0x29, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(Codec, FrameHeaderAndChecksum) {
  const auto f = Encode(42, 0x05, Values({1.5}), false, 1);
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)[0], 0xAA);
  EXPECT_EQ((*f)[1], 0x05);
  EXPECT_EQ((*f)[2], 0x2A);
  // The checksum is the low byte of the header and data sum: 0xAA + 0x05 + 0x2A + 0x98 + 0x3A =
  // 427, kept as 0xAB.
  EXPECT_EQ((*f)[25], static_cast<std::uint8_t>(0xAA + 0x05 + 0x2A + 0x98 + 0x3A));
  EXPECT_TRUE(ChecksumOk(*f));
}

TEST(Codec, ReadRequestHasZeroDataAndKnownChecksum) {
  // The value 7.0 passed to this read request is not encoded: every data byte stays zero.
  const auto f = Encode(95, kAddressAll, Values({7.0}), false, 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(Data(*f, 0, kDataLength), std::vector<std::uint8_t>(kDataLength, 0));
  EXPECT_EQ((*f)[25], 0x08);
}

TEST(Codec, UnknownCommandGivesNothing) {
  // Codes outside the command table, including ones that do not fit a byte, give no frame at all.
  for (int command : {0, 18, 51, 77, 84, 91, 97, 104, 108, 255, -1, 1000})
    EXPECT_FALSE(Encode(command, 0, {}, false, 1)) << command;
}

TEST(Codec, TransientLayout) {
  // Level A 1.5 A, width 0.5 s; level B 3 A, width 6.5 s; mode 2; shared by three loads.
  const auto f = Encode(50, 0, Values({1.5, 0.5, 3.0, 6.5, 2}), true, 3);
  ASSERT_TRUE(f);
  // Level A (1.5 A over three loads, 5000) sits at data 0. Width A (0.5 s as 5000) is at 4 and
  // level B (3 A over three, 10000) at 6. Width B (6.5 s as 65000) is at 10 and the mode byte at
  // 12. A 16-bit width ends at 6.5535 s, which is why 7 s is refused below.
  EXPECT_EQ(Data(*f, 0, 14), (std::vector<std::uint8_t>{0x88, 0x13, 0, 0, 0x88, 0x13, 0x10, 0x27, 0, 0,
                                                        0xE8, 0xFD, 2, 0}));
  // CV transients are in millivolts and never divided.
  const auto cv = Encode(52, 0, Values({5.0, 0.5, 6.0, 0.5, 1}), true, 3);
  ASSERT_TRUE(cv);
  EXPECT_EQ(Data(*cv, 0, 4), (std::vector<std::uint8_t>{0x88, 0x13, 0, 0}));
}

TEST(Codec, ListStepLayout) {
  const auto f = Encode(64, 0, Values({1.5, 3, 0.5}), false, 1);
  ASSERT_TRUE(f);
  // The step number is a word at data 0, the level a 32-bit field at 2 and the time at 6; the
  // remaining data bytes stay zero.
  EXPECT_EQ(Data(*f, 0, kDataLength),
            (std::vector<std::uint8_t>{0x03, 0x00, 0x98, 0x3A, 0, 0, 0x88, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0}));
  const auto divided = Encode(64, 0, Values({1.5, 3, 0.5}), true, 3);
  EXPECT_EQ(Data(*divided, 2, 4), (std::vector<std::uint8_t>{0x88, 0x13, 0, 0}));
  const auto cr = Encode(70, 0, Values({12.5, 3, 0.5}), true, 3);
  // Resistance is multiplied by the ports: 12.5 × 3 = 37.5 Ω, 37500 = 0x927C.
  EXPECT_EQ(Data(*cr, 2, 4), (std::vector<std::uint8_t>{0x7C, 0x92, 0, 0})) << "12.5 Ω as three loads of 37.5 Ω";
}

// Reads a 32-bit data field through the codec's own reader, so the expected shares are compared as
// numbers.
std::uint32_t U32At(const Frame& f, std::size_t dataIndex) { return DataU32(FrameView(f), dataIndex); }

struct ShareCase {
  int command;
  double value;
  int ports;
  // One entry per load; their sum is the undivided value in wire units.
  std::vector<std::uint32_t> shares;  // wire units per load, first to last
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.command << ": " << c.value << " over " << c.ports; }

class Shares : public ::testing::TestWithParam<ShareCase> {};

// Loads in parallel get shares that add up to the whole in wire units: the last load takes what
// equal shares leave over, so a total that does not divide evenly still reads back as set.
TEST_P(Shares, AddUpToTheWholeWithTheLastTakingTheRemainder) {
  const auto& c = GetParam();
  // A list step keeps its level after the two-byte step number.
  const std::size_t levelAt = c.command == 64 ? 2 : 0;
  std::vector<std::uint32_t> shares;
  for (int share = 0; share < c.ports; ++share) {
    // The value fills both transient level slots; the last argument selects which load's share is
    // encoded.
    const auto f = Encode(c.command, 0, Values({c.value, 0.5, c.value, 0.5, 0}), true, c.ports, share);
    ASSERT_TRUE(f) << share;
    shares.push_back(U32At(*f, levelAt));
    if (c.command == 50) {
      EXPECT_EQ(U32At(*f, 6), shares.back()) << "level B is shared alike";
    }
  }
  EXPECT_EQ(shares, c.shares);
}

// 0.0002 A is 2 units, so two loads get 0 and the last gets 2. 0.03125 A is 312.5, rounded to 313
// before dividing, giving 156 and 157. 10 A over seven loads leaves 100000 − 6 × 14285 = 14290 for
// the last.
INSTANTIATE_TEST_SUITE_P(Codec, Shares,
                         ::testing::Values(ShareCase{42, 1.0, 3, {3333, 3333, 3334}},
                                           ShareCase{42, 2.0, 3, {6666, 6666, 6668}},
                                           ShareCase{42, 1.5, 3, {5000, 5000, 5000}},
                                           ShareCase{42, 0.0002, 3, {0, 0, 2}},
                                           ShareCase{42, 0.03125, 2, {156, 157}},  // 312.5 rounds up first
                                           ShareCase{46, 100.0, 3, {33333, 33333, 33334}},
                                           ShareCase{36, 10.0, 7, {14285, 14285, 14285, 14285, 14285, 14285, 14290}},
                                           ShareCase{50, 1.0, 3, {3333, 3333, 3334}},
                                           ShareCase{64, 1.0, 3, {3333, 3333, 3334}}));

struct FindCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // Index where the matching reply starts, or nullopt when the bytes hold none.
  std::optional<std::size_t> at;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

// Joins the parts in order into one byte stream.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<std::uint8_t> AsBytes(const Frame& f) { return {f.begin(), f.end()}; }

class FindReplies : public ::testing::TestWithParam<FindCase> {};

// The request is a mode read-back sent to address 3.
TEST_P(FindReplies, FindTheReplyToTheRequest) {
  const Frame request = *Encode(41, 3, {}, false, 1);
  EXPECT_EQ(FindReply(GetParam().bytes, request), GetParam().at);
}

// A reply to that request from address 3, with data byte 0 set to 1.
const Frame kMode = Reply(41, {{0, 1}}, 3);
const std::vector<std::uint8_t> kBroken(kMode.begin() + 1, kMode.end());  // its first byte lost

// A stray 0xAA is passed over because no valid frame starts there. A status reply (code 18) counts
// as an answer to the request. The reply to a different command is skipped, so the match starts at
// 26. A wrong address, a wrong checksum or a frame one byte short all give nothing.
INSTANTIATE_TEST_SUITE_P(
    Codec, FindReplies,
    ::testing::Values(FindCase{"AtTheStart", AsBytes(kMode), 0},
                      FindCase{"AfterStrayBytes", Bytes({{0x13, 0xAA, 0x00}, AsBytes(kMode)}), 3},
                      FindCase{"AStatusAnswersToo", AsBytes(Reply(18, {{0, 0x80}}, 3)), 0},
                      FindCase{"AfterAReplyCutShort", Bytes({kBroken, AsBytes(kMode)}), 25},
                      FindCase{"AfterALateAnswerToAnotherRequest",
                               Bytes({AsBytes(Reply(95, {}, 3)), AsBytes(kMode)}), 26},
                      FindCase{"NotFromAnotherAddress", AsBytes(Reply(41, {{0, 1}}, 4)), std::nullopt},
                      FindCase{"NotWithAWrongChecksum", Bytes({{kMode.begin(), kMode.end() - 1}, {0x00}}),
                               std::nullopt},
                      FindCase{"NotBeforeItIsWhole", std::vector<std::uint8_t>(kMode.begin(), kMode.end() - 1),
                               std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(Codec, FindReplyTakesAnyAddressForARequestToAll) {
  const Frame toAll = *Encode(95, kAddressAll, {}, false, 1);
  // A request to all loads accepts a reply from any address, but the code must still match.
  EXPECT_EQ(FindReply(AsBytes(Reply(95, {}, 7)), toAll), 0u);
  EXPECT_EQ(FindReply(AsBytes(Reply(41, {}, 7)), toAll), std::nullopt);
  // With no request, the first reply with a good checksum is taken, here after one stray byte.
  EXPECT_EQ(FindReply(Bytes({{0x01}, AsBytes(Reply(41, {}, 7))}), std::nullopt), 1u) << "without a request, any reply";
}

TEST(Codec, FileNameSendsNineCharacters) {
  RequestValues v{};
  const char* name = "ABCDEFGHIJ";
  for (int i = 0; i < 10; ++i) v[i] = name[i];
  const auto f = Encode(72, 0, v, false, 1);
  ASSERT_TRUE(f);
  // Of the ten characters given, only nine are sent and the tenth data byte is zero.
  EXPECT_EQ(Data(*f, 0, 10), (std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 0}));
}

TEST(Codec, ByteAndWordFields) {
  // Byte and word fields drop the fraction rather than rounding: 255.9 gives 255 and 65535.7 gives
  // 0xFFFF.
  EXPECT_EQ(Data(*Encode(33, 0, Values({255.9}), false, 1), 0, 2), (std::vector<std::uint8_t>{255, 0}));
  EXPECT_EQ(Data(*Encode(65, 0, Values({4}), false, 1), 0, 2), (std::vector<std::uint8_t>{4, 0}));
  EXPECT_EQ(Data(*Encode(80, 0, Values({65535.7}), false, 1), 0, 3), (std::vector<std::uint8_t>{0xFF, 0xFF, 0}));
}

struct UnfitCase {
  const char* name;
  int command;
  RequestValues values;
  // Defaults describe a single load, so most cases give only a command and values.
  bool multiPort = false;
  int ports = 1;
};

void PrintTo(const UnfitCase& c, std::ostream* os) { *os << c.name; }

class UnfitValues : public ::testing::TestWithParam<UnfitCase> {};

// A value the field cannot hold is never wrapped into another value: no frame is built.
TEST_P(UnfitValues, BuildNoFrame) {
  const auto& c = GetParam();
  EXPECT_FALSE(Encode(c.command, 0, c.values, c.multiPort, c.ports));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each case overflows or underflows its field by the smallest step shown. 4294967.296 V is one
// millivolt past the 32-bit field that TopOfTheField fills. 3000000 Ω times two loads exceeds it
// too. 6.6 s is 66000, past a 16-bit step time, and 256 is past a byte.
INSTANTIATE_TEST_SUITE_P(
    Codec, UnfitValues,
    ::testing::Values(UnfitCase{"NegativeCurrent", 42, Values({-1.0})},
                      UnfitCase{"NaNVoltage", 44, Values({kNaN})},
                      UnfitCase{"InfinitePower", 46, Values({kInf})},
                      UnfitCase{"BeyondThe32BitField", 44, Values({4294967.296})},
                      UnfitCase{"ResistanceTimesPortsBeyondTheField", 48, Values({3000000.0}), true, 2},
                      UnfitCase{"TransientWidthOfSevenSeconds", 50, Values({1.0, 7.0, 2.0, 0.5, 0})},
                      UnfitCase{"TransientNegativeLevelB", 52, Values({1.0, 0.5, -2.0, 0.5, 0})},
                      UnfitCase{"TransientModeBeyondAByte", 54, Values({1.0, 0.5, 2.0, 0.5, 256})},
                      UnfitCase{"ListStepTimeBeyondTheField", 66, Values({1.0, 3, 6.6})},
                      UnfitCase{"ListStepNumberNegative", 64, Values({1.0, -1, 0.5})},
                      UnfitCase{"ByteBeyondItsField", 33, Values({256})},
                      UnfitCase{"ByteNegative", 40, Values({-1})},
                      UnfitCase{"WordBeyondItsField", 80, Values({65536})}),
    [](const auto& info) { return info.param.name; });

TEST(Codec, ChecksumIsTheOnlyReplyCheck) {
  Frame good = Reply(95, {{0, 1}}, 0x07);
  good[0] = 0x55;  // wrong start byte, foreign address: still valid once the sum matches
  good[25] = Checksum(good);
  EXPECT_TRUE(ChecksumOk(good));
  Frame bad = good;
  bad[25] ^= 0x01;
  EXPECT_FALSE(ChecksumOk(bad));
  // A 25-byte span fails even though its bytes match, so the length is checked as well.
  EXPECT_FALSE(ChecksumOk(std::span<const std::uint8_t>(good.data(), 25)));
}

TEST(Codec, InputReadingsReply) {
  // Voltage is a 32-bit field at data 0 (1000 mV), current at 4 (10000, i.e. 1.0 A) and power at 8
  // (5000, i.e. 5.0). The operation state byte is at 12 and the query state word at 13–14, low
  // byte first.
  const Frame f = Reply(95, {{0, 0xE8}, {1, 0x03}, {4, 0x10}, {5, 0x27}, {8, 0x88}, {9, 0x13}, {12, 0x08},
                             {13, 0x41}, {14, 0x02}});
  const InputReadings r = ReadInputReadings(f);
  EXPECT_DOUBLE_EQ(r.voltage, 1.0);
  EXPECT_DOUBLE_EQ(r.current, 1.0);
  EXPECT_DOUBLE_EQ(r.power, 5.0);
  EXPECT_EQ(r.operationState, 0x08);
  EXPECT_EQ(r.queryState, 0x0241);
}

TEST(Codec, ScaledReplies) {
  const Frame volts = Reply(35, {{0, 0x10}, {1, 0x27}});
  // The same raw 10000 reads as 10.0 in thousandths and as 1.0 in ten-thousandths.
  EXPECT_DOUBLE_EQ(MilliValue(volts), 10.0);
  EXPECT_DOUBLE_EQ(TenthMilliValue(volts), 1.0);
  const Frame big = Reply(43, {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}});
  // The full 32-bit field scales without wrapping or going negative.
  EXPECT_DOUBLE_EQ(TenthMilliValue(big), 4294967295.0 * 0.0001);
}

TEST(Codec, BcdDecoding) {
  // Each nibble is one decimal digit; a nibble above 9 makes the whole byte read 0.
  EXPECT_EQ(DecodeBcd(0x12), 12);
  EXPECT_EQ(DecodeBcd(0x99), 99);
  EXPECT_EQ(DecodeBcd(0x1A), 0);
  EXPECT_EQ(DecodeBcd(0xA1), 0);
}

TEST(Codec, ModelReply) {
  // Model text takes data 0–4. Data 5 is the minor version in BCD (0x12) and data 6 the major
  // (0x01), giving "1.12". The ten serial bytes run from data 7 to 16.
  const Frame f = Reply(106, {{0, 'A'}, {1, 'B'}, {2, '1'}, {3, '2'}, {4, '3'}, {5, 0x12}, {6, 0x01},
                              {7, 'S'}, {16, '9'}},
                        0x03);
  const ModelInfo m = ReadModelInfo(f);
  EXPECT_EQ(m.address, 0x03);
  EXPECT_EQ(std::string(m.model.begin(), m.model.end()), "AB123");
  EXPECT_EQ(VersionText(m.majorVersion, m.minorVersion), "1.12");
  EXPECT_EQ(m.serial[0], 'S');
  EXPECT_EQ(m.serial[9], '9');
  const ModelInfo bad = ReadModelInfo(Reply(106, {{5, 0x12}, {6, 0x1A}}));
  EXPECT_EQ(VersionText(bad.majorVersion, bad.minorVersion), "0.12");
}

TEST(Codec, BarCodeConversion) {
  // Data 0 is skipped. Bytes from 0x30 up lose 0x30 ('A' becomes 0x11), while lower ones such as
  // 0x05 and 0x2F are kept. The text adds 0x30 back to each byte.
  const Frame f = Reply(107, {{0, 'X'}, {1, 0x05}, {2, 'A'}, {3, '7'}, {4, 0x2F}});
  const auto bytes = ReadBarCodeBytes(f);
  EXPECT_EQ(bytes[0], 0x05);
  EXPECT_EQ(bytes[1], 'A' - 0x30);
  const std::string text = BarCodeText(bytes);
  ASSERT_EQ(text.size(), kBarCodeLength);
  EXPECT_EQ(text.substr(0, 4), "5A7_");  // 0x2F stays 0x2F and is shown as 0x2F + 0x30
  EXPECT_EQ(text[4], '0');               // unused bytes show as '0'
}

}  // namespace
}  // namespace loadlink
