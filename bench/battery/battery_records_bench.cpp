// Sustained sampling of a battery discharge into a records file at 1 ms, 10 ms and 1000 ms periods,
// against a simulated battery polled in-process: samples lost (rows counted against the bench's own
// clock from the load's input going on to the end; a negative figure is rows beyond it), rows per
// second, file bytes per sample, and the longest stall of the event loop while it runs.
//
// usage: battery_records_bench [SECONDS]   (default 5; use 60 or more for the published figures)
#include "app/battery/battery_controller.h"
#include "app/battery/battery_records_query.h"
#include "app/records/recorder_name.h"
#include "tests/app/core/headless_rig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace veldar;

struct Figures {
  qint64 expected = 0;
  qint64 rows = 0;
  double seconds = 0;
  qint64 bytes = 0;
  qint64 longestStallMs = 0;
};

Figures Run(int periodMs, int seconds, const QString& folder) {
  testing::HeadlessRig rig;
  rig.load().SetSource(loadsim::Source(loadsim::BatteryCell{100.0, 12.6, 10.5, 0.05}));
  rig.engine().SetFastPolling(true, 2);
  BatteryController battery(rig.engine());
  rig.poll().readingsShown = [&](const LoadReadings& shown) { battery.ReadingStep(shown); };
  if (!rig.Start()) {
    std::fprintf(stderr, "the simulated load did not answer\n");
    std::exit(1);
  }
  BatterySettings settings;
  settings.endCondition = EndCondition::Time;
  settings.minutes = seconds / 60;
  settings.seconds = seconds % 60;
  settings.hours = 0;
  settings.sampling = true;
  settings.samplePeriodMs = periodMs;
  settings.recorderName = QStringLiteral("Bench%1").arg(periodMs);
  settings.recordsFolder = folder;

  // The event loop's longest gap, seen by a 1 ms timer.
  Figures f;
  QElapsedTimer loop;
  loop.start();
  qint64 lastTick = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = loop.elapsed();
    f.longestStallMs = std::max(f.longestStallMs, now - lastTick);
    lastTick = now;
  });
  battery.Start(settings, {{1.0, 1}});
  probe.start(1);
  // The samples due are counted on a clock of the bench's own, from the load's input going on (as
  // the simulated load saw it) to the end, not on the discharge's clock that the sampler reads.
  QElapsedTimer own;
  rig.WaitFor(
      [&] {
        if (!own.isValid() && rig.load().settings().inputOn) own.start();
        return !battery.running();
      },
      (seconds + 30) * 1000);
  const qint64 ownMs = own.isValid() ? own.elapsed() : 0;
  probe.stop();

  f.seconds = static_cast<double>(ownMs) / 1000.0;
  f.expected = ownMs / periodMs;
  const QString path = RecordsFilePath(folder, settings.recorderName);
  RecordsDatabase db;
  QString error;
  if (db.Open(path, error)) {
    CountBatteryRecords(db.db(), {}, f.rows, error);
  }
  db.Close();
  for (const QString& suffix : {QString(), QStringLiteral("-wal")}) f.bytes += QFileInfo(path + suffix).size();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  testing::TestApplication();
  QTemporaryDir dir;
  std::printf("sampling a %d s discharge into a records file\n", seconds);
  std::printf("%8s %10s %10s %8s %10s %12s %14s\n", "period", "expected", "rows", "lost", "rows/s", "bytes/sample",
              "longest stall");
  for (int period : {1, 10, 1000}) {
    const Figures f = Run(period, seconds, dir.filePath(QStringLiteral("BatteryRecorder")));
    std::printf("%6d ms %10lld %10lld %8lld %10.1f %12.1f %11lld ms\n", period, f.expected, f.rows,
                f.expected - f.rows, f.seconds > 0 ? f.rows / f.seconds : 0.0,
                f.rows > 0 ? static_cast<double>(f.bytes) / f.rows : 0.0, f.longestStallMs);
    std::fflush(stdout);
  }
  return 0;
}
