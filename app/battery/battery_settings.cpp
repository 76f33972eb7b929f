/*
 * Turns a discharge's settings and its end into names, units, load mode numbers and the name=value
 * text that a run's record keeps. Also provides the clocks a discharge reads. SettingsText writes
 * that text, and SettingsValue reads one value back from it by name.
 */
#include "app/battery/battery_settings.h"

#include "app/core/mode_rules.h"
#include "app/core/text_helpers.h"

#include <time.h>

namespace veldar {

int LoadModeOf(DischargeMode mode) {
  switch (mode) {
    case DischargeMode::ConstantCurrent: return kModeCc;
    case DischargeMode::ConstantPower: return kModeCw;
    case DischargeMode::ConstantResistance: return kModeCr;
  }
  // Reached only for a value outside the enum's three members, which falls back to constant
  // current.
  return kModeCc;
}

QString SetpointUnit(DischargeMode mode) {
  switch (mode) {
    // Constant current breaks out of the switch, so the shared return below gives amperes.
    case DischargeMode::ConstantCurrent: break;
    case DischargeMode::ConstantPower: return QStringLiteral("W");
    case DischargeMode::ConstantResistance: return QStringLiteral("Ohm");
  }
  return QStringLiteral("A");
}

QString ModeName(DischargeMode mode) {
  switch (mode) {
    case DischargeMode::ConstantCurrent: return QStringLiteral("CC");
    case DischargeMode::ConstantPower: return QStringLiteral("CP");
    case DischargeMode::ConstantResistance: return QStringLiteral("CR");
  }
  return {};
}

QString EndConditionName(EndCondition condition) {
  switch (condition) {
    case EndCondition::SafetyVoltage: return QStringLiteral("SafetyVoltage");
    case EndCondition::Time: return QStringLiteral("Time");
    case EndCondition::Capacity: return QStringLiteral("Capacity");
  }
  return {};
}

QString SettingsText(const BatterySettings& s) {
  QString text;
  // Every line ends with a newline, so the text splits back into one line per setting.
  auto line = [&text](const QString& name, const QString& value) { text += name + QLatin1Char('=') + value + QLatin1Char('\n'); };
  // Port, the repeat interval of the resistance measurement and the grading lines are written only
  // when set, so SettingsValue can find nothing for them.
  if (!s.port.isEmpty()) line(QStringLiteral("Port"), s.port);
  line(QStringLiteral("Mode"), ModeName(s.mode));
  line(QStringLiteral("EndCondition"), EndConditionName(s.endCondition));
  line(QStringLiteral("MinimumVoltage"), s.minimumVoltageText);
  // Minutes and seconds are padded to two digits: hours 1, minutes 3 and seconds 7 give "1:03:07".
  line(QStringLiteral("TimeLimit"), QStringLiteral("%1:%2:%3").arg(s.hours).arg(s.minutes, 2, 10, QLatin1Char('0')).arg(s.seconds, 2, 10, QLatin1Char('0')));
  line(QStringLiteral("CapacityLimitAh"), FormatDecimal(s.capacityLimitAh));
  line(QStringLiteral("Repeat"), s.repeat ? QStringLiteral("on") : QStringLiteral("off"));
  line(QStringLiteral("SamplePeriodMs"), QString::number(s.samplePeriodMs));
  line(QStringLiteral("SafetyNet"), s.safetyNet ? QStringLiteral("on") : QStringLiteral("off"));
  line(QStringLiteral("InternalResistance"), s.measureResistance ? QStringLiteral("measured") : QStringLiteral("off"));
  if (s.resistanceEveryMinutes > 0) line(QStringLiteral("InternalResistanceEveryMinutes"), FormatDecimal(s.resistanceEveryMinutes));
  // PassPercent is written only alongside a positive RatedAh.
  if (s.ratedAh > 0) {
    line(QStringLiteral("RatedAh"), FormatDecimal(s.ratedAh));
    line(QStringLiteral("PassPercent"), FormatDecimal(s.passPercent));
  }
  return text;
}

QString SettingsValue(const QString& text, const QString& name) {
  // The '=' in the prefix keeps names apart: a lookup of InternalResistance does not match the
  // InternalResistanceEveryMinutes line.
  const QString prefix = name + QLatin1Char('=');
  for (const QString& line : text.split(QLatin1Char('\n')))
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  return {};
}

QString EndText(BatteryEnd end) {
  switch (end) {
    case BatteryEnd::MinimumVoltage: return QStringLiteral("minimum voltage reached");
    case BatteryEnd::TimeLimit: return QStringLiteral("time limit reached");
    case BatteryEnd::CapacityLimit: return QStringLiteral("capacity limit reached");
    case BatteryEnd::Stopped: return QStringLiteral("stopped by the user");
    case BatteryEnd::Closed: return QStringLiteral("window closed during the test");
    case BatteryEnd::Refused: return QStringLiteral("the load refused its protection settings");
    case BatteryEnd::RecordsFailed: return QStringLiteral("the records file could not be written");
    case BatteryEnd::LoadCutOff: return QStringLiteral("the load cut off");
    case BatteryEnd::LinkLost: return QString::fromLatin1(kLinkLostEnd);
  }
  return {};
}

qint64 BootClockMs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  // Whole milliseconds: 12 s and 345678901 ns give 12345.
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

BatteryClock BatteryClock::System() {
  // The time since boot counts the time the computer was suspended, while the load went on drawing.
  return {BootClockMs, [] { return QDateTime::currentDateTime(); }};
}

}  // namespace veldar
