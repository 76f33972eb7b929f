// What a GO/NG step means to the load and how it is judged: the table's mode and read-choice codes
// as names and load codes, the batches that run a step, and the limit check.
#pragma once

#include "app/core/mode_rules.h"
#include "app/core/poll_batch.h"
#include "app/gong/gong_step.h"

#include <QString>

#include <functional>
#include <optional>

namespace veldar {

// "CV", "CC", "CR", "CW" for codes 1..4, empty for any other code.
QString GoNgModeName(std::uint8_t code);
// "V", "I", "R", "W" for codes 1..4, empty for any other code.
QString GoNgReadChoiceName(std::uint8_t code);
// The code of a mode or read-choice name as the table shows it (trimmed, case-sensitive); empty
// for any other text.
std::optional<std::uint8_t> GoNgModeCode(const QString& name);
std::optional<std::uint8_t> GoNgReadChoiceCode(const QString& name);

// The load's operation mode of a step: CC 0, CV 1, CW 2, CR 3.
int GoNgLoadMode(const GoNgStep& step);
// The quantity the step compares: volts, amperes, ohms (0 while no current flows) or watts.
double GoNgReadValue(const GoNgStep& step, const Reading& reading);
// Both limits inclusive; with the lower limit above the upper one nothing passes.
bool WithinGoNgLimits(const GoNgStep& step, double actual);

// Input on, mode, short, setting, readings. `settingAccepted` runs when the load accepts the setting.
PollBatch GoNgFirstStepBatch(const GoNgStep& step, std::function<void()> settingAccepted);
// Mode, short, setting, readings: a step that follows another within a run.
PollBatch GoNgNextStepBatch(const GoNgStep& step, std::function<void()> settingAccepted);
// Input off, short open.
PollBatch GoNgStopBatch();

}  // namespace veldar
