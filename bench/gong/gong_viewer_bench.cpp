// Prints the records viewer's figures over a table of 10^6 rows: the time from Display to the first
// screen painted and the memory then, the peak memory of a CSV and an XLSX export streamed from it,
// and the time to sum up the report's figures.
#include "app/core/load_source.h"
#include "app/reports/gong_report.h"
#include "app/gong/gong_store_sqlite.h"
#include "app/ui/form_gong_database.h"
#include "bench/gong/gong_bench_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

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

// Lets the peak be measured again from here.
void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString folder = dir.path();
  QElapsedTimer timer;
  timer.start();
  if (!FillGoNgBenchTable(folder, QStringLiteral("Big"))) {
    std::printf("filling the table failed\n");
    return 1;
  }
  std::printf("filled 10^6 rows in %.1f s\n", timer.elapsed() / 1000.0);
  std::printf("memory before the viewer: %.0f MB\n", MemoryMb().first);

  TLoadSource language(folder, 0x0409);  // no language file: the captions stay empty
  SqliteGoNgStore store(folder);
  ui::TFormGoNGDatabase viewer(nullptr, store, language);
  viewer.show();
  QApplication::processEvents();
  ResetPeak();
  timer.restart();
  viewer.Display();
  viewer.findChild<QTableView*>(QStringLiteral("DBGrid1"))->viewport()->repaint();
  const double displayMs = timer.nsecsElapsed() / 1e6;
  std::printf("display: first screen of %lld rows in %.1f ms, memory %.0f MB (peak %.0f MB)\n",
              static_cast<long long>(viewer.shownCount()), displayMs, MemoryMb().first, MemoryMb().second);

  for (const char* format : {"csv", "xlsx"}) {
    ResetPeak();
    const double before = MemoryMb().first;
    timer.restart();
    QString error;
    const QString path = dir.filePath(QStringLiteral("big.") + QLatin1String(format));
    GoNgExportRows rows(store.cursor(QStringLiteral("Big"), {}, error));
    bool written = error.isEmpty();
    if (written && QByteArray(format) == "xlsx") {
      written = WriteXlsx(rows, QStringLiteral("Big"), path, error);
    } else if (written) {
      QSaveFile file(path);
      written = file.open(QIODevice::WriteOnly) && WriteCsv(rows, file, error) && file.commit();
    }
    std::printf("export %-4s: %.1f s, %.0f MB file, memory %.0f MB before, peak %.0f MB%s\n", format,
                timer.elapsed() / 1000.0, QFile(path).size() / 1e6, before, MemoryMb().second,
                written ? "" : qPrintable(QStringLiteral(" (failed: %1)").arg(error)));
  }

  ResetPeak();
  timer.restart();
  ReportDocument report;
  QString error;
  const bool built = BuildGoNgReport(store, QStringLiteral("Big"), {}, report, error);
  std::printf("report: figures and listing in %.1f s, peak %.0f MB%s\n", timer.elapsed() / 1000.0, MemoryMb().second,
              built ? "" : qPrintable(QStringLiteral(" (failed: %1)").arg(error)));
  return 0;
}
