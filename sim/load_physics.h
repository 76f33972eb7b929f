// The physical side of one load: its source, its operating point, its heat sink and the noise on
// its readings. Time comes from outside (seconds on any clock), so tests can run it fast.
#pragma once

#include <cstdint>
#include <random>

#include "sim/operating_point.h"
#include "sim/source_model.h"
#include "sim/thermal_model.h"

namespace loadsim {

struct PhysicsSettings {
  double noiseFraction = 0.0005;  // relative spread of the readings (0 for exact readings)
  std::uint32_t seed = 1;
  double batterySpeed = 1.0;      // the battery's clock runs this many times faster
  double ambient = 25.0;          // °C
};

// What the load measures and flags.
struct Readings {
  double voltage = 0;
  double current = 0;
  double power = 0;
  bool reverseVoltage = false;
  bool overVoltage = false;
  bool overCurrent = false;
  bool overPower = false;
  bool overTemperature = false;
  bool regulating = false;
};

class LoadPhysics {
 public:
  LoadPhysics(const Source& source, double ratedPower, const PhysicsSettings& settings);

  // Lets time run to `now` with the input as it was, then settles on the point for `demand`.
  // `maxVoltage` is the over-voltage threshold. Returns the noisy readings of the new point.
  Readings Update(double now, const Demand& demand, bool inputOn, double maxVoltage);

  const Source& source() const { return source_; }
  void SetSource(const Source& source) { source_ = source; }
  double Temperature() const { return thermal_.Temperature(); }
  void SetAmbient(double ambient) { thermal_.SetAmbient(ambient); }

 private:
  Readings Settle(const Demand& demand, bool inputOn, double maxVoltage) const;
  double Noisy(double value);

  Source source_;
  ThermalModel thermal_;
  PhysicsSettings settings_;
  std::mt19937 random_;
  double lastTime_ = 0;
  bool started_ = false;
  Demand demand_;
  bool inputOn_ = false;
  double maxVoltage_ = 0;
};

}  // namespace loadsim
