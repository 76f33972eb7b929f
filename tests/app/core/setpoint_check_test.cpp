// The setpoint check every procedure makes before it installs a value: finite, not negative,
// within the mode's range from the model and the configured maxima, within the wire's field.
#include "app/core/setpoint_check.h"

#include "app/core/mode_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veldar {
namespace {

// These limits give the expected ranges: CC 0 to 30 A, CV 0 to 150 V, CW 0 to 300 W and CR from
// 0.05 Oh upward.
TLoadType Vl150() {
  TLoadType model;
  model.name = QStringLiteral("VL150");
  model.maxVoltage = 150;
  model.maxCurrent = 30;
  model.maxPower = 300;
  model.minResistance = 0.05;
  model.precision = 3;
  return model;
}

struct SetpointCase {
  const char* name;
  int mode;
  double value;
  bool identified;          // the model is known
  double configuredMaximum;  // the mode's maximum in the configuration, 0 for none
  const char* message;       // empty when the value is taken
};

// Lets gtest name a failing case by its `name` instead of dumping the struct's bytes.
void PrintTo(const SetpointCase& c, std::ostream* os) { *os << c.name; }

class SetpointCheck : public ::testing::TestWithParam<SetpointCase> {};

TEST_P(SetpointCheck, NamesTheValueAndTheRange) {
  const SetpointCase& c = GetParam();
  TConfigRecord record;
  // A configured maximum of 0 stands for none; a non-zero one narrows the range, for example CV 60
  // against the model's 150 gives 0 to 60 V.
  record.setStep(c.mode, StepKind::Maximum, c.configuredMaximum);
  // An unidentified model is passed as a default TLoadType; then only the wire field limits the
  // value, so 400000 A is taken and 1e6 A is refused against 429496.7295 A.
  const QString problem = CheckSetpoint(c.mode, c.value, c.identified ? Vl150() : TLoadType{}, record);
  EXPECT_EQ(problem.toStdString(), c.message);
  // CheckSetpoint must leave the caller's configured maximum as it found it.
  EXPECT_EQ(record.step(c.mode, StepKind::Maximum), c.configuredMaximum) << "the caller's record is left as it was";
}

// NaN and infinity are named "NaN" and "infinity" in the message; for CR with 500 configured the
// range joins the model's 0.05 minimum and the configured 500.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, SetpointCheck,
    ::testing::Values(
        SetpointCase{"InRange", kModeCc, 1.5, true, 0, ""},
        SetpointCase{"AtTheModelMaximum", kModeCc, 30, true, 0, ""},
        SetpointCase{"BeyondTheModel", kModeCc, 1e6, true, 0, "1000000 A is outside the CC range 0 to 30 A"},
        SetpointCase{"BeyondTheConfiguredMaximum", kModeCv, 80, true, 60, "80 V is outside the CV range 0 to 60 V"},
        SetpointCase{"Negative", kModeCv, -0.4, true, 0, "-0.4 V is outside the CV range 0 to 150 V"},
        SetpointCase{"SmallStaysExact", kModeCc, 0.00005, true, 0, ""},
        SetpointCase{"NaN", kModeCw, kNaN, true, 0, "NaN W is outside the CW range 0 to 300 W"},
        SetpointCase{"Infinite", kModeCr, kInf, true, 500, "infinity Oh is outside the CR range 0.05 to 500 Oh"},
        SetpointCase{"BelowTheModelMinimum", kModeCr, 0.01, true, 500, "0.01 Oh is outside the CR range 0.05 to 500 Oh"},
        SetpointCase{"UnidentifiedTakesWhatTheFieldHolds", kModeCc, 400000, false, 0, ""},
        SetpointCase{"UnidentifiedBeyondTheField", kModeCc, 1e6, false, 0,
                     "1000000 A is outside the CC range 0 to 429496.7295 A"},
        SetpointCase{"UnknownMode", 4, 1, true, 0, "mode 4 is not one of CC, CV, CW, CR"}),
    [](const auto& info) { return std::string(info.param.name); });

// The maximum itself is taken (6.5 of 6.5); anything above it, NaN or negative is refused, and the
// message names the label, the value and the range 0 to the maximum.
TEST(DurationCheck, TakesTimesWithinTheirField) {
  EXPECT_TRUE(DurationProblem(6.5, 6.5, QStringLiteral("the width A")).isEmpty());
  EXPECT_EQ(DurationProblem(7, 6.5, QStringLiteral("the width A")).toStdString(),
            "the width A of 7 s is outside the range 0 to 6.5 s");
  EXPECT_FALSE(DurationProblem(kNaN, 6.5, QStringLiteral("the width B")).isEmpty());
  EXPECT_FALSE(DurationProblem(-0.001, 6.5, QStringLiteral("the width B")).isEmpty());
}

}  // namespace
}  // namespace veldar
