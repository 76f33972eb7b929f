// The sequencers' pure rules: the sweep's point list, a list step's milliseconds, the key captions,
// the fitting of a mode's sweep settings and the clamping of transient presets.
#include "app/core/mode_rules.h"
#include "app/sequencers/mode_view.h"
#include "app/sequencers/scan_points.h"
#include "app/sequencers/step_time.h"
#include "app/sequencers/transient_limits.h"
#include "link/protocol/frame_codec.h"
#include "link/protocol/step_requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace veldar {
namespace {

TEST(ScanPoints, FollowTheStepCountRuleAndEndExactlyAtStop) {
  const struct Case {
    double start, stop, step;
    std::vector<double> points;
  } cases[] = {
      {0, 1, 0.3, {0, 0.3, 0.6, 1}},        // 3.33 steps: 3
      {0, 1, 0.4, {0, 0.4, 1}},             // 2.5 steps: half to even, 2
      {5, 1, 1, {5, 4, 3, 2, 1}},           // a positive step sweeps downward
      {5, 1, -1, {5, 4, 3, 2, 1}},          // so does a negative one
      {2, 2, 0.5, {2}},                     // one point
      {0, 1, 0, {}},                        // step 0: nothing
      {0, std::nan(""), 1, {}},             // not a number: nothing
      {0, 1e9, 1e-6, {}},                   // too many points: refused
  };
  for (const Case& c : cases) {
    const TScanVoltage scan = BuildScanPoints(c.start, c.stop, c.step);
    ASSERT_EQ(scan.Count, static_cast<int>(c.points.size())) << c.start << " " << c.stop << " " << c.step;
    for (int i = 0; i < scan.Count; ++i) EXPECT_NEAR(scan.Points[i], c.points[static_cast<std::size_t>(i)], 1e-12) << i;
    if (scan.Count > 0) {
      EXPECT_EQ(scan.Points.back(), c.stop);
    }
  }
  // 1.67 rounds to 2 steps: 0, 0.6 and then exactly Stop, not 1.2.
  const TScanVoltage rounded = BuildScanPoints(0, 1, 0.6);
  EXPECT_EQ(rounded.Points, (QVector<double>{0, 0.6, 1}));
}

TEST(StepMilliseconds, AreComputedAfterTheUnitIsApplied) {
  const struct Case {
    double time;
    TimeUnit unit;
    std::optional<int> ms;
  } cases[] = {
      {2, TimeUnit::Second, 2000},
      {2, TimeUnit::Minute, 120000},
      {3, TimeUnit::Minute, 180000},
      {0.0004, TimeUnit::Hour, 1440},      // rounding 0.4 ms first would give 0
      {1.0000004, TimeUnit::Hour, 3600001},  // and here 3600000, 1.44 ms off
      {0.5, TimeUnit::Second, 500},
      {0.0004, TimeUnit::Second, std::nullopt},  // under 1 ms: never a 0 ms timer
      {0, TimeUnit::Second, std::nullopt},
      {-1, TimeUnit::Second, std::nullopt},
      {1e6, TimeUnit::Hour, std::nullopt},  // beyond what a timer interval holds
      {std::nan(""), TimeUnit::Second, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(StepMilliseconds(c.time, c.unit), c.ms) << c.time << " " << int(c.unit);
}

TEST(KeyCaptions, ShowShortestValuesOrFixedColumns) {
  EXPECT_EQ(HotKeyCaption(2.5, kModeCv), QStringLiteral("2.5V"));
  EXPECT_EQ(HotKeyCaption(0.001, kModeCc), QStringLiteral("0.001A"));
  EXPECT_EQ(HotKeyDialogCaption(2.5, 3, kModeCv), QStringLiteral("2.500V"));
  EXPECT_EQ(TransientCaption({2, 5, 0.5, 1}, 3, kModeCv),
            QStringLiteral("    2.000V   0.5000S     5.000V   1.0000S"));
}

TEST(FitSweepSettings, AFreshModeTakesTheFieldMinimaAndAWideStopIsKeptInItsOwnMode) {
  TModeParams fresh;
  EXPECT_TRUE(FitSweepSettings(fresh, {0.5, 30, 150}));
  EXPECT_EQ(fresh.field(ModeField::SweepStart), 0.5);
  EXPECT_EQ(fresh.field(ModeField::SweepStop), 0.5);
  EXPECT_EQ(fresh.field(ModeField::SweepStep), 0.001);
  EXPECT_EQ(fresh.field(ModeField::SweepDelay), 1);
  EXPECT_FALSE(FitSweepSettings(fresh, {0.5, 30, 150}));  // fitted values stay as they are

  TModeParams wide;
  wide.setField(ModeField::SweepStop, 100);
  wide.setField(ModeField::SweepStep, 0.0015);  // full precision, whatever the decimals shown
  FitSweepSettings(wide, {0, 30, 150});
  EXPECT_EQ(wide.field(ModeField::SweepStop), 30);
  EXPECT_EQ(wide.field(ModeField::SweepStep), 0.0015);
  TModeParams unbounded;
  unbounded.setField(ModeField::SweepStop, 100);
  FitSweepSettings(unbounded, {0, 0, 1000});
  EXPECT_EQ(unbounded.field(ModeField::SweepStop), 100);
}

// A clamped preset goes on the wire as it is: its transient frame carries the clamped width and the
// largest level the field holds, and nothing wraps.
TEST(TransientLimits, PresetsAreClampedToTheWireFields) {
  // 7 s would wrap the 16-bit width field to 0.446 s; it is sent as 6.5 s.
  const TransientPreset fitted = ClampToWire(kModeCv, {2, 5e9, 7, 3});
  const loadlink::request::MaybeStep step =
      loadlink::request::TranValue(kModeCv, fitted.LevelA, fitted.WidthA, fitted.LevelB, fitted.WidthB, 0);
  ASSERT_TRUE(step && step->command != 0) << "the clamped preset does not fit its frame";
  const auto frame = loadlink::Encode(step->command, 0xFF, loadlink::StepValues(*step), false, 0);
  ASSERT_TRUE(frame);
  const std::vector<std::uint8_t> data(frame->begin() + 3, frame->begin() + 16);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0xD0, 0x07, 0x00, 0x00,   // level A 2 V: 2000
                                             0xE8, 0xFD,                // width A 6.5 s: 65000
                                             0xFF, 0xFF, 0xFF, 0xFF,    // level B: the field's largest
                                             0x30, 0x75,                // width B 3 s: 30000
                                             0x00}));
  // In CC the level field counts 0.1 mA: 1e9 A fills it; what is not a number becomes 0.
  const TransientPreset cc = ClampToWire(kModeCc, {std::nan(""), 1e9, 1, 1});
  const auto ccFrame = loadlink::Encode(loadlink::code::TransientCc, 0xFF,
                                        loadlink::StepValues(*loadlink::request::TranValue(kModeCc, cc.LevelA, cc.WidthA,
                                                                                           cc.LevelB, cc.WidthB, 0)),
                                        false, 0);
  ASSERT_TRUE(ccFrame);
  EXPECT_EQ(std::vector<std::uint8_t>(ccFrame->begin() + 3, ccFrame->begin() + 7), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(ccFrame->begin() + 9, ccFrame->begin() + 13),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(TransientWidthMinimum(kModeCc), 0.002);
  EXPECT_EQ(TransientWidthMinimum(kModeCr), 0.0005);
}

// What a transient key sends: widths from the mode's least width, levels within the mode range;
// an unbounded range (before identification) still ends at the wire's field.
TEST(TransientLimits, ASentPresetKeepsToTheModeRangeAndTheLeastWidth) {
  const TransientPreset sent = FitTransientPreset(kModeCv, {std::nan(""), 200, 0, 9}, 1, 150);
  EXPECT_EQ(sent.LevelA, 1);
  EXPECT_EQ(sent.LevelB, 150);
  EXPECT_EQ(sent.WidthA, 0.0005);
  EXPECT_EQ(sent.WidthB, 6.5);
  const TransientPreset unbounded = FitTransientPreset(kModeCc, {0.25, 1e9, 0.001, 0.5}, 0, 0);
  EXPECT_EQ(unbounded.LevelA, 0.25);
  EXPECT_EQ(unbounded.LevelB, 429496.7295);
  EXPECT_EQ(unbounded.WidthA, 0.002);
  EXPECT_EQ(unbounded.WidthB, 0.5);
}

}  // namespace
}  // namespace veldar
