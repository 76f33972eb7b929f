// The front panel's rules: model codes resolved for the model table, mode ranges and decimals, the
// resistance and present-value rules and the lamps lit from the load's state bits.
#include "app/core/load_lamps.h"
#include "app/core/load_types.h"
#include "app/core/mode_rules.h"
#include "app/core/model_alias.h"
#include "sim/model_catalog.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>

namespace veldar {
namespace {

TEST(ModelAlias, EverySimulatedModelFindsItsOwnRecordInTheShippedTable) {
  TLoadTypeInfo table;
  QString error;
  ASSERT_TRUE(ReadLoadTypeFile(QDir(QStringLiteral(VELDAR_BUILT_DATA_DIR)).filePath("LoadType.dat"), table, error))
      << error.toStdString();
  for (const loadsim::LoadModel& model : loadsim::BuiltInModels()) {
    const std::string barCode = loadsim::BarCodeFor(loadsim::DefaultSerial(model, 7));
    const QString code =
        ResolveModelCode(QString::fromStdString(model.reportedCode), QString::fromStdString(barCode));
    const std::optional<TLoadType> record = FindModel(table, code);
    ASSERT_TRUE(record) << model.code;
    EXPECT_EQ(record->name.trimmed().toStdString(), model.code);
    EXPECT_EQ(record->maxPower, model.maxPower) << model.code;
  }
}

TEST(ModelAlias, ResolvesVariantsTheBarCodeRuleAndUnknownCodes) {
  struct Case {
    const char* reported;
    const char* barCode;
    const char* expected;
  } cases[] = {
      {"vm30x", "VMA0010001", "VM300"},  // variant code, any case
      {"VM300", "VMB0020001", "VM30B"},  // "002" in characters 4 to 6
      {"VM300", "VMA0010001", "VM300"},
      {"VM300", "00", "VM300"},          // a short bar code is no match
      {"VL150", "VLB0020001", "VL150"},  // the rule concerns one code only
      {"QQ999", "", "QQ999"},            // unknown codes are used unchanged
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveModelCode(QString::fromLatin1(c.reported), QString::fromLatin1(c.barCode)).toStdString(), c.expected)
        << c.reported << " " << c.barCode;
}

TEST(ModeRules, UnitsAndDecimalsByMode) {
  const char* units[] = {"A", "V", "W", "Oh"};
  const int decimals[] = {4, 2, 2, 2};  // CV and CW take the model's precision, here 2
  for (int mode = 0; mode < kModeCount; ++mode) {
    EXPECT_EQ(ModeUnit(mode).toStdString(), units[mode]);
    EXPECT_EQ(ModeDecimals(mode, 2), decimals[mode]);
  }
  EXPECT_TRUE(ModeUnit(4).isEmpty());
}

TEST(ModeRules, ResistanceAndPresentValue) {
  struct Case {
    Reading reading;
    double ohms;
  } cases[] = {{{12, 2, 24}, 6}, {{12, 0, 0}, 0}, {{12, -0.5, 0}, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ResistanceOf(c.reading), c.ohms);
    EXPECT_EQ(PresentValue(kModeCr, c.reading), c.ohms);
    EXPECT_EQ(PresentValue(kModeCc, c.reading), c.reading.amps);
    EXPECT_EQ(PresentValue(kModeCv, c.reading), c.reading.volts);
    EXPECT_EQ(PresentValue(kModeCw, c.reading), c.reading.watts);
  }
}

// 150 V, 30 A, 300 W; at least 0.5 V, 0.01 A, 1 W and 0.05 ohm; two decimals.
TLoadType RatedModel() {
  TLoadType model;
  model.maxVoltage = 150;
  model.maxCurrent = 30;
  model.maxPower = 300;
  model.minVoltage = 0.5;
  model.minCurrent = 0.01;
  model.minPower = 1;
  model.minResistance = 0.05;
  model.precision = 2;
  return model;
}

TEST(ModeRules, RangesReplaceUnsetMaximaInTheConfiguration) {
  const TLoadType model = RatedModel();
  struct Case {
    int mode;
    double configured;
    std::optional<double> minimum;
    double maximum;
    double stored;  // the configured maximum afterwards
  } cases[] = {
      {kModeCc, 0, 0.01, 30, 30},      {kModeCv, 0, 0.5, 150, 150},   {kModeCw, 0, std::nullopt, 300, 0},
      {kModeCr, 0, 0.05, 0.1, 0.1},    {kModeCc, 12, 0.01, 12, 12},   {kModeCr, 500, 0.05, 500, 500},
      {kModeCw, 120, std::nullopt, 120, 120},
  };
  for (const Case& c : cases) {
    TConfigRecord record;
    record.setStep(c.mode, StepKind::Maximum, c.configured);
    const ModeRange range = ModeRangeFor(c.mode, model, record);
    EXPECT_EQ(range.minimum, c.minimum) << c.mode;
    EXPECT_EQ(range.maximum, c.maximum) << c.mode;
    EXPECT_EQ(record.step(c.mode, StepKind::Maximum), c.stored) << c.mode;  // kept for the next "Ok"
  }
}

// The knob after a mode change: the mode's unit, decimals, range and steps, and the load's own
// setpoint of the mode, or where the load draws least until that setpoint has been read.
TEST(ModeRules, KnobRangeStepsAndPositionByMode) {
  const TLoadType model = RatedModel();
  TConfigRecord record;
  const double maxima[kModeCount] = {0, 100, 0, 500};  // CC and CW not configured
  for (int mode = 0; mode < kModeCount; ++mode) {
    record.setStep(mode, StepKind::KeyArrow, 0.1 * (mode + 1));
    record.setStep(mode, StepKind::KeyPage, 1.0 * (mode + 1));
    record.setStep(mode, StepKind::MouseWheel, 0.5 * (mode + 1));
    record.setStep(mode, StepKind::Maximum, maxima[mode]);
  }
  struct Case {
    int mode;
    double previousMinimum;
    std::optional<double> loadSetpoint;
    const char* unit;
    int decimals;
    double minimum, maximum, position;
  } cases[] = {
      {kModeCc, 7, std::nullopt, "A", 4, 0.01, 30, 0.01},  // unread: the lowest current
      {kModeCv, 7, std::nullopt, "V", 2, 0.5, 100, 100},   // the highest voltage
      {kModeCw, 7, std::nullopt, "W", 2, 7, 300, 7},       // CW keeps the lower limit it had
      {kModeCr, 7, std::nullopt, "Oh", 2, 0.05, 500, 500}, // the highest resistance
      {kModeCc, 7, 5.0, "A", 4, 0.01, 30, 5},              // the load's setpoint
      {kModeCv, 7, 5.0, "V", 2, 0.5, 100, 5},
      {kModeCw, 0.5, 120.0, "W", 2, 0.5, 300, 120},
      {kModeCc, 7, 45.0, "A", 4, 0.01, 30, 30},            // beyond the range: clamped
      {kModeCr, 7, 0.01, "Oh", 2, 0.05, 500, 0.05},
  };
  for (const Case& c : cases) {
    const KnobSettings knob = KnobFor(c.mode, model, model.precision, record, c.previousMinimum, c.loadSetpoint);
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " setpoint " << c.loadSetpoint.value_or(-1));
    EXPECT_EQ(knob.unit.toStdString(), c.unit);
    EXPECT_EQ(knob.decimals, c.decimals);
    EXPECT_EQ(knob.minimum, c.minimum);
    EXPECT_EQ(knob.maximum, c.maximum);
    EXPECT_EQ(knob.position, c.position);
    EXPECT_DOUBLE_EQ(knob.arrowStep, 0.1 * (c.mode + 1));
    EXPECT_EQ(knob.pageStep, 1.0 * (c.mode + 1));
    EXPECT_EQ(knob.wheelStep, 0.5 * (c.mode + 1));
  }
}

TEST(ModeRules, LimitsSentAreTheConfiguredOnesWithinTheModelRating) {
  struct Case {
    double configured, rating, sent;
  } cases[] = {
      {100, 150, 100},  // configured and within the rating
      {0, 150, 150},    // none configured
      {200, 150, 150},  // above the rating: the load would refuse it
      {100, 0, 100},    // no model identified
      {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MaximumToSend(c.configured, c.rating), c.sent) << c.configured << " " << c.rating;
}

TEST(LoadLamps, QueryBitsLightTheirLampsAndUnregFollowsTheInput) {
  constexpr std::uint8_t kInputOn = 1u << 3;
  struct Case {
    std::uint8_t operation;
    std::uint16_t query;
    std::vector<Lamp> lit;
  } cases[] = {
      {kInputOn, 0x0140, {Lamp::CC, Lamp::CW}},
      {kInputOn, 0x0000, {Lamp::Unreg}},
      {0, 0x0000, {}},
      {0, 0x0140, {Lamp::CC, Lamp::CW}},
      {kInputOn, 0x003F, {Lamp::RV, Lamp::OV, Lamp::OC, Lamp::OP, Lamp::OT, Lamp::SV, Lamp::Unreg}},
      {kInputOn, 0x0200, {Lamp::CR}},
      {0x22, 0, {Lamp::Trigger, Lamp::Sense}},
  };
  for (const Case& c : cases) {
    const LoadLamps lamps = DecodeLoadLamps(c.operation, c.query);
    for (int lamp = 0; lamp < kLampCount; ++lamp) {
      const bool expected = std::find(c.lit.begin(), c.lit.end(), static_cast<Lamp>(lamp)) != c.lit.end();
      EXPECT_EQ(lamps.lit[lamp], expected) << LampCaption(static_cast<Lamp>(lamp)) << " op " << int(c.operation)
                                           << " query " << c.query;
    }
  }
}

TEST(LoadLamps, SwitchPositionsFollowTheOperationByte) {
  const LoadLamps all = DecodeLoadLamps(0x3C, 0);
  EXPECT_TRUE(all.pcControl && all.inputOn && all.localKeys && all.remoteSense);
  const LoadLamps none = DecodeLoadLamps(0x00, 0xFFFF);
  EXPECT_FALSE(none.pcControl || none.inputOn || none.localKeys || none.remoteSense);
  EXPECT_TRUE(DecodeLoadLamps(0x20, 0).remoteSense);
}

}  // namespace
}  // namespace veldar
