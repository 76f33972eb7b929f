/*
 * Simulates one load's electrical and thermal state against a clock supplied from outside. Update
 * first integrates the elapsed interval in bounded steps. Each step holds the demand, input state
 * and limit stored by the previous call, draws the resulting current from the source and feeds the
 * power into the thermal model. Only then does Update store the new inputs and settle on their
 * operating point. Settle is the side-effect-free calculation both phases share, and Noisy
 * perturbs the final readings from a seeded generator, so the same seed reproduces the same noise.
 */
#include "sim/load_physics.h"

#include <algorithm>
#include <cmath>

namespace loadsim {

namespace {
// Battery time is integrated in steps of at most this many simulated seconds, so that a voltage
// that falls during a long interval feeds back into the current drawn.
constexpr double kMaxSimulatedStep = 1.0;
}  // namespace

LoadPhysics::LoadPhysics(const Source& source, double ratedPower, const PhysicsSettings& settings)
    : source_(source), thermal_(ratedPower, settings.ambient), settings_(settings), random_(settings.seed) {}

Readings LoadPhysics::Settle(const Demand& demand, bool inputOn, double maxVoltage) const {
  Readings r;
  const double open = source_.OpenCircuitVoltage();
  if (open < 0) {
    r.reverseVoltage = true;  // the input blocks; nothing is measured
    return r;
  }
  r.voltage = open;
  r.overVoltage = open > maxVoltage;
  r.overTemperature = thermal_.OverTemperature();
  if (inputOn && !r.overTemperature && open > 0) {
    const OperatingPoint p =
        SolveOperatingPoint({open, source_.InternalResistance(), source_.CurrentLimit()}, demand);
    r.voltage = p.voltage;
    r.current = p.current;
    r.regulating = p.regulating;
    r.overCurrent = p.overCurrent;
    r.overPower = p.overPower;
  }
  r.power = r.voltage * r.current;
  return r;
}

Readings LoadPhysics::Update(double now, const Demand& demand, bool inputOn, double maxVoltage) {
  if (!started_) {
    started_ = true;
    lastTime_ = now;
  }
  // Time that goes backwards gives zero elapsed time, and lastTime_ never moves back. For example,
  // with batterySpeed 10 the real step is 0.1 s, so 0.25 s elapsed runs as steps of 0.1, 0.1 and
  // 0.05, and each step draws from the battery for dt×10 seconds.
  double elapsed = std::max(0.0, now - lastTime_);
  lastTime_ = std::max(lastTime_, now);
  const double realStep = kMaxSimulatedStep / std::max(settings_.batterySpeed, 1.0);
  while (elapsed > 0) {
    const double dt = std::min(elapsed, realStep);
    const Readings held = Settle(demand_, inputOn_, maxVoltage_);
    source_.Draw(held.current, dt * settings_.batterySpeed);
    thermal_.Advance(held.power, dt);
    elapsed -= dt;
  }
  demand_ = demand;
  inputOn_ = inputOn;
  maxVoltage_ = maxVoltage;
  Readings r = Settle(demand, inputOn, maxVoltage);
  r.voltage = Noisy(r.voltage);
  r.current = Noisy(r.current);
  r.power = r.voltage * r.current;
  return r;
}

double LoadPhysics::Noisy(double value) {
  // The relative offset is clamped to four spreads, so the default 0.0005 keeps the factor within
  // 0.998..1.002. Zero values stay exact, and each call advances random_.
  if (settings_.noiseFraction <= 0 || value <= 0) return value;
  std::normal_distribution<double> spread(0.0, settings_.noiseFraction);
  return std::max(0.0, value * (1.0 + std::clamp(spread(random_), -4 * settings_.noiseFraction,
                                                 4 * settings_.noiseFraction)));
}

}  // namespace loadsim
