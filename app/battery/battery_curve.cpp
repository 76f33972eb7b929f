#include "app/battery/battery_curve.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {

QString Samples() { return QuoteIdentifier(QString::fromLatin1(kBatterySamplesTable)); }

const QString kStamp = QStringLiteral("(CurrentDate || 'T' || CurrentTime)");

bool Fail(const QSqlQuery& query, QString& error) {
  error = query.lastError().text();
  return false;
}

// The one value of a single-row query on the samples (null when no sample matches).
bool RunValue(QSqlDatabase& db, const QString& select, const QString& where, const QVariantList& values, QVariant& value,
              QString& error) {
  QSqlQuery query(db);
  query.setForwardOnly(true);
  query.prepare(QStringLiteral("select %1 from %2 where %3").arg(select, Samples(), where));
  for (const QVariant& v : values) query.addBindValue(v);
  if (!query.exec() || !query.next()) return Fail(query, error);
  value = query.value(0);
  return true;
}

QDateTime Stamp(const QVariant& text) { return QDateTime::fromString(text.toString(), Qt::ISODateWithMs); }

}  // namespace

bool ReadBatteryCurve(QSqlDatabase& db, const BatteryRunInfo& run, int buckets, int listed, BatteryCurve& curve,
                      QString& error) {
  curve = {};
  QVariant first, last;
  if (!RunValue(db, QStringLiteral("min(\"Key\")"), QStringLiteral("Run = ?"), {run.run}, first, error) ||
      !RunValue(db, QStringLiteral("max(\"Key\")"), QStringLiteral("Run = ?"), {run.run}, last, error))
    return false;
  if (first.isNull()) return true;  // no samples
  const qint64 lo = first.toLongLong(), hi = last.toLongLong();
  QVariant startText;
  if (!RunValue(db, kStamp, QStringLiteral("\"Key\" = ?"), {lo}, startText, error)) return false;
  const QDateTime start = Stamp(startText);

  // The stretches: from the first key, and from the first key sampled after each gap. "+Run": the
  // key range leads the search, not the index of the runs.
  QVector<qint64> starts{lo};
  for (const BatteryGap& gap : run.gaps) {
    QVariant resumed;
    if (!RunValue(db, QStringLiteral("min(\"Key\")"),
                  QStringLiteral("\"Key\" between ? and ? and +Run = ? and %1 >= ?").arg(kStamp),
                  {starts.back(), hi, run.run, gap.until.toString(Qt::ISODateWithMs)}, resumed, error))
      return false;
    if (!resumed.isNull() && resumed.toLongLong() > starts.back()) starts.push_back(resumed.toLongLong());
  }

  // Per bucket the database scans its key range for the lowest and highest readings; the charge
  // and time of the bucket are those of its first and last samples, looked up by their keys.
  QSqlQuery bucket(db), edge(db);
  bucket.setForwardOnly(true);
  edge.setForwardOnly(true);
  if (!bucket.prepare(QStringLiteral("select count(*), min(Voltage), max(Voltage), min(CurrentCurrent), max(CurrentCurrent), "
                                     "min(\"Key\"), max(\"Key\") from %1 where \"Key\" between ? and ? and +Run = ?")
                          .arg(Samples())))
    return Fail(bucket, error);
  if (!edge.prepare(QStringLiteral("select CAST(Ah AS REAL), %1 from %2 where \"Key\" = ?").arg(kStamp, Samples())))
    return Fail(edge, error);
  auto edgeOf = [&](const QVariant& key, double& ah, double& seconds) {
    edge.addBindValue(key);
    if (!edge.exec() || !edge.next()) return Fail(edge, error);
    ah = edge.value(0).toDouble();
    seconds = start.msecsTo(Stamp(edge.value(1))) / 1000.0;
    return true;
  };
  const qint64 width = std::max<qint64>(1, qint64(std::ceil(double(hi - lo + 1) / std::max(1, buckets))));
  for (int s = 0; s < starts.size(); ++s) {
    const qint64 from = starts[s], to = s + 1 < starts.size() ? starts[s + 1] - 1 : hi;
    QVector<CurveBucket> stretch;
    for (qint64 b = from; b <= to; b += width) {
      bucket.addBindValue(b);
      bucket.addBindValue(std::min(to, b + width - 1));
      bucket.addBindValue(run.run);
      if (!bucket.exec() || !bucket.next()) return Fail(bucket, error);
      CurveBucket found;
      found.samples = bucket.value(0).toLongLong();
      if (found.samples == 0) continue;
      found.voltsLow = bucket.value(1).toDouble();
      found.voltsHigh = bucket.value(2).toDouble();
      found.ampsLow = bucket.value(3).toDouble();
      found.ampsHigh = bucket.value(4).toDouble();
      double ahLast = 0, secondsLast = 0;
      if (!edgeOf(bucket.value(5), found.ahLow, found.secondsLow) || !edgeOf(bucket.value(6), ahLast, secondsLast))
        return false;
      found.ahHigh = std::max(found.ahLow, ahLast);
      found.ahLow = std::min(found.ahLow, ahLast);
      found.secondsHigh = std::max(found.secondsLow, secondsLast);
      found.secondsLow = std::min(found.secondsLow, secondsLast);
      stretch.push_back(found);
      curve.samples += found.samples;
    }
    std::stable_sort(stretch.begin(), stretch.end(),
                     [](const CurveBucket& a, const CurveBucket& b) { return a.ahLow < b.ahLow; });
    if (!stretch.isEmpty()) curve.stretches.push_back(stretch);
  }

  const qint64 stride = std::max<qint64>(1, (hi - lo + 1) / std::max(1, listed));
  BatteryRecordRow row;
  for (qint64 key = lo; key <= hi; key = row.key + stride) {
    if (!BatteryRowFrom(db, run.run, key, hi, row, error)) return error.isEmpty();
    curve.listed.push_back(row);
  }
  return true;
}

}  // namespace veldar
