// The battery's internal resistance from a step of the discharge current: readings at the list's
// current and then at half of it, several at each level, so that the noise of one reading does not
// make the figure.
#pragma once

#include "app/core/mode_rules.h"

#include <QDateTime>
#include <QVector>

#include <optional>

namespace veldar {

// Readings taken at each of the two currents.
inline constexpr int kResistanceReadings = 5;

struct ResistanceEstimate {
  double ohms = 0;      // ΔV/ΔI of the two levels' averages
  double lowOhms = 0;   // the lowest and highest ΔV/ΔI of the readings taken in pairs
  double highOhms = 0;
};

// One measurement of a discharge's series: when it was taken, how far into the discharge, and what
// it gave.
struct ResistanceReading {
  QDateTime at;
  qint64 elapsedMs = 0;   // the discharge's time when the measurement ended
  double ampereHours = 0;  // the charge drawn by then
  ResistanceEstimate estimate;
};

// Nothing when the two levels' currents do not differ.
std::optional<ResistanceEstimate> EstimateResistance(const QVector<Reading>& atFull, const QVector<Reading>& atHalf);

}  // namespace veldar
