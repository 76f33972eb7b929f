/*
 * Works out and checks the load's own protection for a discharge. PlanSafetyNet sets the load's
 * minimum a margin below the program's and, for a time or capacity end, works out a load-on time
 * with a margin. When that time cannot be known or does not fit the timer, it leaves the timer off
 * and puts the reason in timerNote. SafetyNetText turns a plan into the record's lines, and
 * SafetyNetProblem compares the load's accept bits and read-back values with the settings that
 * were sent.
 */
#include "app/battery/safety_net.h"

#include "app/battery/resistance_schedule.h"
#include "app/core/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veldar {

namespace {

// Worked example: a program minimum of 3.0 V gives the load 3.0 × 0.98 = 2.94 V.
constexpr double kMinimumVoltageMargin = 0.02;  // the load's minimum, this fraction below the program's
constexpr int kTimeMarginSeconds = 10;          // beyond a time end
constexpr double kCapacityTimeFactor = 1.1;     // beyond the time a capacity end takes ...
constexpr int kCapacityMarginSeconds = 60;      // ... plus this

// Hours are not padded and minutes and seconds have two digits, so kLoadOnSecondsMaximum, 65535,
// prints as "18:12:15".
QString Clock(qint64 seconds) {
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The lowest current the list draws: the one that makes the capacity take longest.
std::optional<double> LowestCurrent(const BatterySettings& s, double minimumVolts, const QVector<DischargeStep>& steps,
                                    std::optional<double> presentVolts) {
  // Starting at infinity makes an empty list reach the check at the end unchanged and give
  // nullopt.
  double lowest = std::numeric_limits<double>::infinity();
  for (const DischargeStep& step : steps) {
    switch (s.mode) {
      case DischargeMode::ConstantCurrent: lowest = std::min(lowest, step.Current); break;
      case DischargeMode::ConstantPower:  // P / V, the voltage at most what it is now
        // A missing or non-positive voltage leaves no current to derive, so the whole estimate is
        // dropped, not just this step.
        if (!presentVolts || !(*presentVolts > 0)) return std::nullopt;
        lowest = std::min(lowest, step.Current / *presentVolts);
        break;
      case DischargeMode::ConstantResistance:  // V / R, the voltage at least the minimum
        // A zero or negative resistance would give no finite current, so the estimate is dropped.
        if (!(step.Current > 0)) return std::nullopt;
        lowest = std::min(lowest, minimumVolts / step.Current);
        break;
    }
  }
  // Rejects the infinity left by an empty list and any current that is not positive.
  if (!(lowest > 0) || !std::isfinite(lowest)) return std::nullopt;
  return lowest;
}

}  // namespace

SafetyNetPlan PlanSafetyNet(const BatterySettings& s, double minimumVolts, const QVector<DischargeStep>& steps,
                            const DischargeTotals& carried, std::optional<double> presentVolts) {
  SafetyNetPlan plan;
  // The result is rounded to whole millivolts, the same resolution SafetyNetProblem compares at.
  plan.settings.minimumVoltage = std::round(minimumVolts * (1.0 - kMinimumVoltageMargin) * 1000.0) / 1000.0;
  // The shared start of both notes for a time that does not fit the timer.
  const QString range = QStringLiteral("the load-on timer (at most %1) cannot cover ").arg(Clock(kLoadOnSecondsMaximum));
  std::optional<double> seconds;
  switch (s.endCondition) {
    // A voltage end returns before any timer field is set and with an empty timerNote.
    case EndCondition::SafetyVoltage: return plan;
    case EndCondition::Time:
      // Carried milliseconds are cut to whole seconds. Example: a limit of 3600 s with 600500 ms
      // carried gives 3600 − 600 + 10 = 3010 s.
      seconds = static_cast<double>(s.timeLimitSeconds() - carried.elapsedMs / 1000 + kTimeMarginSeconds);
      if (*seconds > kLoadOnSecondsMaximum)
        plan.timerNote = range + QStringLiteral("the time limit %1").arg(Clock(s.timeLimitSeconds()));
      break;
    case EndCondition::Capacity: {
      const std::optional<double> amps = LowestCurrent(s, minimumVolts, steps, presentVolts);
      if (!amps) {
        plan.timerNote = QStringLiteral("the load-on timer is not armed: the time the capacity takes is not known");
        return plan;
      }
      // The internal resistance measured every N minutes holds half the current for a while each time.
      const double average = *amps * (1.0 - ResistanceChargeShortfall(
                                                 s.mode == DischargeMode::ConstantCurrent ? s.resistanceEveryMinutes : 0));
      // Clamped so that a capacity already reached gives 0 Ah, which makes the timer just the
      // 60-second margin.
      const double remainingAh = std::max(0.0, s.capacityLimitAh - carried.ampereHours);
      // Example: 2 Ah at 1 A with no shortfall gives 7200 × 1.1 = 7920 s, then +60 = 7980 s. The
      // −1e-6 stops floating error just above a whole number from adding a second.
      seconds = std::ceil(remainingAh / average * 3600.0 * kCapacityTimeFactor - 1e-6) + kCapacityMarginSeconds;
      if (*seconds > kLoadOnSecondsMaximum)
        plan.timerNote = range + QStringLiteral("the %1 Ah at %2 A").arg(FormatDecimal(s.capacityLimitAh),
                                                                         FormatDecimal(std::round(*amps * 1e4) / 1e4));
      break;
    }
  }
  // Only the two overflow paths reach here with a note; the unknown-capacity note returned earlier
  // without this suffix.
  if (!plan.timerNote.isEmpty()) {
    plan.timerNote += QStringLiteral("; the load guards only the battery minimum");
    return plan;
  }
  plan.settings.timerArmed = true;
  // A time limit already passed gives 0 or a negative value, so at least 1 s is armed. Example:
  // limit 100 s with 200 s carried gives −90, which becomes 1.
  plan.settings.loadOnSeconds = static_cast<int>(std::max(1.0, *seconds));
  return plan;
}

QString SafetyNetText(const SafetyNetPlan& plan) {
  QString text = QStringLiteral("SafetyNetMinimumVoltage=%1\n").arg(FormatDecimal(plan.settings.minimumVoltage));
  // An armed timer records only its seconds; otherwise "off" is followed by the reason in brackets
  // when there is one.
  if (plan.settings.timerArmed) return text + QStringLiteral("SafetyNetLoadOnSeconds=%1\n").arg(plan.settings.loadOnSeconds);
  return text + QStringLiteral("SafetyNetLoadOnTimer=off%1\n")
                    .arg(plan.timerNote.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(plan.timerNote));
}

QString SafetyNetProblem(const SafetyNetSettings& set, const SafetyNetAnswers& answers) {
  QStringList refused;
  // Bit 1 stands for the minimum voltage, bit 2 for the load-on time and bit 4 for the timer
  // state. Any refusal returns before values are compared.
  if (!(answers.accepted & 1)) refused << QStringLiteral("its battery minimum voltage");
  if (!(answers.accepted & 2)) refused << QStringLiteral("its load-on time");
  if (!(answers.accepted & 4)) refused << QStringLiteral("its load-on timer state");
  if (!refused.isEmpty()) return QStringLiteral("the load refused ") + refused.join(QStringLiteral(", "));
  QStringList differs;
  // Values are compared in whole millivolts, so a read-back of 2.9400001 V matches a setting of
  // 2.94 V.
  const auto milli = [](double v) { return std::llround(v * 1000.0); };
  if (!answers.minimumVoltage || milli(*answers.minimumVoltage) != milli(set.minimumVoltage))
    differs << QStringLiteral("its battery minimum as %1 V instead of %2 V")
                   .arg(answers.minimumVoltage ? FormatDecimal(*answers.minimumVoltage) : QStringLiteral("nothing"),
                        FormatDecimal(set.minimumVoltage));
  // The read-back time is rounded to the nearest second before it is compared.
  if (!answers.loadOnSeconds || std::llround(*answers.loadOnSeconds) != set.loadOnSeconds)
    differs << QStringLiteral("its load-on time as %1 s instead of %2 s")
                   .arg(answers.loadOnSeconds ? FormatDecimal(*answers.loadOnSeconds) : QStringLiteral("nothing"))
                   .arg(set.loadOnSeconds);
  const int state = set.timerArmed ? 1 : 0;
  if (!answers.timerState || *answers.timerState != state)
    differs << QStringLiteral("its load-on timer %1 instead of %2")
                   .arg(!answers.timerState ? QStringLiteral("not at all")
                        : *answers.timerState == 1 ? QStringLiteral("armed")
                                                   : QStringLiteral("off"),
                        state ? QStringLiteral("armed") : QStringLiteral("off"));
  // An empty string means every setting was accepted and read back as sent.
  if (differs.isEmpty()) return {};
  return QStringLiteral("the load read back ") + differs.join(QStringLiteral(", "));
}

}  // namespace veldar
