#include "sim/operating_point.h"

#include <algorithm>
#include <cmath>

namespace loadsim {

namespace {

double SourceVoltageAt(const SourceLine& s, double current) { return s.openVoltage - s.resistance * current; }

// The input conducting fully: the most current this source can push through it.
OperatingPoint FullyOn(const SourceLine& s, double resistance) {
  const double current = std::min(s.openVoltage / (s.resistance + resistance), s.currentLimit);
  return {current * resistance, current, false, false, false};
}

// The input drawing `current` if the source can deliver it while the input keeps some headroom.
OperatingPoint AtCurrent(const SourceLine& s, double current, double fullyOnResistance) {
  if (current <= s.currentLimit && SourceVoltageAt(s, current) >= current * fullyOnResistance)
    return {SourceVoltageAt(s, current), current, true, false, false};
  return FullyOn(s, fullyOnResistance);
}

OperatingPoint AtVoltage(const SourceLine& s, double voltage, double fullyOnResistance) {
  if (voltage >= s.openVoltage) return {s.openVoltage, 0, false, false, false};
  const double current = s.resistance > 0 ? std::min((s.openVoltage - voltage) / s.resistance, s.currentLimit)
                                          : s.currentLimit;
  if (voltage < current * fullyOnResistance) return FullyOn(s, fullyOnResistance);
  return {voltage, current, true, false, false};
}

OperatingPoint AtPower(const SourceLine& s, double power, double fullyOnResistance) {
  if (power <= 0) return {s.openVoltage, 0, true, false, false};
  // resistance × I² - openVoltage × I + power = 0; the smaller root is the stable one.
  double current = power / s.openVoltage;
  if (s.resistance > 0) {
    const double discriminant = s.openVoltage * s.openVoltage - 4 * s.resistance * power;
    if (discriminant < 0) return FullyOn(s, fullyOnResistance);
    current = (s.openVoltage - std::sqrt(discriminant)) / (2 * s.resistance);
  }
  return AtCurrent(s, current, fullyOnResistance);
}

OperatingPoint AtResistance(const SourceLine& s, double resistance) {
  const double current = std::min(s.openVoltage / (s.resistance + resistance), s.currentLimit);
  return {current * resistance, current, true, false, false};
}

OperatingPoint ForMode(const SourceLine& s, const Demand& d) {
  if (d.shorted) return FullyOn(s, d.fullyOnResistance);
  switch (d.mode) {
    case Mode::Cc: return AtCurrent(s, d.setpoint, d.fullyOnResistance);
    case Mode::Cv: return AtVoltage(s, d.setpoint, d.fullyOnResistance);
    case Mode::Cw: return AtPower(s, d.setpoint, d.fullyOnResistance);
    case Mode::Cr: return AtResistance(s, std::max(d.setpoint, d.fullyOnResistance));
  }
  return {};
}

}  // namespace

OperatingPoint SolveOperatingPoint(const SourceLine& source, const Demand& demand) {
  OperatingPoint point = ForMode(source, demand);
  // The load's own limits override the mode: it then holds the limit instead of the setpoint.
  // A short is meant to draw the most the load allows, so reaching the limit is not a fault there.
  if (point.current > demand.maxCurrent) {
    point = AtCurrent(source, demand.maxCurrent, demand.fullyOnResistance);
    point.regulating = false;
    point.overCurrent = !demand.shorted;
  }
  if (point.Power() > demand.maxPower * (1 + 1e-9)) {
    const OperatingPoint limited = AtPower(source, demand.maxPower, demand.fullyOnResistance);
    point = {limited.voltage, limited.current, false, point.overCurrent, true};
  }
  return point;
}

}  // namespace loadsim
