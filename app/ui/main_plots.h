// MainPlots: the two live trend plots of the main window (voltage/resistance/power and current)
// and what the readings display and model identification do to them.
#pragma once

#include <optional>

class QCustomPlot;

namespace veldar::ui {

class MainPlots {
 public:
  MainPlots(QCustomPlot* voltagePlot, QCustomPlot* currentPlot);

  // One reading: current into the current plot; resistance and power into the voltage plot, and
  // the voltage too unless it is left out (a voltage above the configured CV maximum).
  void AppendReading(std::optional<double> volts, double amps, double ohms, double watts);
  // After identification: value-axis spans and the large charts' limits follow the model's maxima.
  void ApplyModelLimits(double maxVolts, double maxAmps);

 private:
  QCustomPlot* voltagePlot_;
  QCustomPlot* currentPlot_;
};

}  // namespace veldar::ui
