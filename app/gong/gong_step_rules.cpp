/*
 * Maps GO/NG step codes to names and load modes, picks the reading a step compares, and builds the
 * poll batches that run a step on a load. A first step switches the input on before the four
 * commands every step sends. Stopping switches the input off and then sets run mode 0.
 */
#include "app/gong/gong_step_rules.h"

#include <QStringList>

namespace veldar {

namespace {

const QStringList& ModeNames() {
  static const QStringList names{QStringLiteral("CV"), QStringLiteral("CC"), QStringLiteral("CR"), QStringLiteral("CW")};
  return names;
}

const QStringList& ReadChoiceNames() {
  static const QStringList names{QStringLiteral("V"), QStringLiteral("I"), QStringLiteral("R"), QStringLiteral("W")};
  return names;
}

QString NameOf(const QStringList& names, std::uint8_t code) {
  // Codes are 1-based, so code 1 gives the list's first name. Code 0, or a code past the list,
  // gives an empty text.
  return code >= 1 && code <= names.size() ? names[code - 1] : QString();
}

std::optional<std::uint8_t> CodeOf(const QStringList& names, const QString& text) {
  // The index is 0-based, so a found name gives index + 1. Matching is exact after trimming, so
  // "cc" is not found.
  const qsizetype index = names.indexOf(text.trimmed());
  if (index < 0) return std::nullopt;
  return static_cast<std::uint8_t>(index + 1);
}

// The setting and the readings request that end both kinds of step batch.
PollBatch WithSetting(PollBatch steps, const GoNgStep& step, std::function<void()> settingAccepted) {
  // The values are copied into the lambdas, so the built batch no longer depends on `step`.
  const auto mode = static_cast<std::int16_t>(GoNgLoadMode(step));
  const std::int16_t shorted = step.Short ? 1 : 0;
  const double setting = step.Setting;
  steps.push_back({[mode](LoadLink& link, std::int16_t i) { link.SetLoadOperationMode(i, mode); }});
  steps.push_back({[shorted](LoadLink& link, std::int16_t i) { link.SetLoadRunMode(i, shorted); }});
  // Only the setting command carries `settingAccepted`, so the callback follows the setting and
  // not the mode or short commands.
  steps.push_back({[mode, setting](LoadLink& link, std::int16_t i) { link.SetLoadOperationModeValue(i, mode, setting); },
                   std::move(settingAccepted)});
  steps.push_back({[](LoadLink& link, std::int16_t i) { link.SetLoadReadGoNgData(i); }});
  return steps;
}

PollStep InputStep(bool on) {
  return {[on](LoadLink& link, std::int16_t i) { link.SetLoadInputState(i, on ? 1 : 0); }};
}

}  // namespace

QString GoNgModeName(std::uint8_t code) { return NameOf(ModeNames(), code); }
QString GoNgReadChoiceName(std::uint8_t code) { return NameOf(ReadChoiceNames(), code); }
std::optional<std::uint8_t> GoNgModeCode(const QString& name) { return CodeOf(ModeNames(), name); }
std::optional<std::uint8_t> GoNgReadChoiceCode(const QString& name) { return CodeOf(ReadChoiceNames(), name); }

int GoNgLoadMode(const GoNgStep& step) {
  switch (step.Mode) {
    case 1: return kModeCv;
    case 3: return kModeCr;
    case 4: return kModeCw;
    // Code 2 and any code outside 1..4 both give CC.
    default: return kModeCc;
  }
}

double GoNgReadValue(const GoNgStep& step, const Reading& reading) {
  switch (step.ReadChoice) {
    case 2: return reading.amps;
    case 3: return ResistanceOf(reading);
    case 4: return reading.watts;
    // Choice 1 and any code outside 1..4 both read volts.
    default: return reading.volts;
  }
}

bool WithinGoNgLimits(const GoNgStep& step, double actual) {
  return step.LowerLimit <= actual && actual <= step.UpperLimit;
}

PollBatch GoNgFirstStepBatch(const GoNgStep& step, std::function<void()> settingAccepted) {
  PollBatch steps;
  steps.push_back(InputStep(true));
  return WithSetting(std::move(steps), step, std::move(settingAccepted));
}

PollBatch GoNgNextStepBatch(const GoNgStep& step, std::function<void()> settingAccepted) {
  return WithSetting({}, step, std::move(settingAccepted));
}

PollBatch GoNgStopBatch() {
  PollBatch steps;
  steps.push_back(InputStep(false));
  steps.push_back({[](LoadLink& link, std::int16_t i) { link.SetLoadRunMode(i, 0); }});
  return steps;
}

}  // namespace veldar
