/*
 * Prints the soak's results as a two-column Markdown table, one row per figure or group of counts,
 * followed by a FAILED line for each problem. It only reads what RunSoak gathered, through
 * pointers to the GO/NG host, the command loops and the figure series. All of these must still be
 * alive when it runs.
 */
#include "tools/soak/soak_summary.h"

#include <algorithm>

namespace soak {

void PrintSummary(const SoakResults& r, std::FILE* out) {
  const auto row = [out](const QString& what, const QString& value) {
    std::fprintf(out, "| %s | %s |\n", qPrintable(what), qPrintable(value));
  };
  std::fprintf(out, "\n| Soak | |\n|---|---|\n");
  // The warm-up shown is cut to the time actually run, so a run stopped early by SIGINT never
  // shows a warm-up longer than itself. Example: a 600 s warm-up with 240 s run shows 4.0 min.
  row(QStringLiteral("duration"), QStringLiteral("%1 min (planned %2 min, warm-up %3 min)")
                                      .arg(r.ranSeconds / 60, 0, 'f', 1)
                                      .arg(r.plannedMinutes, 0, 'f', 1)
                                      .arg(std::min(r.warmUpSeconds, r.ranSeconds) / 60, 0, 'f', 1));
  row(QStringLiteral("faults asked for"), r.faults);
  QStringList byKind;
  // Kinds come out in the QMap's key order, which is alphabetical. If no faults were injected, the
  // cell is empty.
  for (auto f = r.injected.cbegin(); f != r.injected.cend(); ++f) byKind << QStringLiteral("%1 %2").arg(f.key()).arg(*f);
  row(QStringLiteral("faults injected (all loads)"), byKind.join(QStringLiteral(", ")));
  row(QStringLiteral("GO/NG runs reported"), QStringLiteral("%1 (%2 pass, %3 fail, %4 link error)")
                                                 .arg(r.gong->runs().size())
                                                 .arg(r.gong->passed())
                                                 .arg(r.gong->failed())
                                                 .arg(r.gong->linkErrors()));
  row(QStringLiteral("GO/NG runs recorded"), QString::number(r.gong->recordedRuns()));
  row(QStringLiteral("GO/NG safe end"),
      r.gong->safeEndConfirmed() ? QStringLiteral("confirmed by the load")
                                 : QStringLiteral("not confirmed by the load (its input and short are checked in the simulator's report)"));
  row(QStringLiteral("battery charge"),
      QStringLiteral("%1 Ah counted by loadctl; the simulator drew %2 Ah, %3 Ah of it in fault windows "
                     "(difference %4 % of the charge drawn)")
          .arg(r.countedAh ? QString::number(*r.countedAh, 'f', 4) : QStringLiteral("-"))
          .arg(r.battery.drawnAh, 0, 'f', 4)
          .arg(r.battery.unansweredAh, 0, 'f', 4)
          .arg(r.ahError * 100, 0, 'f', 2));
  for (const CommandLoop* loop : r.loops) {
    QStringList exits;
    // A negative key stands for a command ended by a signal. Example: "status 0 ×12, signal ×1".
    for (auto e = loop->exits().cbegin(); e != loop->exits().cend(); ++e)
      exits << (e.key() < 0 ? QStringLiteral("signal") : QStringLiteral("status %1").arg(e.key())) + QStringLiteral(" ×%1").arg(*e);
    row(loop->name() + QStringLiteral(" commands"), QStringLiteral("%1 started, %2 ended (%3), longest silence %4 s")
                                                        .arg(loop->started())
                                                        .arg(loop->finished())
                                                        .arg(exits.join(QStringLiteral(", ")))
                                                        .arg(loop->longestQuietMs() / 1000.0, 0, 'f', 1));
  }
  for (const auto& [name, series] : r.figures) {
    // Each process gets three points: its first sample, the first after the warm-up, and the last.
    // Descriptors and threads are shown from the settled point, since the warm-up only sets their
    // peaks.
    const ProcessFigures start = series->initial(), settled = series->first(), end = series->last();
    // A series that never got three samples past the warm-up has no growth to show, for instance a
    // command restarted too often.
    const QString growth = series->warmedUp() ? QString::number(series->growthPercentPerHour(), 'f', 2) + QStringLiteral(" %/h")
                                              : QStringLiteral("no process of it outlived the warm-up");
    row(name, QStringLiteral("memory %1 at start, %2 after the warm-up, %3 at the end (%4); fds %5 -> %6, threads %7 -> %8")
                  .arg(Mib(start.rssKiB), Mib(settled.rssKiB), Mib(end.rssKiB), growth)
                  .arg(settled.fds)
                  .arg(end.fds)
                  .arg(settled.threads)
                  .arg(end.threads));
  }
  row(QStringLiteral("longest event-loop stall"), QStringLiteral("%1 ms").arg(r.longestStallMs));
  row(QStringLiteral("failed checks"), QString::number(r.problems.size()));
  // The problems follow the table, one line each. Their count matches the last row and RunSoak's
  // return value.
  for (const QString& p : r.problems) std::fprintf(out, "FAILED: %s\n", qPrintable(p));
  std::fflush(out);
}

}  // namespace soak
