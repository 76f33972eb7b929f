/*
 * Converts durations through seconds per unit and clamps edited values for the discharge list
 * grid.
 */
#include "app/battery/discharge_units.h"

namespace veldar {

DurationUnit DurationUnitFromIndex(int index) {
  // Casting only after the range check keeps the enum to its four named values.
  return index >= 0 && index < kDurationUnitCount ? static_cast<DurationUnit>(index) : DurationUnit::Seconds;
}

double SecondsPerUnit(DurationUnit unit) {
  switch (unit) {
    case DurationUnit::Milliseconds: return 0.001;
    case DurationUnit::Seconds: return 1.0;
    case DurationUnit::Minutes: return 60.0;
    case DurationUnit::Hours: return 3600.0;
  }
  return 1.0;
}

double ConvertDuration(double value, DurationUnit from, DurationUnit to) {
  // Goes through seconds: 90 s to minutes is 90 × 1 / 60 = 1.5.
  return value * SecondsPerUnit(from) / SecondsPerUnit(to);
}

double FloorDuration(double value, DurationUnit unit) {
  switch (unit) {
    case DurationUnit::Milliseconds: return value < 300 ? 300 : value;
    case DurationUnit::Seconds: return value < 0.3 ? 0.3 : value;
    case DurationUnit::Minutes: return value < 0.005 ? 0.01 : value;
    case DurationUnit::Hours: return value < 0.3 / 3600.0 ? 0.0005 : value;
  }
  return value;
}

// Only exactly zero is replaced; negative and tiny currents pass unchanged.
double FloorCurrent(double value) { return value == 0.0 ? 1.0 : value; }

QVector<DischargeStep> ConvertSteps(const QVector<DischargeStep>& steps, DurationUnit from, DurationUnit to) {
  // Works on a copy, so the caller's list keeps its units.
  QVector<DischargeStep> out = steps;
  for (DischargeStep& step : out) step.Duration = ConvertDuration(step.Duration, from, to);
  return out;
}

QVector<DischargeStep> StepsInSeconds(const QVector<DischargeStep>& steps, DurationUnit unit) {
  return ConvertSteps(steps, unit, DurationUnit::Seconds);
}

}  // namespace veldar
