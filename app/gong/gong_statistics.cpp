#include "app/gong/gong_statistics.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace veldar {

GoNgStepStatistics StepStatistics(const QVector<double>& values, double lowerLimit, double upperLimit) {
  GoNgStepStatistics s;
  s.lowerLimit = lowerLimit;
  s.upperLimit = upperLimit;
  s.values = values;
  if (values.isEmpty()) return s;
  double sum = 0;
  for (double v : values) sum += v;
  s.mean = sum / values.size();
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  s.minimum = *low;
  s.maximum = *high;
  if (values.size() < 2) return s;
  double squares = 0;
  for (double v : values) squares += (v - s.mean) * (v - s.mean);
  s.standardDeviation = std::sqrt(squares / (values.size() - 1));
  if (s.standardDeviation > 0 && lowerLimit <= upperLimit) {
    s.cp = (upperLimit - lowerLimit) / (6 * s.standardDeviation);
    s.cpk = std::min(upperLimit - s.mean, s.mean - lowerLimit) / (3 * s.standardDeviation);
  }
  return s;
}

QVector<QVector<GoNgRecord>> SplitGoNgRuns(const QVector<GoNgRecord>& records) {
  QVector<QVector<GoNgRecord>> runs;
  for (const GoNgRecord& record : records) {
    const bool sameRun = !runs.isEmpty() && runs.back().back().date == record.date &&
                         runs.back().back().time == record.time && runs.back().back().trace.serial == record.trace.serial &&
                         runs.back().back().trace.station == record.trace.station;
    if (!sameRun) runs.push_back({});
    runs.back().push_back(record);
  }
  return runs;
}

GoNgYield YieldOf(const QVector<QVector<GoNgRecord>>& runs) {
  GoNgYield yield;
  struct Unit {
    bool first = false;
    bool last = false;
  };
  QMap<QString, Unit> bySerial;
  int unnamed = 0;
  for (const QVector<GoNgRecord>& run : runs) {
    const bool passed = std::all_of(run.begin(), run.end(), [](const GoNgRecord& r) { return r.pass == QStringLiteral("Pass"); });
    ++yield.runs;
    if (passed) ++yield.passedRuns;
    const QString serial = run.front().trace.serial;
    if (serial.isEmpty()) {
      ++unnamed;
      if (passed) ++yield.firstPassUnits, ++yield.finalPassUnits;
      continue;
    }
    auto unit = bySerial.find(serial);
    if (unit == bySerial.end()) unit = bySerial.insert(serial, {passed, passed});
    unit->last = passed;
  }
  yield.units = unnamed + int(bySerial.size());
  for (const Unit& unit : bySerial) {
    if (unit.first) ++yield.firstPassUnits;
    if (unit.last) ++yield.finalPassUnits;
  }
  return yield;
}

QVector<GoNgStepStatistics> StatisticsPerStep(const QVector<QVector<GoNgRecord>>& runs) {
  QVector<QVector<double>> values;
  QVector<const GoNgRecord*> first;
  for (const QVector<GoNgRecord>& run : runs) {
    for (int k = 0; k < run.size(); ++k) {
      if (k >= values.size()) {
        values.push_back({});
        first.push_back(&run[k]);
      }
      values[k].push_back(run[k].actual);
    }
  }
  QVector<GoNgStepStatistics> steps;
  for (int k = 0; k < values.size(); ++k) {
    GoNgStepStatistics s = StepStatistics(values[k], first[k]->lowerLimit, first[k]->upperLimit);
    s.label = QStringLiteral("%1: %2 %3, %4").arg(k + 1).arg(first[k]->mode).arg(first[k]->setting).arg(first[k]->readChoice);
    steps.push_back(s);
  }
  return steps;
}

Histogram HistogramOf(const QVector<double>& values, double lowerLimit, double upperLimit, int bins) {
  Histogram h;
  bins = std::max(1, bins);
  h.counts = QVector<int>(bins, 0);
  double from = std::min(lowerLimit, upperLimit), to = std::max(lowerLimit, upperLimit);
  for (double v : values) {
    from = std::min(from, v);
    to = std::max(to, v);
  }
  // Some room around the extremes, and a width even when every value and limit is equal.
  const double margin = to > from ? (to - from) * 0.05 : std::max(std::abs(from) * 0.05, 0.5);
  h.from = from - margin;
  h.to = to + margin;
  const double width = (h.to - h.from) / bins;
  for (double v : values) h.counts[std::clamp(int((v - h.from) / width), 0, bins - 1)]++;
  return h;
}

}  // namespace veldar
