// Figures of recorded GO/NG runs for reports, computed by the records database itself so that a
// table of any size is summed up in bounded memory: the population covered, the yield over runs
// and units, and per table and step the spread of the judged values against the step's limits.
// Steps that were not judged are counted apart and left out of the spread.
#pragma once

#include "app/gong/gong_records.h"

#include <QDate>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace veldar {

// Equal bins over the values and both limits; counts per bin and the range they cover.
struct Histogram {
  double from = 0;
  double to = 0;
  QVector<qint64> counts;
};
// The range of `bins` bins that holds values from `minimum` to `maximum` and both limits, with some
// room around them (and a width even when all are equal); the counts are zero.
Histogram HistogramRange(double minimum, double maximum, double lowerLimit, double upperLimit, int bins);
// The bin of `value` in `histogram`.
int HistogramBin(const Histogram& histogram, double value);

struct GoNgStepStatistics {
  int step = 0;   // position in the table, 1-based
  QString label;  // "3: CC 1.5, V"
  double lowerLimit = 0;
  double upperLimit = 0;
  qint64 count = 0;      // judged values
  qint64 notJudged = 0;  // steps recorded without a judged reading
  double mean = 0;
  double standardDeviation = 0;  // sample deviation; 0 with fewer than two values
  double minimum = 0;
  double maximum = 0;
  std::optional<double> cp;   // (upper − lower) / 6σ; empty without spread or with crossed limits
  std::optional<double> cpk;  // min(upper − mean, mean − lower) / 3σ; same rule
  Histogram histogram;
};

// The figures of `count` values with the given mean, sum of squared deviations from the mean and
// extremes, against the limits.
GoNgStepStatistics StepStatistics(qint64 count, double mean, double squares, double minimum, double maximum,
                                  double lowerLimit, double upperLimit);

// The steps of one table, told by its hash (an empty hash: records that carry none), over the
// runs of every station that ran it.
struct GoNgTableStatistics {
  QString tableFile;
  QString tableHash;
  qint64 runs = 0;
  QVector<GoNgStepStatistics> steps;
  QStringList stations;  // sorted; "" for runs recorded without a station
};

// Runs that ended in a link error say nothing of their units: they are counted apart and left out
// of every other figure of the yield.
struct GoNgYield {
  qint64 runs = 0;
  qint64 linkErrorRuns = 0;
  qint64 passedRuns = 0;
  qint64 units = 0;           // distinct serial numbers; a run without one is a unit of its own
  qint64 firstPassUnits = 0;  // units whose first run passed
  qint64 finalPassUnits = 0;  // units whose last run passed
};

// What the figures cover.
struct GoNgPopulation {
  qint64 records = 0;
  int tables = 0;
  QDate from;
  QDate to;
};

// One station's share of the figures: its records and its own yield (a unit's first and last runs
// at that station).
struct GoNgStationYield {
  QString station;  // "" for runs recorded without one
  qint64 records = 0;
  GoNgYield yield;
};

struct GoNgSummary {
  GoNgPopulation population;
  GoNgYield yield;  // over every station covered
  QVector<GoNgStationYield> stations;  // sorted by name
  QVector<GoNgTableStatistics> tables;
};

inline constexpr int kGoNgHistogramBins = 20;

// Sums up the rows of the records table that match `search`. `progress` is told each stage done
// (of `stages`); when it returns false the summary stops with the error "Cancelled.".
bool SummarizeGoNgRecords(const QString& folder, const QString& recorderName, const GoNgSearch& search,
                          GoNgSummary& summary, QString& error,
                          const std::function<bool(int stage, int stages)>& progress = {});

}  // namespace veldar
