// What /proc tells of a process (resident memory, open file descriptors, threads) and the series
// of such figures a long run keeps, with the checks made on them once the run has warmed up.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace soak {

struct ProcessFigures {
  qint64 rssKiB = 0;
  int fds = 0;
  int threads = 0;
};

// Nothing when the process is gone.
std::optional<ProcessFigures> ReadProcessFigures(qint64 pid);

class FigureSeries {
 public:
  // Samples taken in the first `warmUpSeconds` of the series (of the process's life) only set the
  // peaks the later ones are held to.
  explicit FigureSeries(double warmUpSeconds) : warmUp_(warmUpSeconds) {}

  void Add(double seconds, const ProcessFigures& figures);
  void Clear() { samples_.clear(); }

  // The first sample, the first after the warm-up (the first at all when none came after it), and the last.
  ProcessFigures initial() const { return samples_.isEmpty() ? ProcessFigures{} : samples_.front().figures; }
  ProcessFigures first() const;
  ProcessFigures last() const;
  // Resident memory's growth after the warm-up in percent of its size then, per hour: the slope of
  // a least-squares line through the samples. 0 with fewer than three samples after the warm-up.
  double growthPercentPerHour() const;
  // How far the most descriptors (threads) after the warm-up exceed the most during it.
  int fdRise() const;
  int threadRise() const;
  bool warmedUp() const;

 private:
  struct Sample {
    double seconds;  // since the first sample
    ProcessFigures figures;
  };
  QVector<Sample> after() const;
  int rise(int ProcessFigures::*field) const;

  double warmUp_;
  double origin_ = 0;  // when the first sample was taken
  QVector<Sample> samples_;
};

// The checks on a series after the warm-up: resident memory growing more than 1 % an hour (and by
// more than 4 MiB, the least a short run can tell from noise), more than 4 further file descriptors
// or 2 further threads than at the busiest moment of the warm-up. One line per failed check.
QStringList CheckFigures(const QString& name, const FigureSeries& series);

// "12.3 MiB"
QString Mib(qint64 kib);

}  // namespace soak
