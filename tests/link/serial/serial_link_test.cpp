// CSerialLink over real pseudo-terminals: chunking by line silence, the 260-byte cap, purges,
// exclusive open, closing, and a device that vanishes and comes back.
#include "link/serial/serial_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/serial/port_map.h"
#include "tests/link/protocol/reply_frames.h"
#include "tests/link/serial/serial_test_support.h"
#include "tests/support/pty_pair.h"

namespace {

using namespace std::chrono_literals;
using loadlink::CSerialLink;
using loadlink::PortMap;
using serialtest::Bytes;
using serialtest::ChunkRecorder;
using serialtest::Pattern;
using serialtest::WaitUntil;
using testsupport::PtyPair;

// The COM number under which every test publishes its pseudo-terminal.
constexpr int kCom = 7;

class SerialLinkTest : public ::testing::Test {
 protected:
  // Names `pty` as COM kCom in the port map file, as the simulator publishes its ports.
  void Publish(const PtyPair& pty) { ASSERT_TRUE(PortMap().Assign(kCom, pty.devicePath())); }

  // Publish must come first, because Open(kCom) finds its device through the port map.
  void OpenOn(const PtyPair& pty) {
    Publish(pty);
    ASSERT_TRUE(link.Open(kCom, 9600));
  }

  // Counts the chunks the port stores in `chunks`.
  void CountChunks() {
    // The callback only counts and leaves the chunk in the link, so PendingLength and TakeReceived
    // still see it.
    link.SetChunkCallback([this] { ++chunks; });
  }

  // Destroyed in reverse order: the link closes before the pty goes, and the directory is removed
  // last.
  serialtest::TempDataDir dataDir;
  PtyPair pty;
  std::atomic<int> chunks{0};  // before the link, whose monitor may count until it is closed
  CSerialLink link;
};

TEST_F(SerialLinkTest, QueuedFrameReachesTheDevice) {
  OpenOn(pty);
  const Bytes frame = Pattern(26);
  link.QueueWrite(frame.data(), static_cast<int>(frame.size()));
  EXPECT_EQ(pty.read(26, 10s), frame);
}

struct ChunkCase {
  const char* name;
  std::vector<Bytes> parts;  // written one after the other, each after the previous chunk was seen
  bool waitBetweenParts;     // false: written back to back
  std::vector<Bytes> expectedChunks;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ChunkCase& c, std::ostream* out) { *out << c.name; }

class ChunkingTest : public SerialLinkTest, public ::testing::WithParamInterface<ChunkCase> {};

// With waitBetweenParts, each part is written only after the previous chunk arrived, so the gap
// exceeds the line silence. Without it, parts go out back to back and merge.
TEST_P(ChunkingTest, LineSilenceEndsAChunk) {
  OpenOn(pty);
  ChunkRecorder recorder(link);
  const ChunkCase& c = GetParam();
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    pty.write(c.parts[i]);
    if (c.waitBetweenParts) {
      ASSERT_TRUE(recorder.WaitForChunks(i + 1));
    }
  }
  ASSERT_TRUE(recorder.WaitForChunks(c.expectedChunks.size()));
  EXPECT_EQ(recorder.Chunks(), c.expectedChunks);
}

// Concatenates a and b into a new vector.
Bytes Joined(const Bytes& a, const Bytes& b) {
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

// Two 26-byte writes back to back give one 52-byte chunk, two 13-byte writes with a wait give two
// chunks, and 256 bytes arrive as a single chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkingTest,
    ::testing::Values(
        ChunkCase{"TwoRepliesBackToBackAreOneChunk", {Pattern(26), Pattern(26, 0x10)}, false,
                  {Joined(Pattern(26), Pattern(26, 0x10))}},
        ChunkCase{"AGapAboveTheSilenceSplitsAReply", {Pattern(13), Pattern(13, 0x40)}, true,
                  {Pattern(13), Pattern(13, 0x40)}},
        ChunkCase{"TheLargestDeliverableChunk", {Pattern(256)}, false, {Pattern(256)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Fast framing: pieces written `gap` apart (well inside the 100 ms silence).
struct FastCase {
  const char* name;
  std::vector<Bytes> parts;
  std::vector<Bytes> firstChunks;  // the chunks expected first, in order
};

void PrintTo(const FastCase& c, std::ostream* out) { *out << c.name; }

class FastFramingTest : public SerialLinkTest, public ::testing::WithParamInterface<FastCase> {};

// Only the first chunks are compared, since how the trailing bytes are split afterwards does not
// matter here.
TEST_P(FastFramingTest, AReplyEndsTheChunkAndAnythingElseWaitsForSilence) {
  OpenOn(pty);
  // Switched on before the recorder is attached, so every chunk it records was framed this way.
  link.SetFastFraming(true);
  ChunkRecorder recorder(link);
  for (const Bytes& part : GetParam().parts) {
    pty.write(part);
    std::this_thread::sleep_for(30ms);
  }
  const auto& expected = GetParam().firstChunks;
  ASSERT_TRUE(recorder.WaitForChunks(expected.size()));
  const auto chunks = recorder.Chunks();
  EXPECT_EQ(std::vector<Bytes>(chunks.begin(), chunks.begin() + static_cast<long>(expected.size())), expected);
}

// A reply frame from testreplies::Reply for `code` and `data0`, copied into Bytes.
Bytes Frame(int code, std::uint8_t data0) {
  const loadlink::Frame f = testreplies::Reply(code, {{0, data0}});
  return Bytes(f.begin(), f.end());
}

// Half-open range [from, to). For example, Part(f, 0, 10) and Part(f, 10, 26) together rebuild a
// 26-byte frame.
Bytes Part(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

// The last byte holds the checksum, as the hand-built request below shows. XOR with a non-zero
// value always changes it.
Bytes BadChecksum(Bytes frame) {
  frame.back() ^= 0x5A;
  return frame;
}

// A bad or shortened reply is dropped in favour of the next whole one. When no whole reply
// arrives, both writes wait for the silence and come out as one chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastFramingTest,
    ::testing::Values(
        // Without fast framing each of these would be one chunk with the bytes after the frame.
        FastCase{"AWholeFrameEndsTheChunkAtOnce", {Frame(95, 1), Pattern(5)}, {Frame(95, 1), Pattern(5)}},
        FastCase{"AFrameInPiecesEndsWithItsLastByte",
                 {Part(Frame(41, 2), 0, 10), Part(Frame(41, 2), 10, 26), Pattern(5)},
                 {Frame(41, 2), Pattern(5)}},
        FastCase{"TwoRepliesBackToBackEndAfterTheFirst", {Joined(Frame(41, 1), Frame(41, 2))}, {Frame(41, 1)}},
        FastCase{"ABadChecksumGivesWayToTheNextStartByte", {BadChecksum(Frame(41, 1)), Frame(41, 2)}, {Frame(41, 2)}},
        FastCase{"StrayBytesBeforeAReplyAreSkipped", {Pattern(3, 0x11), Frame(41, 2)}, {Frame(41, 2)}},
        FastCase{"AReplyThatLostAByteGivesWayToTheNext", {Part(Frame(41, 1), 1, 26), Frame(41, 2)}, {Frame(41, 2)}},
        FastCase{"NoWholeReplyWaitsForTheSilence", {Pattern(3, 0x11), Part(Frame(41, 2), 0, 20)},
                 {Joined(Pattern(3, 0x11), Part(Frame(41, 2), 0, 20))}}),
    [](const auto& info) { return std::string(info.param.name); });

// With a request sent, only a reply to it ends the chunk: a late answer to an earlier request, or
// one from another load, is skipped.
TEST_F(SerialLinkTest, FastFramingTakesTheReplyToTheRequestSent) {
  OpenOn(pty);
  link.SetFastFraming(true);
  ChunkRecorder recorder(link);
  // Hand-built request: start byte, 0, code 41, zeros, and the checksum in byte 25. Frame(95, 1)
  // has another code, and otherLoad differs from the answer only through Reply's third argument.
  loadlink::Frame request{};
  request[0] = loadlink::kStartByte;
  request[1] = 0;
  request[2] = 41;
  request[25] = loadlink::Checksum(request);
  link.QueueWrite(request.data(), static_cast<int>(request.size()));
  // Reading the request back guarantees the link has sent it before any reply arrives.
  ASSERT_EQ(pty.read(26, 10s).size(), 26u);
  const loadlink::Frame otherLoad = testreplies::Reply(41, {{0, 3}}, 0x05);
  pty.write(Joined(Joined(Frame(95, 1), Bytes(otherLoad.begin(), otherLoad.end())), Frame(41, 2)));
  ASSERT_TRUE(recorder.WaitForChunks(1));
  EXPECT_EQ(recorder.Chunks().front(), Frame(41, 2));
}

TEST_F(SerialLinkTest, AChunkEndsAt260BytesAndIsNotHandedOver) {
  OpenOn(pty);
  CountChunks();
  // 300 bytes is past the cap: the chunk is counted but nothing is handed over.
  pty.write(Pattern(300));
  ASSERT_TRUE(WaitUntil([&] { return chunks >= 1; }));
  EXPECT_EQ(link.PendingLength(), 0);
  // Sized to kBufferSize, the same size ChunkRecorder uses for a take.
  std::uint8_t destination[CSerialLink::kBufferSize] = {};
  EXPECT_EQ(link.TakeReceived(destination), -1);
  EXPECT_EQ(link.TakeReceived(destination), -1) << "an oversized chunk stays in the area";

  // The next reply replaces it and is delivered normally.
  const Bytes reply = Pattern(26);
  pty.write(reply);
  ASSERT_TRUE(WaitUntil([&] { return link.PendingLength() == 26; }));
  ASSERT_EQ(link.TakeReceived(destination), 26);
  EXPECT_EQ(Bytes(destination, destination + 26), reply);
  EXPECT_EQ(link.PendingLength(), 0);
  // After a successful take, 0 means nothing is pending, unlike the -1 of an oversized chunk.
  EXPECT_EQ(link.TakeReceived(destination), 0);
}

TEST_F(SerialLinkTest, AnUntakenChunkIsReplacedByTheNextOne) {
  OpenOn(pty);
  CountChunks();
  pty.write(Pattern(26));
  ASSERT_TRUE(WaitUntil([&] { return chunks >= 1; }));
  // The first 26-byte chunk is never taken before this one arrives.
  pty.write(Pattern(10, 0x30));
  ASSERT_TRUE(WaitUntil([&] { return chunks >= 2; }));
  std::uint8_t destination[CSerialLink::kBufferSize] = {};
  ASSERT_EQ(link.TakeReceived(destination), 10);
  EXPECT_EQ(Bytes(destination, destination + 10), Pattern(10, 0x30));
  // Zeros past byte 10 show that only the new chunk's 10 bytes were copied, with no tail of the
  // replaced one.
  EXPECT_TRUE(std::all_of(destination + 10, destination + 26, [](std::uint8_t b) { return b == 0; }));
}

// Waits until `count` bytes written on the master side sit in the device's input queue. The probe
// needs a second open of the device, which the exclusive open refuses to programs without root
// rights; they fall back to a generous pause.
void WaitUntilQueuedOnDevice(const std::string& device, int count) {
  // O_NOCTTY keeps the probe from becoming the test's controlling terminal, and O_NONBLOCK keeps
  // the open from waiting.
  const int probe = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) {
    std::this_thread::sleep_for(500ms);
    return;
  }
  EXPECT_TRUE(WaitUntil([&] {
    int queued = 0;
    // FIONREAD reports how many bytes wait unread in the input queue.
    return ::ioctl(probe, FIONREAD, &queued) == 0 && queued >= count;
  }));
  ::close(probe);
}

TEST_F(SerialLinkTest, QueueWriteDiscardsALateReplyStillWaitingInTheInput) {
  OpenOn(pty);
  // Holding the first callback stops the monitor, so the late reply cannot be read before
  // QueueWrite runs.
  ChunkRecorder recorder(link, /*holdFirst=*/true);
  const Bytes firstReply = Pattern(26);
  pty.write(firstReply);
  // The monitor is now held inside the callback of the first chunk and reads nothing.
  ASSERT_TRUE(recorder.Holding());
  pty.write(Pattern(26, 0x60));  // a late reply, left unread in the input queue
  // Without this wait, the late reply could arrive after the purge and the test would pass without
  // testing anything.
  WaitUntilQueuedOnDevice(pty.devicePath(), 26);
  const Bytes request = Pattern(26, 0x01);
  link.QueueWrite(request.data(), static_cast<int>(request.size()));
  recorder.Release();

  EXPECT_EQ(pty.read(26, 10s), request);
  const Bytes properReply = Pattern(26, 0x80);
  pty.write(properReply);
  ASSERT_TRUE(recorder.WaitForChunks(2));
  // The late 0x60 reply never shows up as a chunk.
  EXPECT_EQ(recorder.Chunks(), (std::vector<Bytes>{firstReply, properReply}));
}

TEST_F(SerialLinkTest, OpenFailsForPortsWithoutADevice) {
  // 0 and 100 are out of range, -3 is negative, and 12 is valid but has no map entry.
  for (const int port : {0, 100, -3, 12}) {
    EXPECT_FALSE(link.Open(port, 9600)) << port;
    EXPECT_FALSE(link.IsOpen());
  }
}

TEST_F(SerialLinkTest, OpenFailsForAPathThatIsNotATerminal) {
  const auto file = dataDir.path() / "plain-file";
  std::ofstream(file) << "x";
  // A regular file is refused as a device.
  EXPECT_FALSE(link.OpenDevice(file.string(), kCom, 9600));
}

TEST_F(SerialLinkTest, ADeviceHeldByAnotherOpenCannotBeOpened) {
  OpenOn(pty);
  CSerialLink second;
  // Refused both by COM number and by direct path while the first link holds the device.
  EXPECT_FALSE(second.Open(kCom, 9600));
  EXPECT_FALSE(second.OpenDevice(pty.devicePath(), kCom, 9600));
  link.Close();
  EXPECT_TRUE(second.Open(kCom, 9600)) << "closing releases the device";
}

TEST_F(SerialLinkTest, ADeviceLockedByAnotherProgramCannotBeOpened) {
  Publish(pty);
  const int foreign = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(foreign, 0);
  // A foreign exclusive flock on the same device blocks Open until that descriptor is closed.
  ASSERT_EQ(::flock(foreign, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(link.Open(kCom, 9600));
  ::close(foreign);
  EXPECT_TRUE(link.Open(kCom, 9600));
}

TEST_F(SerialLinkTest, AnUnsupportedBaudRateStillOpensThePort) {
  Publish(pty);
  // 12345 is not a standard line speed, yet the port opens and transmits.
  ASSERT_TRUE(link.Open(kCom, 12345));
  const Bytes frame = Pattern(26);
  link.QueueWrite(frame.data(), static_cast<int>(frame.size()));
  EXPECT_EQ(pty.read(26, 10s), frame);
}

TEST_F(SerialLinkTest, OversizedOrInvalidWritesAreIgnored) {
  OpenOn(pty);
  const Bytes tooLong = Pattern(CSerialLink::kBufferSize + 1);
  link.QueueWrite(tooLong.data(), static_cast<int>(tooLong.size()));
  link.QueueWrite(nullptr, 26);
  link.QueueWrite(tooLong.data(), -1);
  const Bytes frame = Pattern(26, 0x20);
  link.QueueWrite(frame.data(), static_cast<int>(frame.size()));
  // Asking for 27 bytes with a 2 s limit returns only the 26 valid ones. So the oversized, null
  // and negative-length writes put nothing on the line.
  EXPECT_EQ(pty.read(27, 2s), frame) << "only the valid frame went out";
}

TEST_F(SerialLinkTest, CloseEndsAMonitorThatIsWaitingOrReading) {
  OpenOn(pty);
  link.Close();
  EXPECT_FALSE(link.IsOpen());

  ASSERT_TRUE(link.Open(kCom, 9600));
  // Close arrives while data is arriving, not just while the monitor is idle.
  pty.write(Pattern(20));  // the monitor is settling or reading when Close arrives
  link.Close();
  EXPECT_FALSE(link.IsOpen());
  CSerialLink other;
  // A second link can open the device, which shows Close released it.
  EXPECT_TRUE(other.Open(kCom, 9600));
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User plus system CPU time of the whole process, in seconds, with seconds and microseconds
  // summed separately.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(SerialLinkTest, AVanishedDeviceCostsNoCpuAndTheLinkRecoversWhenItReturns) {
  OpenOn(pty);
  // Closing the master hangs up the slave, much as an unplugged adapter does.
  pty.closeMaster();  // the adapter is pulled
  const Bytes droppedFrame = Pattern(26, 0x50);
  link.QueueWrite(droppedFrame.data(), static_cast<int>(droppedFrame.size()));

  const double cpuBefore = ProcessCpuSeconds();
  std::this_thread::sleep_for(1s);
  // Less than 0.3 s of CPU over 1 s of waiting rules out a busy loop.
  EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.3) << "the monitor must not spin on a hung-up device";
  EXPECT_TRUE(link.IsOpen());

  PtyPair returned;
  // A new pty is published under the same COM number.
  Publish(returned);
  const Bytes frame = Pattern(26, 0x01);
  Bytes firstSeen;
  // The frame is queued again on each try until the reopened device receives one, reading with 300
  // ms per attempt.
  ASSERT_TRUE(WaitUntil([&] {
    link.QueueWrite(frame.data(), static_cast<int>(frame.size()));
    firstSeen = returned.read(26, 300ms);
    return !firstSeen.empty();
  }, 20s));
  EXPECT_EQ(firstSeen, frame) << "a frame queued while the device was gone is dropped";

  const Bytes reply = Pattern(26, 0x90);
  returned.write(reply);
  // Receiving works again after the reopen.
  ASSERT_TRUE(WaitUntil([&] { return link.PendingLength() == 26; }));
  std::uint8_t destination[CSerialLink::kBufferSize] = {};
  ASSERT_EQ(link.TakeReceived(destination), 26);
  EXPECT_EQ(Bytes(destination, destination + 26), reply);
}

TEST_F(SerialLinkTest, CloseWorksWhileTheDeviceIsGone) {
  OpenOn(pty);
  pty.closeMaster();
  std::this_thread::sleep_for(50ms);
  // Close must return even though the device is gone.
  link.Close();
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(SerialLinkTest, ADeviceOpenedByPathIsReopenedWhenANewDeviceAppearsBehindIt) {
  // A stable symlink, as a simulator keeps one while it replaces the pty behind it.
  const auto stablePath = dataDir.path() / "load-port";
  std::filesystem::create_symlink(pty.devicePath(), stablePath);
  ASSERT_TRUE(link.OpenDevice(stablePath.string(), kCom, 9600));
  // A device opened by path still reports the COM number it was given.
  EXPECT_EQ(link.Port(), kCom);
  pty.closeMaster();

  PtyPair returned;
  const auto nextLink = dataDir.path() / "load-port.next";
  std::filesystem::create_symlink(returned.devicePath(), nextLink);
  // rename replaces the link in one step, so the stable path never points nowhere. The link must
  // then reopen the new pty behind it.
  std::filesystem::rename(nextLink, stablePath);
  const Bytes frame = Pattern(26, 0x01);
  EXPECT_TRUE(WaitUntil([&] {
    link.QueueWrite(frame.data(), static_cast<int>(frame.size()));
    return returned.read(26, 300ms) == frame;
  }, 20s));
}

}  // namespace
