/*
 * Start must precede Add; each Add credits its reading over the interval since the previous call.
 */
#include "app/battery/discharge_meter.h"

namespace veldar {

void DischargeMeter::Start(const DischargeTotals& carried, qint64 nowMs) {
  totals_ = carried;
  carriedElapsedMs_ = carried.elapsedMs;
  startMs_ = previousMs_ = nowMs;
}

void DischargeMeter::Add(const Reading& reading, qint64 nowMs) {
  // At 3.6e6 ms per hour, 2 A held for 1800000 ms adds 1 Ah.
  const double hours = static_cast<double>(nowMs - previousMs_) / 3.6e6;
  totals_.ampereHours += reading.amps * hours;
  totals_.wattHours += reading.volts * reading.amps * hours;
  totals_.elapsedMs = carriedElapsedMs_ + (nowMs - startMs_);
  previousMs_ = nowMs;
}

}  // namespace veldar
