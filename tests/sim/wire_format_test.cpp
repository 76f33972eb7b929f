// The simulator's frame layer against the byte examples of the frame format.
#include "sim/wire_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/load_state.h"
#include "tests/sim/request_frames.h"

namespace {

using loadsim::Frame;
using loadsim::FrameData;
namespace code = loadlink::code;

// Copies `count` bytes starting at `from`. The caller keeps from + count within the data field.
std::vector<std::uint8_t> Bytes(const FrameData& data, std::size_t from, std::size_t count) {
  return {data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// Noise is zero so that decoded setpoints compare exactly. The clock lambda reads *now, so a test
// can move time by changing that variable. PC control is turned on so setting frames are accepted.
loadsim::LoadState MakeLoad(double* now) {
  loadsim::PhysicsSettings quiet;
  quiet.noiseFraction = 0;
  loadsim::LoadState load(loadsim::BuiltInModels().front(), "VLA1000001", 0, loadsim::Source(), quiet,
                          [now] { return *now; });
  load.SetPcControl(true);
  return load;
}

// For example, 1.5 × 10000 = 15000 = 0x3A98, written low byte first as 98 3A 00 00. Exact halves
// such as 312.5 round up, and negative values clamp to 0.
TEST(WireFormat, ScaledFieldsRoundHalfUpLittleEndian) {
  struct Case {
    double value;
    double factor;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {1.5, 10000, {0x98, 0x3A, 0x00, 0x00}},       // CC 1.5 A
      {1.5 / 3, 10000, {0x88, 0x13, 0x00, 0x00}},   // the same split over 3 loads
      {0.03125, 10000, {0x39, 0x01, 0x00, 0x00}},   // 312.5 rounds up to 313
      {0.0625, 1000, {0x3F, 0x00, 0x00, 0x00}},     // 62.5 rounds up to 63
      {12.3456, 1000, {0x3A, 0x30, 0x00, 0x00}},    // 12345.6 gives 12346
  };
  for (const Case& c : cases) {
    FrameData data{};
    loadsim::PutU32(data, 0, loadsim::ToWire(c.value, c.factor));
    EXPECT_EQ(Bytes(data, 0, 4), c.bytes) << c.value;
  }
  EXPECT_EQ(loadsim::ToWire(12.3456, 1000), 12346u);
  EXPECT_EQ(loadsim::ToWire(-1.0, 1000), 0u);
}

// Decoding reverses ToWire. 0x3A98 = 15000 / 10000 = 1.5, and 0x0139 = 313 gives 0.0313, while
// 0x303A = 12346 / 1000 = 12.346. The mode field picks the setpoint slot: 0 for the CC cases and 1
// for CV.
TEST(WireFormat, LoadDecodesTheSetpointsItIsSent) {
  double now = 0;
  loadsim::LoadState load = MakeLoad(&now);
  struct Case {
    int code;
    std::vector<std::uint8_t> data;
    int mode;
    double expected;
  };
  const Case cases[] = {
      {code::SetCcCurrent, {0x98, 0x3A, 0x00, 0x00}, 0, 1.5},
      {code::SetCcCurrent, {0x88, 0x13, 0x00, 0x00}, 0, 0.5},
      {code::SetCcCurrent, {0x39, 0x01, 0x00, 0x00}, 0, 0.0313},
      {code::SetCvVoltage, {0x3A, 0x30, 0x00, 0x00}, 1, 12.346},
  };
  for (const Case& c : cases) {
    FrameData data{};
    std::copy(c.data.begin(), c.data.end(), data.begin());
    const auto reply = load.Handle(loadsim::BuildFrame(0, static_cast<std::uint8_t>(c.code), data));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[3], loadlink::status::Ok);
    EXPECT_DOUBLE_EQ(load.settings().setpoints[c.mode], c.expected);
  }
}

// 7 s is 70000 tenth-milliseconds = 0x11170. Only 0x1170 = 4464 fits in 16 bits, so widthB reads
// back as 0.4464 s. The final byte 1 selects a pulse.
TEST(WireFormat, TransientWidthsAreTenthMillisecondsInSixteenBits) {
  double now = 0;
  loadsim::LoadState load = MakeLoad(&now);
  // level A 1.5 A for 88 13 (0.5 s), level B 0.5 A for 70 11 (7 s cut to its low 16 bits).
  const Frame request = simtest::Request(code::TransientCc, {0x98, 0x3A, 0, 0, 0x88, 0x13, 0x88, 0x13, 0, 0, 0x70, 0x11, 1});
  ASSERT_EQ(load.Handle(request).value()[3], loadlink::status::Ok);
  const loadsim::TransientSettings& t = load.settings().transients[0];
  EXPECT_DOUBLE_EQ(t.levelA, 1.5);
  EXPECT_DOUBLE_EQ(t.widthA, 0.5);
  EXPECT_DOUBLE_EQ(t.levelB, 0.5);
  EXPECT_DOUBLE_EQ(t.widthB, 0.4464);  // what the wire carried for 7 s
  EXPECT_EQ(t.kind, loadsim::TransientKind::Pulse);

  // The code one above TransientCc reads back the stored transient, which must match the bytes
  // that were sent.
  const FrameData readBack = loadsim::DataOf(load.Handle(simtest::Request(code::TransientCc + 1)).value());
  EXPECT_EQ(Bytes(readBack, 0, 13),
            (std::vector<std::uint8_t>{0x98, 0x3A, 0, 0, 0x88, 0x13, 0x88, 0x13, 0, 0, 0x70, 0x11, 1}));
}

// The layout is a 16-bit step index (3), a 32-bit level (0x3A98 → 1.5 A) and a 16-bit time (0x1388
// = 5000 tenth-ms → 0.5 s). The read-back reply repeats the layout and has a zero in byte 8.
TEST(WireFormat, ListStepLayoutIsStepLevelTime) {
  double now = 0;
  loadsim::LoadState load = MakeLoad(&now);
  ASSERT_EQ(load.Handle(simtest::Request(code::ListStepCc, {0x03, 0x00, 0x98, 0x3A, 0, 0, 0x88, 0x13})).value()[3],
            loadlink::status::Ok);
  const loadsim::ListStep& step = load.settings().listSteps[0].at(3);
  EXPECT_DOUBLE_EQ(step.level, 1.5);
  EXPECT_DOUBLE_EQ(step.seconds, 0.5);
  const Frame reply = load.Handle(simtest::Request(code::ReadListStepCc, {0x03})).value();
  EXPECT_EQ(reply[2], code::ReadListStepCc);
  EXPECT_EQ(Bytes(loadsim::DataOf(reply), 0, 9),
            (std::vector<std::uint8_t>{0x03, 0x00, 0x98, 0x3A, 0, 0, 0x88, 0x13, 0}));
}

// Nine characters are kept, and the read-back adds a terminating zero as the tenth byte.
TEST(WireFormat, ListFileNameKeepsNineCharacters) {
  double now = 0;
  loadsim::LoadState load = MakeLoad(&now);
  ASSERT_EQ(load.Handle(simtest::Request(code::ListFileName, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 0})).value()[3],
            loadlink::status::Ok);
  const auto& name = load.settings().listFileName;
  EXPECT_EQ(std::string(name.begin(), name.end()), "ABCDEFGHI");
  const FrameData readBack = loadsim::DataOf(load.Handle(simtest::Request(code::ListFileName + 1)).value());
  EXPECT_EQ(std::string(readBack.begin(), readBack.begin() + 10), std::string("ABCDEFGHI") + '\0');
}

TEST(WireFormat, ReadingsRequestToAllLoadsHasChecksum08) {
  const Frame request = simtest::Request(code::ReadInputs, {}, loadlink::kAddressAll);
  EXPECT_EQ(request[25], 0x08);
  EXPECT_TRUE(loadsim::ChecksumMatches(request));
  double now = 0;
  loadsim::LoadState load = MakeLoad(&now);
  const auto reply = load.Handle(request);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[2], code::ReadInputs);
  // A frame sent to every address is answered with the load's own address, which MakeLoad's load
  // has as 0.
  EXPECT_EQ((*reply)[1], 0) << "the reply carries the load's own address";
  EXPECT_TRUE(loadsim::ChecksumMatches(*reply));
}

// Each nibble holds one decimal digit, so 12 becomes 0x12. A byte with any nibble above 9 decodes
// to 0.
TEST(WireFormat, VersionBytesAreBcd) {
  EXPECT_EQ(loadsim::ToBcd(12), 0x12);
  EXPECT_EQ(loadsim::ToBcd(1), 0x01);
  EXPECT_EQ(loadsim::FromBcd(0x12), 12);
  EXPECT_EQ(loadsim::FromBcd(0x01), 1);
  EXPECT_EQ(loadsim::FromBcd(0x1A), 0);
  EXPECT_EQ(loadsim::FromBcd(0xA1), 0);

  double now = 0;
  loadsim::LoadState load = MakeLoad(&now);  // the first model is version 1.12
  const FrameData identity = loadsim::DataOf(load.Handle(simtest::Request(code::ReadModel)).value());
  EXPECT_EQ(std::string(identity.begin(), identity.begin() + 5), load.model().reportedCode);
  // 0x12 as minor and 0x01 as major give version 1.12.
  EXPECT_EQ(identity[5], 0x12) << "minor";
  EXPECT_EQ(identity[6], 0x01) << "major";
  EXPECT_EQ(std::string(identity.begin() + 7, identity.begin() + 17), "VLA1000001");
}

TEST(WireFormat, BarCodeCharactersSurviveThePcConversion) {
  double now = 0;
  loadsim::LoadState load = MakeLoad(&now);
  const FrameData data = loadsim::DataOf(load.Handle(simtest::Request(code::ReadBarCode)).value());
  EXPECT_EQ(data[0], 0) << "data[0] is skipped by the PC";
  // The bar code takes data bytes 1 through 19.
  const std::string barCode(data.begin() + 1, data.begin() + 20);
  EXPECT_EQ(barCode, "VLA1000001000000000");
  // The PC turns each byte c >= '0' into c - '0' and shows it as that value + '0'.
  for (const char c : barCode) EXPECT_GE(static_cast<unsigned char>(c), 0x30u) << c;
}

TEST(WireFormat, ChecksumIsLowByteOfTheSum) {
  Frame frame = simtest::Request(code::SetCcCurrent, {0x98, 0x3A});
  // 0xAA + 0x2A + 0x98 + 0x3A = 0x1A6, so the checksum byte is 0xA6. Flipping any covered byte
  // then breaks the match.
  EXPECT_EQ(frame[25], (0xAA + 0x00 + 0x2A + 0x98 + 0x3A) & 0xFF);
  frame[10] ^= 1;
  EXPECT_FALSE(loadsim::ChecksumMatches(frame));
}

}  // namespace
