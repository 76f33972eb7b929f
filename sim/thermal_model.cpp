/*
 * Advances a first-order lag by an exact exponential step; it trips at 100 °C and clears only at
 * 80 °C.
 */
#include "sim/thermal_model.h"

#include <cmath>

namespace loadsim {

ThermalModel::ThermalModel(double ratedPower, double ambient)
    : ratedPower_(ratedPower), ambient_(ambient), temperature_(ambient) {}

void ThermalModel::Advance(double power, double seconds) {
  if (seconds <= 0) return;
  const double target = ambient_ + kRiseAtRatedPower * power / ratedPower_;
  // For example, 30 s at rated power from 25 °C reaches 25 + 60 × (1 − e⁻¹) ≈ 62.9 °C.
  temperature_ = target + (temperature_ - target) * std::exp(-seconds / kTimeConstant);
  if (temperature_ >= kTripTemperature) tripped_ = true;
  else if (temperature_ <= kClearTemperature) tripped_ = false;
}

}  // namespace loadsim
