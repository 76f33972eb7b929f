// The link engine's port slots over real pseudo-terminals.
#include "link/serial/comm_port_process.h"

#include <gtest/gtest.h>

#include "link/serial/port_map.h"
#include "tests/link/serial/serial_test_support.h"
#include "tests/support/pty_pair.h"

namespace {

using namespace std::chrono_literals;
using loadlink::CCommPortProcess;
using loadlink::PortMap;
using serialtest::Bytes;
using serialtest::Pattern;
using testsupport::PtyPair;

// The engine is declared last, so it is destroyed first, while the terminal is still open.
class CommPortProcessTest : public ::testing::Test {
 protected:
  // Slot 0 is left out; any slot with a port number or a link counts as used.
  bool NoSlotUsed() const {
    for (int port = 1; port < CCommPortProcess::kSlotCount; ++port) {
      if (engine.Slot(port)->port != 0 || engine.Slot(port)->link) return false;
    }
    return true;
  }

  serialtest::TempDataDir dataDir;
  PtyPair pty;
  CCommPortProcess engine;
};

TEST_F(CommPortProcessTest, PortsOutsideTheSlotRangeAreRefusedWithoutTouchingAnything) {
  // Out-of-range ports fail every call and leave all slots untouched, as checked after the loop.
  for (const int port : {0, 100, 250, -1}) {
    EXPECT_FALSE(engine.OpenSlot(port, 9600)) << port;
    EXPECT_FALSE(engine.HasSlot(port)) << port;
    EXPECT_EQ(engine.Slot(port), nullptr) << port;
    EXPECT_FALSE(engine.WriteFrame(port, Pattern(26))) << port;
  }
  EXPECT_TRUE(NoSlotUsed());
}

TEST_F(CommPortProcessTest, AFailedOpenStillRecordsThePort) {
  // COM12 has no device: the open fails, but the slot keeps the port, the baud rate and a link
  // that is closed.
  EXPECT_FALSE(engine.OpenSlot(12, 19200));
  EXPECT_TRUE(engine.HasSlot(12));
  const auto* slot = engine.Slot(12);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->port, 12);
  EXPECT_EQ(slot->baud, 19200);
  ASSERT_TRUE(slot->link);
  EXPECT_FALSE(slot->link->IsOpen());
  EXPECT_FALSE(engine.WriteFrame(12, Pattern(26))) << "frames for a port that failed to open go nowhere";
}

TEST_F(CommPortProcessTest, AnOpenedSlotWritesFramesAndReopeningResetsIt) {
  ASSERT_TRUE(PortMap().Assign(3, pty.devicePath()));
  ASSERT_TRUE(engine.OpenSlot(3, 9600));
  auto* slot = engine.Slot(3);
  EXPECT_EQ(slot->port, 3);
  EXPECT_EQ(slot->parity, 'N');
  EXPECT_EQ(slot->dataBits, 8);
  EXPECT_EQ(slot->stopBits, 1);
  ASSERT_TRUE(engine.WriteFrame(3, Pattern(26)));
  EXPECT_EQ(pty.read(26, 10s), Pattern(26));

  // The same slot pointer is used after reopening; address and frame length go back to 0.
  slot->address = 5;
  slot->frameLength = 26;
  ASSERT_TRUE(engine.OpenSlot(3, 115200)) << "reopening closes the old port first";
  EXPECT_EQ(slot->address, 0);
  EXPECT_EQ(slot->frameLength, 0);
  EXPECT_EQ(slot->baud, 115200);
  // A 261-byte frame is refused; a 26-byte one still goes through.
  EXPECT_FALSE(engine.WriteFrame(3, Pattern(261))) << "longer than the send buffer";
  ASSERT_TRUE(engine.WriteFrame(3, Pattern(26, 0x11)));
  EXPECT_EQ(pty.read(26, 10s), Pattern(26, 0x11));
}

TEST_F(CommPortProcessTest, CloseAllSlotsFreesEverySlotAndDevice) {
  ASSERT_TRUE(PortMap().Assign(3, pty.devicePath()));
  ASSERT_TRUE(engine.OpenSlot(3, 9600));
  // COM4 is unmapped, so its open fails but still takes a slot, which the close must free too.
  EXPECT_FALSE(engine.OpenSlot(4, 9600));
  engine.CloseAllSlots();
  EXPECT_FALSE(engine.HasSlot(3));
  EXPECT_FALSE(engine.HasSlot(4));
  EXPECT_TRUE(NoSlotUsed());
  CCommPortProcess other;
  // A second engine can open COM3 only because the first one released the device.
  EXPECT_TRUE(other.OpenSlot(3, 9600)) << "the device was released";
}

}  // namespace
