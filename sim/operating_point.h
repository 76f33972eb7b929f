// Where a load and its source meet: the voltage and current at the input for a mode and setpoint,
// whether the load regulates, and which of its protections limit it. Pure function, no state.
#pragma once

namespace loadsim {

enum class Mode { Cc = 0, Cv = 1, Cw = 2, Cr = 3 };

// The source as seen from the load's terminals: V = openVoltage - resistance × I for I up to
// currentLimit; at the limit the source holds the current and lets the voltage fall.
struct SourceLine {
  double openVoltage = 0;
  double resistance = 0;
  double currentLimit = 0;
};

// What the load asks for, and the limits it enforces on itself.
struct Demand {
  Mode mode = Mode::Cc;
  double setpoint = 0;  // amperes, volts, watts or ohms by mode
  bool shorted = false; // short-circuit run mode: draw the most the load allows
  double maxCurrent = 0;
  double maxPower = 0;
  double fullyOnResistance = 0;  // the input's resistance when conducting fully
};

struct OperatingPoint {
  double voltage = 0;
  double current = 0;
  bool regulating = false;  // the mode's setpoint is met
  bool overCurrent = false; // held at the maximum current
  bool overPower = false;   // held at the maximum power
  double Power() const { return voltage * current; }
};

// For an input that is on and a source of normal polarity (openVoltage > 0).
OperatingPoint SolveOperatingPoint(const SourceLine& source, const Demand& demand);

}  // namespace loadsim
