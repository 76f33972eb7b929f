/*
 * Expands a sweep's start, stop and step into its point list. A zero or non-finite input, or a
 * million steps or more, leaves Count 0 and Points empty.
 */
#include "app/sequencers/scan_points.h"

#include <cmath>

namespace veldar {

TScanVoltage BuildScanPoints(double start, double stop, double step) {
  TScanVoltage scan;
  scan.Start = start;
  scan.Stop = stop;
  scan.Step = step;
  if (step == 0 || !std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(step)) return scan;
  const double steps = std::nearbyint((stop - start) / step);  // the default rounding: half to even
  if (!std::isfinite(steps) || std::fabs(steps) >= kMostScanPoints) return scan;
  scan.Count = static_cast<std::int32_t>(std::fabs(steps)) + 1;
  if (stop < start) scan.Step = -std::fabs(step);
  scan.Points.resize(scan.Count);
  for (std::int32_t i = 0; i < scan.Count; ++i) scan.Points[i] = start + i * scan.Step;
  // Rounding can shorten the last step. Start 0, stop 1, step 0.4 gives 2.5, rounded to 2 steps
  // and Count 3, so the points are 0, 0.4 and then 1 rather than 0.8.
  scan.Points[scan.Count - 1] = stop;
  return scan;
}

}  // namespace veldar
