/*
 * Parses loadsim's end report, one line per load, into a map keyed by COM number, and rejects the
 * whole report on any line it cannot read.
 */
#include "tools/soak/sim_report.h"

#include <QFile>

namespace soak {

std::optional<QMap<int, SimulatedLoadEnd>> ReadSimReport(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("no simulator report %1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  QMap<int, SimulatedLoadEnd> loads;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> words = line.split(' ');
    // A line reads like "COM12 input=off short=off drawn_ah=1.5 unanswered_ah=0.1 drop=7": a COM
    // number, then name=value words.
    bool ok = words.front().startsWith("COM");
    const int com = ok ? words.front().mid(3).toInt(&ok) : 0;
    SimulatedLoadEnd end;
    int known = 0;
    for (qsizetype i = 1; ok && i < words.size(); ++i) {
      const qsizetype equals = words[i].indexOf('=');
      const QString name = QString::fromLatin1(words[i].left(equals));
      const QByteArray value = words[i].mid(equals + 1);
      ok = equals > 0;
      if (name == QLatin1String("input")) {
        end.inputOn = value == "on";
        ++known;
      } else if (name == QLatin1String("short")) {
        end.shortOn = value == "on";
        ++known;
      } else if (name == QLatin1String("drawn_ah")) {
        end.drawnAh = value.toDouble(&ok);
        ++known;
      } else if (name == QLatin1String("unanswered_ah")) {
        end.unansweredAh = value.toDouble(&ok);
        ++known;
      } else {
        // Any other name is taken as a fault count, so a new kind of fault needs no change here.
        end.faults[name] = value.toLongLong(&ok);
      }
    }
    // All four known fields must appear. A missing field, a word with nothing before '=', or a
    // number that does not parse rejects the report.
    if (!ok || known != 4) {
      error = QStringLiteral("%1: cannot read \"%2\"").arg(path, QString::fromLatin1(line));
      return std::nullopt;
    }
    loads[com] = end;
  }
  return loads;
}

}  // namespace soak
