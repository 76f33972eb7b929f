// The battery records viewer over one hour sampled every millisecond (3.6 million rows in one run):
// the time from Display to the first screen painted, the time the report's curves take (and the
// whole report written as PDF), the time of a tab-text and an XLSX export streamed from the file,
// and the peak memory of each.
//
// usage: battery_viewer_bench [ROWS]   (default 3600000)
#include "app/battery/battery_curve.h"
#include "app/core/load_source.h"
#include "app/records/recorder_name.h"
#include "app/ui/battery_report.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_battery_recorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

using namespace veldar;

namespace {

// The resident and peak resident memory of this process, in MB.
std::pair<double, double> MemoryMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  double resident = 0, peak = 0;
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray& line : status.readAll().split('\n')) {
      const QList<QByteArray> words = line.simplified().split(' ');
      if (words.size() >= 2 && words[0] == "VmRSS:") resident = words[1].toDouble() / 1024;
      if (words.size() >= 2 && words[0] == "VmHWM:") peak = words[1].toDouble() / 1024;
    }
  return {resident, peak};
}

// The processor time of this process so far (user and system), in seconds: on a shared machine
// the wall times above it show the waiting for the other processes too.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Lets the peak be measured again from here.
void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// One run of `rows` samples 1 ms apart, discharging at 2 A from 12.6 V with a spike every 100 000
// samples: the run recorded by the program, its samples made by the database in one statement.
bool Fill(const QString& path, qint64 rows) {
  BatteryRecordsWriter writer;
  QString error;
  BatteryRunInfo run;
  const QDateTime t0(QDate(2026, 3, 1), QTime(8, 0));
  run.started = t0;
  run.mode = QStringLiteral("CC");
  run.endCondition = QStringLiteral("Time");
  if (!writer.Open(path, error) || !writer.BeginRun(run, t0, error)) {
    std::printf("cannot fill: %s\n", qPrintable(error));
    return false;
  }
  QSqlQuery fill(writer.db());
  fill.prepare(QStringLiteral(
      "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < ? - 1) "
      "INSERT INTO BatteryRecords (CurrentDate, CurrentTime, Voltage, CurrentCurrent, Ah, Wh, Run) "
      "SELECT '2026-03-01', printf('%02d:%02d:%02d.%03d', 8 + i / 3600000, (i / 60000) % 60, (i / 1000) % 60, i % 1000), "
      "CASE WHEN i % 100000 = 5 THEN 13.1 ELSE round(12.6 - 2.0 * i / ?, 3) END, 2.0, printf('%.4f', i * 2.0 / 3600000), "
      "i * 24.0 / 3600000, ? FROM c"));
  fill.addBindValue(rows);
  fill.addBindValue(rows);
  fill.addBindValue(run.run);
  if (!fill.exec()) {
    std::printf("cannot fill: %s\n", qPrintable(fill.lastError().text()));
    return false;
  }
  run.totals = {rows * 2.0 / 3.6e6, rows * 24.0 / 3.6e6, rows};
  return writer.EndRun(run, QStringLiteral("time limit reached"), error);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  QApplication app(argc, argv);
  const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 3600000;
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("BatteryRecorder"));
  const QString path = RecordsFilePath(folder, QStringLiteral("Hour"));
  QElapsedTimer timer;
  timer.start();
  if (!Fill(path, rows)) return 1;
  std::printf("filled %lld rows in %.1f s, file %.0f MB\n", static_cast<long long>(rows), timer.elapsed() / 1000.0,
              QFile(path).size() / 1e6);
  std::printf("memory before the viewer: %.0f MB\n", MemoryMb().first);

  TLoadSource language(folder, 0x0409);  // no language file: the captions stay their defaults
  ui::TFormBatteryRecorder viewer(language, folder, nullptr);
  viewer.show();
  QApplication::processEvents();
  ResetPeak();
  double cpu = CpuSeconds();
  timer.restart();
  viewer.DisplayClick();
  auto* grid = viewer.findChild<QTableView*>(QStringLiteral("DBGrid1"));
  grid->viewport()->repaint();
  std::printf("display: first screen of %d rows in %.1f ms (processor %.1f ms), memory %.0f MB (peak %.0f MB)\n",
              grid->model()->rowCount(), timer.nsecsElapsed() / 1e6, (CpuSeconds() - cpu) * 1000, MemoryMb().first,
              MemoryMb().second);
  timer.restart();
  grid->scrollToBottom();
  grid->viewport()->repaint();
  std::printf("display: last screen in %.1f ms, memory %.0f MB\n", timer.nsecsElapsed() / 1e6, MemoryMb().first);

  ResetPeak();
  cpu = CpuSeconds();
  timer.restart();
  RecordsDatabase file;
  QString error;
  BatteryCurve curve;
  const bool opened = file.Open(path, error);
  const QVector<BatteryRunInfo> runs = opened ? ReadBatteryRuns(file.db(), error) : QVector<BatteryRunInfo>{};
  const bool read = !runs.isEmpty() && ReadBatteryCurve(file.db(), runs.front(), 1000, 60, curve, error);
  int points = 0;
  for (const auto& stretch : curve.stretches) points += 2 * int(stretch.size());
  std::printf("report curves: %d points from %lld samples in %.2f s (processor %.2f s), peak %.0f MB%s\n", points,
              static_cast<long long>(curve.samples), timer.elapsed() / 1000.0, CpuSeconds() - cpu, MemoryMb().second,
              read ? "" : qPrintable(QStringLiteral(" (failed: %1)").arg(error)));
  ResetPeak();
  timer.restart();
  const QString pdf = dir.filePath(QStringLiteral("hour.pdf"));
  ui::SetNextChosenFile(pdf);
  viewer.ReportClick();
  std::printf("report: whole PDF (%.0f kB) in %.2f s, peak %.0f MB\n", QFile(pdf).size() / 1e3, timer.elapsed() / 1000.0,
              MemoryMb().second);

  for (const char* format : {"txt", "xlsx"}) {
    ResetPeak();
    const double before = MemoryMb().first;
    timer.restart();
    const QString out = dir.filePath(QStringLiteral("hour.") + QLatin1String(format));
    BatteryExportRows exported;
    bool written = exported.open(file.db(), {}, error);
    if (written && QByteArray(format) == "xlsx") {
      written = WriteXlsx(exported, QStringLiteral("Hour"), out, error);
    } else if (written) {
      QSaveFile text(out);
      written = text.open(QIODevice::WriteOnly) && WriteTabText(exported, text, error) && text.commit();
    }
    std::printf("export %-4s: %.1f s, %.0f MB file, memory %.0f MB before, peak %.0f MB%s\n", format,
                timer.elapsed() / 1000.0, QFile(out).size() / 1e6, before, MemoryMb().second,
                written ? "" : qPrintable(QStringLiteral(" (failed: %1)").arg(error)));
  }
  return 0;
}
