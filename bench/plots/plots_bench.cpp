// Memory per point and redraw time of a trend plot whose four channels hold 10^3, 10^5 and 10^6
// points each, appended live in time order, drawn two ways side by side: "raw", plain graphs that
// sample every visible point at each redraw (as the plots did before they kept a summary), and
// "summary", the program's channels, which draw the per-column envelope of their summary once the
// view holds many points per pixel column. Redraws are timed with the X axis scrolled to the latest
// 100 s (as while tracking) and with every point in view (after "Auto scale").
// Two signals: "readings", sine waves with periods of minutes plus a ripple every 7 readings, so
// that the more points the denser the picture (at 10^6 points every channel is a solid band); and
// "same picture", waves and ripple stretched over the whole run, so that every point count draws
// the same picture and the figures show what the number of points itself costs.
// Each case runs in a process of its own, so that the memory it reports is its own.
// Usage: bench_plots [--picture file.png]  (saves the summary plot of 10^6 points, every point in view)
#include "app/ui/plot_style.h"
#include "app/ui/trend_plot.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using veldar::ui::TrendPlot;

namespace {

constexpr int kChannels = 4;
constexpr int kRedraws = 15;
constexpr double kSecondsPerPoint = 0.15;  // one reading per poll tick
const QColor kColours[kChannels] = {veldar::ui::kVoltageColour, veldar::ui::kResistanceColour, veldar::ui::kPowerColour,
                                    veldar::ui::kCurrentColour};

// Resident memory of this process in bytes.
double residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096 : 0;
}

double medianRedrawMs(QCustomPlot& plot) {
  std::vector<double> times;
  for (int i = 0; i < kRedraws; ++i) {
    QElapsedTimer timer;
    timer.start();
    plot.replot();
    times.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

enum class Signal { Readings, SamePicture };

double sample(Signal signal, int point, int points, int channel) {
  if (signal == Signal::Readings) {  // periods of about 3 to 12 minutes and a ripple of 7 readings
    const double x = point * kSecondsPerPoint;
    return 50 + 40 * std::sin(x / (30.0 * (channel + 1))) + (point % 7);
  }
  // 3 to 12 periods over the run, with a ripple of 100 periods
  const double phase = point * 20.0 / points;
  return 50 + 40 * std::sin(phase / (channel + 1)) + 3 * std::sin(phase * 30);
}

// One case: prints "<append ns per point> <bytes per point> <redraw 100 s ms> <redraw all ms>".
int runCase(Signal signal, bool summary, int points, const QString& picture) {
  const double before = residentBytes();
  QCustomPlot plot;
  plot.resize(900, 450);
  veldar::ui::StyleTrendPlot(&plot);
  std::vector<QCPGraph*> raw;
  for (int c = 0; c < kChannels; ++c) {
    const QString title = QStringLiteral("Channel %1").arg(c);
    if (summary) {
      veldar::ui::AddChannel(&plot, title, kColours[c]);
      continue;
    }
    raw.push_back(plot.addGraph());
    raw.back()->setName(title);
    raw.back()->setPen(QPen(kColours[c], 1));
    raw.back()->setAdaptiveSampling(true);
  }
  TrendPlot* trend = summary ? new TrendPlot(&plot) : nullptr;

  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < points; ++i) {
    for (int c = 0; c < kChannels; ++c) {
      if (summary) {
        trend->append(c, i * kSecondsPerPoint, sample(signal, i, points, c));
      } else {
        raw[std::size_t(c)]->addData(i * kSecondsPerPoint, sample(signal, i, points, c));
      }
    }
  }
  const double appendNs = double(timer.nsecsElapsed()) / (double(points) * kChannels);
  const double bytes = residentBytes() - before;

  const double last = (points - 1) * kSecondsPerPoint;
  plot.xAxis->setRange(last - 100, last);
  plot.yAxis->setRange(0, 110);
  const double tracking = medianRedrawMs(plot);
  plot.rescaleAxes();
  const double all = medianRedrawMs(plot);
  std::printf("%f %f %f %f\n", appendNs, bytes / (double(points) * kChannels), tracking, all);
  if (!picture.isEmpty()) plot.savePng(picture);
  return 0;
}

// Runs the raw and the summary case of every point count, each in a child process, and prints
// their figures side by side. False when a case fails.
bool printTable(const char* signal, const QString& picture) {
  std::printf("\nSignal: %s\n", signal);
  // The append time is that of the program's channels (the raw graphs are filled directly).
  std::printf("%9s | %9s | %18s | %18s | %18s\n", "", "append", "bytes/point", "redraw 100 s ms", "redraw all ms");
  std::printf("%9s | %9s | %8s %9s | %8s %9s | %8s %9s\n", "points/ch", "ns/point", "raw", "summary", "raw", "summary",
              "raw", "summary");
  for (const int points : {1000, 100000, 1000000}) {
    std::vector<double> figures[2];
    for (const bool summary : {false, true}) {
      QStringList childArgs{QStringLiteral("--case"), QString::fromLatin1(signal),
                            summary ? QStringLiteral("summary") : QStringLiteral("raw"), QString::number(points)};
      if (summary && points == 1000000 && !picture.isEmpty()) childArgs << picture;
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QApplication::applicationFilePath(), childArgs);
      if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_plots: the %s case of %d points failed\n", summary ? "summary" : "raw", points);
        return false;
      }
      for (const QByteArray& field : child.readAllStandardOutput().simplified().split(' '))
        figures[summary].push_back(field.toDouble());
      if (figures[summary].size() != 4) {
        std::fprintf(stderr, "bench_plots: unexpected output of a case\n");
        return false;
      }
    }
    std::printf("%9d | %9.0f | %8.1f %9.1f | %8.3f %9.3f | %8.3f %9.3f\n", points, figures[1][0], figures[0][1],
                figures[1][1], figures[0][2], figures[1][2], figures[0][3], figures[1][3]);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  const QString readings = QStringLiteral("readings");
  // Child: --case readings|same-picture raw|summary <points> [picture]
  if (args.size() >= 5 && args[1] == QStringLiteral("--case")) {
    return runCase(args[2] == readings ? Signal::Readings : Signal::SamePicture, args[3] == QStringLiteral("summary"),
                   args[4].toInt(), args.value(5));
  }
  const QString picture = args.size() > 2 && args[1] == QStringLiteral("--picture") ? args[2] : QString();
  return printTable("readings", picture) && printTable("same-picture", QString()) ? 0 : 1;
}
