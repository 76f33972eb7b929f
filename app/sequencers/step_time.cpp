/*
 * Converts a step time to whole milliseconds. For example, 0.5 minute gives 30000 ms, while 0.0004
 * s rounds to 0 ms and is refused.
 */
#include "app/sequencers/step_time.h"

#include <cmath>
#include <limits>

namespace veldar {

std::optional<int> StepMilliseconds(double time, TimeUnit unit) {
  const double secondsPerUnit = unit == TimeUnit::Hour ? 3600 : unit == TimeUnit::Minute ? 60 : 1;
  const double ms = std::nearbyint(time * secondsPerUnit * 1000);
  if (!std::isfinite(ms) || ms < 1 || ms > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(ms);
}

}  // namespace veldar
