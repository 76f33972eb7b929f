// The report loadsim writes when it ends (loadsim --report): per load, the state of its input and
// short, the charge its battery gave by the simulator's own count, and the faults it showed.
#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace soak {

struct SimulatedLoadEnd {
  bool inputOn = true;
  bool shortOn = true;
  double drawnAh = 0;
  double unansweredAh = 0;  // of drawnAh, what was drawn in silence and vanish windows
  QMap<QString, qint64> faults;  // by kind: drop, corrupt, split, stray, silence, vanish
};

// By COM number; nothing when the file is missing or a line does not parse.
std::optional<QMap<int, SimulatedLoadEnd>> ReadSimReport(const QString& path, QString& error);

}  // namespace soak
