// The minimum voltage of a discharge as the user typed it. It is the line the battery must never
// be discharged below, so only a plain positive number of volts passes: digits with at most one
// decimal point, no sign, no unit, no exponent, above 0 and below the battery's present voltage.
#pragma once

#include <QString>

#include <optional>

namespace veldar {

struct MinimumVoltage {
  std::optional<double> volts;  // set when the text can be used
  QString problem;              // else why not, in a sentence
};

// `presentVolts`: the battery's voltage now, when a reading has been seen.
MinimumVoltage CheckMinimumVoltage(const QString& text, std::optional<double> presentVolts = std::nullopt);

}  // namespace veldar
