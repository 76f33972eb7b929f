// The load ending a discharge by itself: its input found off in a readings answer (its battery
// cut-off, its load-on timer, a protection, a hand on its panel), or a protection lit that stops
// the discharge (reverse voltage, over voltage, over temperature). The reason is read from the
// answer's state bits and from what the program armed on the load.
#pragma once

#include "app/core/poll_engine.h"

#include <QString>

#include <optional>

namespace veldar {

struct ArmedProtection {
  std::optional<double> minimumVolts;  // the load's battery minimum, when armed
  std::optional<int> timerSeconds;     // its load-on timer, when armed
};

// Why the load stopped the discharge, or nothing while it goes on. `voltsBefore`: the reading
// before this one; `unwatchedMs`: the time since that reading; `inputOnMs`: how long the input has
// been on in this discharge.
std::optional<QString> LoadCutOffReason(const LoadReadings& readings, double voltsBefore, qint64 unwatchedMs,
                                        qint64 inputOnMs, const ArmedProtection& armed);

}  // namespace veldar
