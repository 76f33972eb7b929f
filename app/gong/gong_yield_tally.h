// The yield per group summed up from one row per run, for stores whose runs lie in several
// tables: runs that ended in a link error are counted apart; a unit is its serial number (a run
// without one is a unit of its own) within its group, and its first and last runs, by the order
// the runs are added in, give the first-pass and final yields.
#pragma once

#include "app/gong/gong_store.h"

#include <QHash>
#include <QMap>

namespace veldar {

struct GoNgRunFacts {
  QString group;
  QString unit;  // the serial number, or a key of the run itself
  bool passed = false;
  bool linkError = false;
  qint64 steps = 0;
  qint64 notJudgedSteps = 0;
};

class GoNgYieldTally {
 public:
  // Adds the runs in time order.
  void add(const GoNgRunFacts& run);
  QVector<GoNgYieldRow> rows() const;

 private:
  struct Unit {
    bool firstPassed = false;
    bool lastPassed = false;
  };
  QMap<QString, GoNgYieldRow> groups_;
  QMap<QString, QHash<QString, Unit>> units_;
};

}  // namespace veldar
