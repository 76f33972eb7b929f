// A list step's time in milliseconds, from its time in the selected unit.
#pragma once

#include <cstdint>
#include <optional>

namespace veldar {

// The time-unit selector's items, in its order.
enum class TimeUnit { Hour = 0, Minute = 1, Second = 2 };

// The step's time in whole milliseconds, computed after the unit is applied (an hour step is not
// rounded to whole milliseconds of its number first). Empty when the result would be under 1 ms,
// negative, not finite or longer than a timer interval can hold: such a step cannot be timed.
std::optional<int> StepMilliseconds(double time, TimeUnit unit);

}  // namespace veldar
