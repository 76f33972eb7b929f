// Everything the battery window sets for one discharge, and how a discharge ended.
#pragma once

#include "app/battery/discharge_units.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace veldar {

enum class EndCondition { SafetyVoltage = 0, Time = 1, Capacity = 2 };
// What the list's second column holds: amperes, watts or ohms.
enum class DischargeMode { ConstantCurrent = 0, ConstantPower = 1, ConstantResistance = 2 };

struct BatterySettings {
  EndCondition endCondition = EndCondition::SafetyVoltage;
  QString minimumVoltageText;  // checked at Start (minimum_voltage.h); required for a voltage end
  int hours = 0, minutes = 3, seconds = 0;
  double capacityLimitAh = 0;
  bool repeat = false;
  DurationUnit unit = DurationUnit::Seconds;
  bool sampling = false;
  int samplePeriodMs = 1000;
  QString recorderName = QStringLiteral("Sample1");
  QString recordsFolder;  // the "BatteryRecorder" folder of the data directory
  // Beyond the window's own settings.
  DischargeMode mode = DischargeMode::ConstantCurrent;
  bool safetyNet = false;  // the load's own minimum voltage and load-on timer, set before Start
  bool measureResistance = false;  // DC internal resistance by a short step of the current at start
  double ratedAh = 0;      // 0: no grading
  double passPercent = 80;

  qint64 timeLimitSeconds() const { return hours * 3600LL + minutes * 60LL + seconds; }
};

// The load's operation mode number of a discharge mode.
int LoadModeOf(DischargeMode mode);
QString ModeName(DischargeMode mode);            // "CC", "CP", "CR"
QString EndConditionName(EndCondition condition);  // "SafetyVoltage", "Time", "Capacity"
// The settings as "name=value" lines, as a run's record keeps them.
QString SettingsText(const BatterySettings& settings);

enum class BatteryEnd { MinimumVoltage, TimeLimit, CapacityLimit, Stopped, Closed, Refused, RecordsFailed, LoadCutOff };
QString EndText(BatteryEnd end);

// The clocks a discharge reads: a monotonic one (milliseconds) for the charge and the time, and the
// wall clock for the records' dates. Tests drive them by hand.
struct BatteryClock {
  std::function<qint64()> monotonicMs;
  std::function<QDateTime()> now;
  static BatteryClock System();
};

}  // namespace veldar
