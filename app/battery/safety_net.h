// The load's own protection for a discharge, its "safety net": the battery minimum voltage and the
// load-on timer it is told before the input goes on, so that it ends the discharge by itself if
// the PC, the program or the cable fails. Which values to arm, how the load's read-back is judged,
// and how what was armed is recorded.
#pragma once

#include "app/battery/battery_batches.h"
#include "app/battery/battery_settings.h"
#include "app/battery/discharge_meter.h"
#include "app/battery/discharge_step.h"

#include <QString>
#include <QVector>

#include <optional>

namespace veldar {

// The load-on timer's range: its time is a 16-bit number of seconds.
inline constexpr int kLoadOnSecondsMaximum = 65535;

struct SafetyNetPlan {
  SafetyNetSettings settings;
  QString timerNote;  // why the timer is not armed for a time or capacity end; empty when it is
};

// The load's minimum lies a little below the program's, so the program's end comes first; the
// timer runs a margin beyond the time a time end takes, or the time the capacity takes at the
// lowest current of the list (`steps` in seconds) for a capacity end. A voltage end leaves the
// timer off. `presentVolts`: the battery's voltage now, for the current of a CP or CR list.
SafetyNetPlan PlanSafetyNet(const BatterySettings& settings, double minimumVolts, const QVector<DischargeStep>& steps,
                            const DischargeTotals& carried, std::optional<double> presentVolts);
// What was armed, as "name=value" lines for the run's record.
QString SafetyNetText(const SafetyNetPlan& plan);
// Empty when the load accepted every setting and read each back as set; else what went wrong.
QString SafetyNetProblem(const SafetyNetSettings& set, const SafetyNetAnswers& answers);

}  // namespace veldar
