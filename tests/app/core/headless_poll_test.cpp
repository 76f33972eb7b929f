// The poll engine without a window, against a simulated load with the engine's real timers: it
// identifies the load, keeps the readings coming (ending a cycle only while the GO/NG panel would
// show), counts refusals and notices a silent link.
#include "app/core/load_batches.h"
#include "link/protocol/frame_codec.h"
#include "tests/app/core/headless_rig.h"

#include <gtest/gtest.h>

namespace veldar {
namespace {

namespace code = loadlink::code;
using testing::HeadlessRig;

TEST(HeadlessPoll, IdentifiesTheLoadAndKeepsReading) {
  HeadlessRig rig;
  ASSERT_TRUE(rig.Start());
  EXPECT_TRUE(rig.poll().linkUp());
  EXPECT_EQ(rig.poll().modelCode(), QStringLiteral("VL150"));
  int cycles = 0;
  rig.poll().cycleEnded = [&] { ++cycles; };
  // The readings step repeats: no cycle ends until the GO/NG panel would show.
  int seen = rig.poll().readingsCount();
  EXPECT_TRUE(rig.WaitFor([&] { return rig.poll().readingsCount() >= seen + 3; }));
  EXPECT_EQ(cycles, 0);
  rig.poll().setGoNgPanelShowing(true);
  seen = rig.poll().readingsCount();
  EXPECT_TRUE(rig.WaitFor([&] { return rig.poll().readingsCount() >= seen + 3 && cycles >= 2; }));
}

TEST(HeadlessPoll, CountsARefusedRequest) {
  HeadlessRig rig;
  ASSERT_TRUE(rig.Start());
  rig.loads().answerWithStatus(1, code::SetCvVoltage, loadlink::status::BadParameter);
  rig.engine().Install(SetpointBatch(1, 12.5));
  EXPECT_TRUE(rig.WaitFor([&] { return rig.poll().refusals() == 1; }));
  EXPECT_EQ(rig.poll().lastRefusalText(), 42);
}

TEST(HeadlessPoll, ReportsTheLinkLostWhenTheLoadFallsSilent) {
  HeadlessRig rig;
  ASSERT_TRUE(rig.Start());
  bool lost = false;
  rig.poll().linkChanged = [&](bool up) { lost = lost || !up; };
  rig.loads().setAnswering(1, false);
  EXPECT_TRUE(rig.WaitFor([&] { return lost; }));
  EXPECT_FALSE(rig.poll().linkUp());
}

}  // namespace
}  // namespace veldar
