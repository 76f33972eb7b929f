// The time units of the discharge list's durations and the rules the list grid applies to its
// cells: conversions between units, the shortest duration a step may have, and the list in seconds
// as a discharge runs it.
#pragma once

#include "app/battery/discharge_step.h"

#include <QVector>

namespace veldar {

// The time unit drop-down's indexes.
enum class DurationUnit { Milliseconds = 0, Seconds = 1, Minutes = 2, Hours = 3 };
inline constexpr int kDurationUnitCount = 4;

DurationUnit DurationUnitFromIndex(int index);  // an index out of range gives seconds
double SecondsPerUnit(DurationUnit unit);
double ConvertDuration(double value, DurationUnit from, DurationUnit to);
// A step shorter than 0.3 s cannot be held: an edited duration below that becomes the unit's floor
// (0.3 s, 0.01 min, 0.0005 h; 300 ms).
double FloorDuration(double value, DurationUnit unit);
// An edited current of exactly 0 becomes 1.
double FloorCurrent(double value);
// The list with every duration converted from `unit` to seconds.
QVector<DischargeStep> StepsInSeconds(const QVector<DischargeStep>& steps, DurationUnit unit);
QVector<DischargeStep> ConvertSteps(const QVector<DischargeStep>& steps, DurationUnit from, DurationUnit to);

}  // namespace veldar
