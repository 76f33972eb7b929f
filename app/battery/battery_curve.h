// The curves of one discharge run for its report, reduced by the database to a bounded number of
// buckets (the lowest and highest readings of each), so a run of millions of samples gives a curve
// of a few thousand points. The curve is cut where the run was not watched.
#pragma once

#include "app/battery/battery_records_query.h"

#include <QVector>

namespace veldar {

// The samples of one bucket: the charge and time from its first to its last sample, and the
// lowest and highest readings among all of them.
struct CurveBucket {
  qint64 samples = 0;
  double ahLow = 0, ahHigh = 0;
  double secondsLow = 0, secondsHigh = 0;  // since the run's first sample
  double voltsLow = 0, voltsHigh = 0;
  double ampsLow = 0, ampsHigh = 0;
};

struct BatteryCurve {
  qint64 samples = 0;
  // The stretches the run was watched, in order, each sorted by charge; a gap lies between two.
  QVector<QVector<CurveBucket>> stretches;
  // About `listed` rows spread evenly over the run, for the report's table.
  QVector<BatteryRecordRow> listed;
};

// The curve of `run` in at most about `buckets` buckets and `listed` listed rows.
bool ReadBatteryCurve(QSqlDatabase& db, const BatteryRunInfo& run, int buckets, int listed, BatteryCurve& curve,
                      QString& error);

}  // namespace veldar
