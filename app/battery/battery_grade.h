// Grading a discharged battery against its rated capacity.
#pragma once

#include <optional>

namespace veldar {

struct BatteryGrade {
  double healthPercent = 0;  // measured capacity / rated capacity
  bool pass = false;         // health at or above the threshold
};

// Nothing without a rated capacity (0 or less).
inline std::optional<BatteryGrade> GradeBattery(double measuredAh, double ratedAh, double passPercent) {
  if (!(ratedAh > 0)) return std::nullopt;
  const double health = 100.0 * measuredAh / ratedAh;
  return BatteryGrade{health, health >= passPercent};
}

}  // namespace veldar
