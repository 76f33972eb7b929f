// Memory per point and redraw time of a trend plot whose four channels hold 10^3, 10^5 and 10^6
// points each, appended live in time order. Redraws are timed twice: with the X axis scrolled to the
// latest 100 s (as while tracking) and with every point in view (after "Auto scale").
// Usage: bench_plots [--picture file.png]  (saves the 10^6-point plot, every point in view)
#include "app/ui/plot_style.h"
#include "app/ui/trend_plot.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using veldar::ui::TrendPlot;

namespace {

constexpr int kChannels = 4;
constexpr int kRedraws = 15;
constexpr double kSecondsPerPoint = 0.15;  // one reading per poll tick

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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const QString picture = argc > 2 && qstrcmp(argv[1], "--picture") == 0 ? QString::fromLocal8Bit(argv[2]) : QString();
  const QColor colours[kChannels] = {veldar::ui::kVoltageColour, veldar::ui::kResistanceColour, veldar::ui::kPowerColour,
                                     veldar::ui::kCurrentColour};

  std::printf("%10s %12s %14s %12s %16s %16s\n", "points/ch", "append ms", "bytes/point", "total MB",
              "redraw 100s ms", "redraw all ms");
  for (const int points : {1000, 100000, 1000000}) {
    const double before = residentBytes();
    QCustomPlot plot;
    plot.resize(900, 450);
    veldar::ui::StyleTrendPlot(&plot);
    for (int c = 0; c < kChannels; ++c) veldar::ui::AddChannel(&plot, QStringLiteral("Channel %1").arg(c), colours[c]);
    TrendPlot trend(&plot);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < points; ++i) {
      const double x = i * kSecondsPerPoint;
      for (int c = 0; c < kChannels; ++c) trend.append(c, x, 50 + 40 * std::sin(x / (30.0 * (c + 1))) + (i % 7));
    }
    const double appendMs = double(timer.nsecsElapsed()) / 1e6;
    const double bytes = residentBytes() - before;

    const double last = (points - 1) * kSecondsPerPoint;
    plot.xAxis->setRange(last - 100, last);
    const double tracking = medianRedrawMs(plot);
    trend.autoScale();
    const double all = medianRedrawMs(plot);
    std::printf("%10d %12.1f %14.1f %12.1f %16.3f %16.3f\n", points, appendMs, bytes / (double(points) * kChannels),
                bytes / 1e6, tracking, all);
    if (!picture.isEmpty() && points == 1000000) plot.savePng(picture);
  }
  return 0;
}
