// The curves of one discharge run for its report, reduced by the database to a bounded number of
// buckets (the lowest and highest readings of each), so a run of millions of samples gives a curve
// of a few thousand points. The curve is cut where the run was not watched. The records file
// answers bucket by bucket through its key index; a server answers all buckets in one query.
#pragma once

#include "app/battery/battery_records_query.h"

#include <QDateTime>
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

// The samples of one bucket as the store finds them: which stretch, how many, the extremes of the
// readings, and the charge and time of its first and last samples.
struct CurveBucketRows {
  int stretch = 0;
  qint64 samples = 0;
  double voltsLow = 0, voltsHigh = 0, ampsLow = 0, ampsHigh = 0;
  double ahFirst = 0, ahLast = 0;
  QDateTime first, last;
};

// The few questions a curve is made of, answered by the run's store (a records file or a server).
// Keys are those of the station's records file, in the order the samples were taken.
class BatteryCurveSource {
 public:
  virtual ~BatteryCurveSource() = default;
  // The run's first and last sample keys; `lo` 0 when it has no samples.
  virtual bool keyRange(qint64& lo, qint64& hi, QString& error) = 0;
  virtual bool stampOf(qint64 key, QDateTime& at, QString& error) = 0;
  // The first key from `from` to `to` sampled at `at` or later; 0 when none.
  virtual bool firstKeyAt(qint64 from, qint64 to, const QDateTime& at, qint64& key, QString& error) = 0;
  // The non-empty buckets of `width` keys from each of `starts` (a stretch reaching to the next
  // start, the last to `hi`), in order of stretch and key.
  virtual bool buckets(const QVector<qint64>& starts, qint64 hi, qint64 width, QVector<CurveBucketRows>& rows,
                       QString& error) = 0;
  // The first row of the run whose key is `key` or above and at most `last`; false (and `error`
  // empty) when there is none.
  virtual bool rowFrom(qint64 key, qint64 last, BatteryRecordRow& row, QString& error) = 0;
};

// The curve of `run` in at most about `buckets` buckets and `listed` listed rows.
bool ReadBatteryCurve(BatteryCurveSource& source, const BatteryRunInfo& run, int buckets, int listed, BatteryCurve& curve,
                      QString& error);
// The same from a records file.
bool ReadBatteryCurve(QSqlDatabase& db, const BatteryRunInfo& run, int buckets, int listed, BatteryCurve& curve,
                      QString& error);

}  // namespace veldar
