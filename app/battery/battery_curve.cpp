/*
 * Reduces one run's samples to per-bucket extremes and a thinned list of rows. ReadBatteryCurve
 * asks a BatteryCurveSource, in order, for the run's key range, the time of its first sample, the
 * first key after each gap, the buckets, and then rows one at a time. FileCurveSource answers each
 * question with SQL on the samples table of a database it holds by reference. The stretches found
 * from the gaps decide where buckets are cut, and each stretch becomes its own list of buckets
 * sorted by charge.
 */
#include "app/battery/battery_curve.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {

QString Samples() { return QuoteIdentifier(QString::fromLatin1(kBatterySamplesTable)); }

// Date and time are stored in separate columns; joined with 'T' they read as Qt::ISODateWithMs
// text, and because that text has a fixed width, comparing it or taking its max follows time
// order.
const QString kStamp = QStringLiteral("(CurrentDate || 'T' || CurrentTime)");

bool Fail(const QSqlQuery& query, QString& error) {
  error = query.lastError().text();
  return false;
}

QDateTime Stamp(const QVariant& text) { return QDateTime::fromString(text.toString(), Qt::ISODateWithMs); }

// A records file's answers. "+Run": the key range leads the search, not the index of the runs.
class FileCurveSource final : public BatteryCurveSource {
 public:
  FileCurveSource(QSqlDatabase& db, qint64 run) : db_(db), run_(run) {}

  bool keyRange(qint64& lo, qint64& hi, QString& error) override {
    QVariant first, last;
    if (!value(QStringLiteral("min(\"Key\")"), QStringLiteral("Run = ?"), {run_}, first, error) ||
        !value(QStringLiteral("max(\"Key\")"), QStringLiteral("Run = ?"), {run_}, last, error))
      return false;
    // With no rows, min and max give null, which converts to 0, the "no samples" answer of
    // keyRange.
    lo = first.toLongLong();
    hi = last.toLongLong();
    return true;
  }

  bool stampOf(qint64 key, QDateTime& at, QString& error) override {
    QVariant text;
    if (!value(kStamp, QStringLiteral("\"Key\" = ?"), {key}, text, error)) return false;
    at = Stamp(text);
    return true;
  }

  bool firstKeyAt(qint64 from, qint64 to, const QDateTime& at, qint64& key, QString& error) override {
    QVariant found;
    // The stamp is compared as text against `at` written in the same ISO form; with no match min
    // is null and the key becomes 0.
    if (!value(QStringLiteral("min(\"Key\")"), QStringLiteral("\"Key\" between ? and ? and +Run = ? and %1 >= ?").arg(kStamp),
               {from, to, run_, at.toString(Qt::ISODateWithMs)}, found, error))
      return false;
    key = found.toLongLong();
    return true;
  }

  // Per bucket the database scans its key range for the lowest and highest readings; the charge
  // and time of the bucket are those of its first and last samples, looked up by their keys.
  bool buckets(const QVector<qint64>& starts, qint64 hi, qint64 width, QVector<CurveBucketRows>& rows,
               QString& error) override {
    QSqlQuery bucket(db_), edge(db_);
    bucket.setForwardOnly(true);
    edge.setForwardOnly(true);
    if (!bucket.prepare(QStringLiteral("select count(*), min(Voltage), max(Voltage), min(CurrentCurrent), "
                                       "max(CurrentCurrent), min(\"Key\"), max(\"Key\") from %1 "
                                       "where \"Key\" between ? and ? and +Run = ?")
                            .arg(Samples())))
      return Fail(bucket, error);
    // Ah is stored as text, so it is cast to a number here.
    if (!edge.prepare(QStringLiteral("select CAST(Ah AS REAL), %1 from %2 where \"Key\" = ?").arg(kStamp, Samples())))
      return Fail(edge, error);
    auto edgeOf = [&](const QVariant& key, double& ah, QDateTime& at) {
      edge.addBindValue(key);
      if (!edge.exec() || !edge.next()) return Fail(edge, error);
      ah = edge.value(0).toDouble();
      at = Stamp(edge.value(1));
      return true;
    };
    for (int s = 0; s < starts.size(); ++s) {
      // A stretch ends one key before the next start, and the last one ends at hi; each bucket is
      // clamped to its stretch's end. For example, starts {1, 500}, hi 900 and width 200 give
      // 1–200, 201–400 and 401–499 in stretch 0, then 500–699, 700–899 and 900–900 in stretch 1.
      const qint64 from = starts[s], to = s + 1 < starts.size() ? starts[s + 1] - 1 : hi;
      for (qint64 b = from; b <= to; b += width) {
        bucket.addBindValue(b);
        bucket.addBindValue(std::min(to, b + width - 1));
        bucket.addBindValue(run_);
        if (!bucket.exec() || !bucket.next()) return Fail(bucket, error);
        CurveBucketRows found;
        found.stretch = s;
        found.samples = bucket.value(0).toLongLong();
        // Keys in range that belong to other runs count zero, and such buckets are left out, so
        // rows holds only non-empty buckets.
        if (found.samples == 0) continue;
        found.voltsLow = bucket.value(1).toDouble();
        found.voltsHigh = bucket.value(2).toDouble();
        found.ampsLow = bucket.value(3).toDouble();
        found.ampsHigh = bucket.value(4).toDouble();
        // The bucket's lowest and highest keys are its first and last samples, and each is looked
        // up for its charge and stamp.
        if (!edgeOf(bucket.value(5), found.ahFirst, found.first) || !edgeOf(bucket.value(6), found.ahLast, found.last))
          return false;
        rows.push_back(found);
      }
    }
    return true;
  }

  bool rowFrom(qint64 key, qint64 last, BatteryRecordRow& row, QString& error) override {
    return BatteryRowFrom(db_, run_, key, last, row, error);
  }

 private:
  // The one value of a single-row query on the samples (null when no sample matches).
  bool value(const QString& select, const QString& where, const QVariantList& values, QVariant& value, QString& error) {
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select %1 from %2 where %3").arg(select, Samples(), where));
    for (const QVariant& v : values) query.addBindValue(v);
    if (!query.exec() || !query.next()) return Fail(query, error);
    value = query.value(0);
    return true;
  }

  QSqlDatabase& db_;
  qint64 run_;
};

}  // namespace

bool ReadBatteryCurve(BatteryCurveSource& source, const BatteryRunInfo& run, int buckets, int listed, BatteryCurve& curve,
                      QString& error) {
  curve = {};
  qint64 lo = 0, hi = 0;
  if (!source.keyRange(lo, hi, error)) return false;
  if (lo == 0) return true;  // no samples
  QDateTime start;
  if (!source.stampOf(lo, start, error)) return false;

  // The stretches: from the first key, and from the first key sampled after each gap.
  QVector<qint64> starts{lo};
  for (const BatteryGap& gap : run.gaps) {
    qint64 resumed = 0;
    // Each search starts at the latest stretch start, so the gaps are taken in time order, as
    // ReadBatteryGaps returns them.
    if (!source.firstKeyAt(starts.back(), hi, gap.until, resumed, error)) return false;
    // A search that finds nothing (0), or finds only the current start again, opens no stretch, so
    // starts stays strictly increasing.
    if (resumed > starts.back()) starts.push_back(resumed);
  }

  // Keys per bucket, rounded up so that about `buckets` buckets cover the run: keys 101 to 1100
  // with 300 buckets give ceil(1000 / 300) = 4. A bucket count of zero or less counts as 1.
  const qint64 width = std::max<qint64>(1, qint64(std::ceil(double(hi - lo + 1) / std::max(1, buckets))));
  QVector<CurveBucketRows> rows;
  if (!source.buckets(starts, hi, width, rows, error)) return false;
  QVector<CurveBucket> stretch;
  auto endStretch = [&] {
    std::stable_sort(stretch.begin(), stretch.end(),
                     [](const CurveBucket& a, const CurveBucket& b) { return a.ahLow < b.ahLow; });
    if (!stretch.isEmpty()) curve.stretches.push_back(stretch);
    stretch.clear();
  };
  for (int r = 0; r < rows.size(); ++r) {
    const CurveBucketRows& found = rows[r];
    if (r > 0 && found.stretch != rows[r - 1].stretch) endStretch();
    // Times are seconds after the run's first sample; charge and time take min and max of the
    // first and last sample, so low never exceeds high.
    const double secondsFirst = start.msecsTo(found.first) / 1000.0, secondsLast = start.msecsTo(found.last) / 1000.0;
    stretch.push_back({found.samples, std::min(found.ahFirst, found.ahLast), std::max(found.ahFirst, found.ahLast),
                       std::min(secondsFirst, secondsLast), std::max(secondsFirst, secondsLast), found.voltsLow,
                       found.voltsHigh, found.ampsLow, found.ampsHigh});
    curve.samples += found.samples;
  }
  endStretch();

  // Example: keys 1 to 1000 with listed 50 give a stride of 20.
  const qint64 stride = std::max<qint64>(1, (hi - lo + 1) / std::max(1, listed));
  BatteryRecordRow row;
  // The next key is counted from the row actually found, so a row found far past `key` moves the
  // listing on from there.
  for (qint64 key = lo; key <= hi; key = row.key + stride) {
    // False with an empty error means no row is left, which ends the listing with success; any
    // message fails the call.
    if (!source.rowFrom(key, hi, row, error)) return error.isEmpty();
    curve.listed.push_back(row);
  }
  return true;
}

bool ReadBatteryCurve(QSqlDatabase& db, const BatteryRunInfo& run, int buckets, int listed, BatteryCurve& curve,
                      QString& error) {
  FileCurveSource source(db, run.run);
  return ReadBatteryCurve(source, run, buckets, listed, curve, error);
}

}  // namespace veldar
