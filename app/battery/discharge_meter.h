// The charge and energy a discharge has drawn, integrated from the readings on a monotonic clock:
// a change of the wall clock (by hand, by time synchronisation, by daylight saving) neither adds
// nor removes charge.
#pragma once

#include "app/core/mode_rules.h"

#include <QtGlobal>

namespace veldar {

struct DischargeTotals {
  double ampereHours = 0;
  double wattHours = 0;
  qint64 elapsedMs = 0;  // since the first reading of the discharge
};

class DischargeMeter {
 public:
  // Starts at `carried` (zero, or the totals of an interrupted discharge being continued) at
  // `nowMs` (monotonic milliseconds), the moment the load's input went on.
  void Start(const DischargeTotals& carried, qint64 nowMs);
  // Adds the reading taken at `nowMs`: its current and power held since the previous reading.
  void Add(const Reading& reading, qint64 nowMs);
  const DischargeTotals& totals() const { return totals_; }

 private:
  DischargeTotals totals_;
  qint64 carriedElapsedMs_ = 0;
  qint64 startMs_ = 0;
  qint64 previousMs_ = 0;
};

}  // namespace veldar
