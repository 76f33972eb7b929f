/*
 * Averages each current level's readings, takes the voltage rise over the current drop as the
 * resistance, and bounds it by the ratios of single readings taken in pairs.
 */
#include "app/battery/internal_resistance.h"

#include <algorithm>

namespace veldar {

namespace {

constexpr double kSmallestStepAmps = 1e-6;

Reading Mean(const QVector<Reading>& readings) {
  Reading mean;
  for (const Reading& r : readings) {
    mean.volts += r.volts / readings.size();
    mean.amps += r.amps / readings.size();
  }
  return mean;
}

}  // namespace

std::optional<ResistanceEstimate> EstimateResistance(const QVector<Reading>& atFull, const QVector<Reading>& atHalf) {
  if (atFull.isEmpty() || atHalf.isEmpty()) return std::nullopt;
  const Reading full = Mean(atFull), half = Mean(atHalf);
  if (full.amps - half.amps <= kSmallestStepAmps) return std::nullopt;
  ResistanceEstimate estimate;
  // Example: 12.0 V at 2 A and 12.1 V at 1 A give 0.1 / 1 = 0.1 Ω.
  estimate.ohms = (half.volts - full.volts) / (full.amps - half.amps);
  estimate.lowOhms = estimate.highOhms = estimate.ohms;
  // Pairs readings by index up to the shorter list and skips pairs whose current step is too
  // small; low and high start at the averages' figure, so the range always contains it.
  for (qsizetype i = 0; i < std::min(atFull.size(), atHalf.size()); ++i) {
    const double deltaI = atFull[i].amps - atHalf[i].amps;
    if (deltaI <= kSmallestStepAmps) continue;
    const double ohms = (atHalf[i].volts - atFull[i].volts) / deltaI;
    estimate.lowOhms = std::min(estimate.lowOhms, ohms);
    estimate.highOhms = std::max(estimate.highOhms, ohms);
  }
  return estimate;
}

}  // namespace veldar
