// Saving and loading a plot data file (.plt) of four channels with 10^4, 10^5 and 10^6 points each,
// readings of the kind a long run gives (voltage, current, power, resistance with noise in their
// last digits): seconds to save and to load, the file's size and load speed.
// Usage: bench_plot_file [folder]  (the files go to a temporary folder unless one is given)
#include "app/core/plot_data_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

using veldar::PlotChannel;

namespace {

std::vector<PlotChannel> readings(int points) {
  std::vector<PlotChannel> channels{{QStringLiteral("Voltage"), {}}, {QStringLiteral("Current"), {}},
                                    {QStringLiteral("Power"), {}}, {QStringLiteral("Resistance"), {}}};
  for (PlotChannel& channel : channels) channel.points.reserve(std::size_t(points));
  for (int i = 0; i < points; ++i) {
    const double t = i * 0.15;
    const double v = 12.0 + std::sin(t / 600) + 1e-4 * (i % 7);
    const double a = 2.5 + 0.5 * std::cos(t / 900) + 1e-5 * (i % 11);
    channels[0].points.push_back({t, v});
    channels[1].points.push_back({t, a});
    channels[2].points.push_back({t, v * a});
    channels[3].points.push_back({t, v / a});
  }
  return channels;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir scratch;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
  std::printf("%10s | %8s | %8s | %9s | %8s\n", "points/ch", "save s", "load s", "file MB", "load MB/s");
  for (const int points : {10000, 100000, 1000000}) {
    const std::vector<PlotChannel> channels = readings(points);
    const QString path = folder + QStringLiteral("/bench%1.plt").arg(points);
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!veldar::SavePlotFile(path, channels, error)) {
      std::fprintf(stderr, "bench_plot_file: %s\n", qPrintable(error));
      return 1;
    }
    const double saveSeconds = double(timer.nsecsElapsed()) / 1e9;
    std::vector<PlotChannel> back{{QStringLiteral("Voltage"), {}}, {QStringLiteral("Current"), {}},
                                  {QStringLiteral("Power"), {}}, {QStringLiteral("Resistance"), {}}};
    timer.restart();
    if (!veldar::LoadPlotFile(path, back, error) || back[3].points.size() != std::size_t(points)) {
      std::fprintf(stderr, "bench_plot_file: %s\n", error.isEmpty() ? "points lost" : qPrintable(error));
      return 1;
    }
    const double loadSeconds = double(timer.nsecsElapsed()) / 1e9;
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    std::printf("%10d | %8.3f | %8.3f | %9.1f | %8.1f\n", points, saveSeconds, loadSeconds, megabytes,
                megabytes / loadSeconds);
  }
  return 0;
}
