/*
 * Reads a process's resident memory, thread count and open descriptors from /proc, keeps them as a
 * time series measured from its first sample, and judges the series once it has warmed up. Samples
 * before the warm-up set only the peaks that later samples are held to. Memory is judged by a
 * least-squares slope over the samples after the warm-up. CheckFigures is where a series becomes
 * problem lines.
 */
#include "tools/soak/process_figures.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace soak {
namespace {

constexpr double kGrowthPercentPerHour = 1.0;
constexpr qint64 kGrowthNoiseKiB = 4096;
constexpr int kFdSlack = 4;
constexpr int kThreadSlack = 2;

}  // namespace

std::optional<ProcessFigures> ReadProcessFigures(qint64 pid) {
  const QString base = QStringLiteral("/proc/%1/").arg(pid);
  QFile status(base + QStringLiteral("status"));
  if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
  ProcessFigures figures;
  // Lines read like "VmRSS:   1234 kB". simplified() collapses the run of blanks, so the number is
  // always the second word. A field that is absent leaves its figure at 0.
  for (const QByteArray& line : status.readAll().split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() < 2) continue;
    if (words[0] == "VmRSS:") figures.rssKiB = words[1].toLongLong();
    if (words[0] == "Threads:") figures.threads = words[1].toInt();
  }
  // Each open descriptor is a link in /proc/<pid>/fd. QDir::System makes the links that point to
  // no file, such as sockets and pipes, count too.
  figures.fds = int(QDir(base + QStringLiteral("fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
  return figures;
}

void FigureSeries::Add(double seconds, const ProcessFigures& figures) {
  // After Clear() the next sample becomes time 0, so a restarted process gets a warm-up of its
  // own.
  if (samples_.isEmpty()) origin_ = seconds;
  samples_.append({seconds - origin_, figures});
}

QVector<FigureSeries::Sample> FigureSeries::after() const {
  QVector<Sample> later;
  for (const Sample& s : samples_)
    if (s.seconds >= warmUp_) later.append(s);
  return later;
}

bool FigureSeries::warmedUp() const { return after().size() >= 3; }

ProcessFigures FigureSeries::first() const {
  const QVector<Sample> later = after();
  if (!later.isEmpty()) return later.front().figures;
  return samples_.isEmpty() ? ProcessFigures{} : samples_.front().figures;
}

ProcessFigures FigureSeries::last() const { return samples_.isEmpty() ? ProcessFigures{} : samples_.back().figures; }

double FigureSeries::growthPercentPerHour() const {
  const QVector<Sample> later = after();
  if (later.size() < 3) return 0;
  double meanT = 0, meanR = 0;
  for (const Sample& s : later) {
    meanT += s.seconds;
    meanR += double(s.figures.rssKiB);
  }
  meanT /= later.size();
  meanR /= later.size();
  double covariance = 0, variance = 0;
  for (const Sample& s : later) {
    covariance += (s.seconds - meanT) * (double(s.figures.rssKiB) - meanR);
    variance += (s.seconds - meanT) * (s.seconds - meanT);
  }
  const double base = double(later.front().figures.rssKiB);
  if (variance <= 0 || base <= 0) return 0;
  // The slope is in KiB per second, and dividing by the first settled sample turns it into percent
  // per hour. Example: 1 KiB/s on 100000 KiB gives 1 × 3600 / 100000 × 100 = 3.6 %/h.
  return covariance / variance * 3600.0 / base * 100.0;
}

int FigureSeries::rise(int ProcessFigures::*field) const {
  int during = 0, afterwards = 0;
  for (const Sample& s : samples_) {
    // Each sample raises the peak of its own phase. Example: fds peaking at 12 during the warm-up
    // and at 18 after it give a rise of 6, which is above kFdSlack.
    int& peak = s.seconds < warmUp_ ? during : afterwards;
    peak = std::max(peak, s.figures.*field);
  }
  // With no sample in the warm-up, or only zeros, there is nothing to hold later samples to, so
  // the rise is 0.
  return during > 0 ? std::max(0, afterwards - during) : 0;
}

int FigureSeries::fdRise() const { return rise(&ProcessFigures::fds); }
int FigureSeries::threadRise() const { return rise(&ProcessFigures::threads); }

QString Mib(qint64 kib) { return QString::number(double(kib) / 1024.0, 'f', 1) + QStringLiteral(" MiB"); }

QStringList CheckFigures(const QString& name, const FigureSeries& series) {
  QStringList problems;
  if (!series.warmedUp()) return problems;
  // This absolute rise, from the first settled sample to the last, stops a steep but tiny slope on
  // a short run from failing the check.
  const qint64 rise = series.last().rssKiB - series.first().rssKiB;
  if (series.growthPercentPerHour() > kGrowthPercentPerHour && rise > kGrowthNoiseKiB)
    problems << QStringLiteral("%1: resident memory grows %2 %/h after the warm-up (%3 to %4)")
                    .arg(name)
                    .arg(series.growthPercentPerHour(), 0, 'f', 2)
                    .arg(Mib(series.first().rssKiB), Mib(series.last().rssKiB));
  if (series.fdRise() > kFdSlack)
    problems << QStringLiteral("%1: %2 more file descriptors after the warm-up").arg(name).arg(series.fdRise());
  if (series.threadRise() > kThreadSlack)
    problems << QStringLiteral("%1: %2 more threads after the warm-up").arg(name).arg(series.threadRise());
  return problems;
}

}  // namespace soak
