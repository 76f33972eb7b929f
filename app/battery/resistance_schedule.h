// The internal resistance measured again every N minutes of a discharge: the period as the user
// types it, and whether a measurement due now may start. A measurement dips the current to half
// for a few seconds; it is left out when the discharge would end within that time, so that the dip
// neither delays the end nor leaves a measurement half taken.
#pragma once

#include "app/battery/battery_settings.h"

#include <QString>

#include <optional>

namespace veldar {

// Measurements closer together than this would leave the discharge at half current most of the
// time.
inline constexpr double kResistanceEveryMinimumMinutes = 0.1;

struct ResistanceEvery {
  std::optional<double> minutes;  // 0 when off; set when the text can be used
  QString problem;                // else why not, in a sentence
};

// A plain number of minutes (digits and one decimal point): empty or 0 switches the measurement
// off, anything else must be at least kResistanceEveryMinimumMinutes.
ResistanceEvery CheckResistanceEvery(const QString& text);

// Where the discharge stands when a measurement falls due.
struct DischargeOutlook {
  qint64 elapsedMs = 0;
  double ampereHours = 0;
  double amps = 0;                // the current drawn now
  double volts = 0;               // the battery's voltage now
  double voltsFallPerMs = 0;      // how fast it has been falling lately (0 when not)
  double minimumVolts = 0;        // 0 when no minimum ends the discharge
  qint64 stepRemainingMs = -1;    // until the list's next step; -1 when the current stays
};

// Why a measurement taking `measurementMs` is left out now (the end or the list's next step comes
// within it), or nothing when it may start.
std::optional<QString> ResistanceLeftOut(const BatterySettings& settings, const DischargeOutlook& now,
                                         qint64 measurementMs);

// The half-current part of one measurement lasts at most this long (its settling and its readings
// on a slow line).
inline constexpr qint64 kResistanceDipMaxMs = 10000;

// The share of the charge a constant-current discharge would draw that measurements every
// `everyMinutes` leave undrawn, at most (0 when off): a capacity end comes that much later.
double ResistanceChargeShortfall(double everyMinutes);

// The discharge time at which the measurement after one due at or before `elapsedMs` falls due.
qint64 NextResistanceDueMs(qint64 elapsedMs, double everyMinutes);

}  // namespace veldar
