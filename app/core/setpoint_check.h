// The one check of a value before any procedure installs it: the window's fields, the dialogs,
// pasted cells, parameter files and loadctl's arguments all pass through it. A setpoint of a mode
// must be a finite number, not negative, within the mode's range (the model's minimum up to the
// configured maximum, the range the window's fields clamp to) and within the field that carries it
// on the wire. A value outside gets a message naming the value and the range, and nothing is sent.
#pragma once

#include "app/core/config_record.h"
#include "app/core/load_types.h"

#include <QString>

namespace veldar {

// A mode's setpoint range. Before a model is identified no maximum is known (0): only the wire's
// field bounds the value then.
struct SetpointRange {
  double minimum = 0;
  double maximum = 0;
};
SetpointRange SetpointRangeOf(int mode, const TLoadType& model, const TConfigRecord& record);

// Empty when `value` can be set in `mode` (0..3) within `range`; else what is wrong with it, for
// example "1000000 A is outside the CC range 0 to 30 A".
QString SetpointProblem(int mode, double value, const SetpointRange& range);
QString CheckSetpoint(int mode, double value, const TLoadType& model, const TConfigRecord& record);

// A time or width in seconds: finite, not negative and not above `maximum`; `what` names it in
// the message ("--delay", "the width A").
QString DurationProblem(double seconds, double maximum, const QString& what);

}  // namespace veldar
