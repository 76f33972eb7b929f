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
  QString recordsUrl;     // a records server the ended runs are uploaded to; empty: the files only
  QString port;           // the load's port ("COM3"), recorded with the run
  // Beyond the window's own settings.
  DischargeMode mode = DischargeMode::ConstantCurrent;
  bool safetyNet = false;  // the load's own minimum voltage and load-on timer, set before Start
  bool measureResistance = false;  // DC internal resistance by a short step of the current at start
  double resistanceEveryMinutes = 0;  // and again every so many minutes of the discharge; 0: not
  double ratedAh = 0;      // 0: no grading
  double passPercent = 80;

  qint64 timeLimitSeconds() const { return hours * 3600LL + minutes * 60LL + seconds; }
};

// The load's operation mode number of a discharge mode.
int LoadModeOf(DischargeMode mode);
QString ModeName(DischargeMode mode);            // "CC", "CP", "CR"
QString SetpointUnit(DischargeMode mode);        // "A", "W", "Ohm"
QString EndConditionName(EndCondition condition);  // "SafetyVoltage", "Time", "Capacity"
// The settings as "name=value" lines, as a run's record keeps them, and one line's value back.
QString SettingsText(const BatterySettings& settings);
QString SettingsValue(const QString& text, const QString& name);

enum class BatteryEnd { MinimumVoltage, TimeLimit, CapacityLimit, Stopped, Closed, Refused, RecordsFailed, LoadCutOff,
                        LinkLost };
QString EndText(BatteryEnd end);
// How a run whose link was lost is recorded: it can be continued, as one interrupted by a crash.
inline constexpr char kLinkLostEnd[] = "link lost";

// The clocks a discharge reads: a monotonic one (milliseconds) for the charge and the time, and the
// wall clock for the records' dates. Tests drive them by hand. The system's monotonic clock is the
// time since boot including suspended time (BootClockMs): a discharge goes on while the computer
// sleeps, so its time end is not late and the charge of the sleep is counted.
struct BatteryClock {
  std::function<qint64()> monotonicMs;
  std::function<QDateTime()> now;
  static BatteryClock System();
};
qint64 BootClockMs();

// A state of health means something only for a discharge that ran down to its minimum voltage.
inline bool Gradable(BatteryEnd end) { return end == BatteryEnd::MinimumVoltage; }

}  // namespace veldar
