// Figures of recorded GO/NG runs for reports: the yield over units and, per step of the table,
// the spread of the measured values against the step's limits.
#pragma once

#include "app/gong/gong_records.h"

#include <QVector>

#include <optional>

namespace veldar {

struct GoNgStepStatistics {
  QString label;  // "3: CC 1.5 → V"
  double lowerLimit = 0;
  double upperLimit = 0;
  QVector<double> values;
  double mean = 0;
  double standardDeviation = 0;  // sample deviation; 0 with fewer than two values
  double minimum = 0;
  double maximum = 0;
  std::optional<double> cp;   // (upper − lower) / 6σ; empty without spread or with crossed limits
  std::optional<double> cpk;  // min(upper − mean, mean − lower) / 3σ; same rule
};

// Count, mean, deviation, extremes and capability of `values` against the limits.
GoNgStepStatistics StepStatistics(const QVector<double>& values, double lowerLimit, double upperLimit);

struct GoNgYield {
  int runs = 0;
  int passedRuns = 0;
  int units = 0;           // distinct serial numbers; a run without one is a unit of its own
  int firstPassUnits = 0;  // units whose first run passed
  int finalPassUnits = 0;  // units whose last run passed
};

// The runs in recorded rows: consecutive rows with the same date, time, serial and station.
QVector<QVector<GoNgRecord>> SplitGoNgRuns(const QVector<GoNgRecord>& records);
GoNgYield YieldOf(const QVector<QVector<GoNgRecord>>& runs);
// One entry per step position of the runs, with the measured values of that step in every run.
QVector<GoNgStepStatistics> StatisticsPerStep(const QVector<QVector<GoNgRecord>>& runs);

// `bins` equal bins over the values and both limits; counts per bin and the range they cover.
struct Histogram {
  double from = 0;
  double to = 0;
  QVector<int> counts;
};
Histogram HistogramOf(const QVector<double>& values, double lowerLimit, double upperLimit, int bins);

}  // namespace veldar
