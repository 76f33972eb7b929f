// The table a soak prints at its end.
#pragma once

#include "tools/soak/command_loop.h"
#include "tools/soak/gong_soak.h"
#include "tools/soak/process_figures.h"
#include "tools/soak/sim_report.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdio>
#include <optional>
#include <utility>

namespace soak {

struct SoakResults {
  double plannedMinutes = 0;
  double ranSeconds = 0;
  double warmUpSeconds = 0;
  QString faults;                  // as asked of the simulators
  QMap<QString, qint64> injected;  // faults shown, by kind, over all loads
  const GoNgSoak* gong = nullptr;
  std::optional<double> countedAh;  // by the discharge
  SimulatedLoadEnd battery;         // the simulated battery's own account
  double ahError = 0;               // a fraction of the charge drawn
  QVector<const CommandLoop*> loops;
  QVector<std::pair<QString, const FigureSeries*>> figures;  // by watched process
  qint64 longestStallMs = 0;
  QStringList problems;
};

// A Markdown table, then one "FAILED: ..." line per failed check.
void PrintSummary(const SoakResults& results, std::FILE* out);

}  // namespace soak
