// MainPlots: the two live trend plots of the main window (voltage/resistance/power and current),
// the two large chart windows they open, and what the readings display and model identification
// do to them. Every point's x is the number of seconds since the program started.
#pragma once

#include "app/core/load_source.h"

#include <QElapsedTimer>

class QCustomPlot;

namespace veldar::ui {

class TFormCurrentLargeChart;
class TFormVoltageLargeChart;
class TrendPlot;

class MainPlots {
 public:
  MainPlots(QCustomPlot* voltagePlot, QCustomPlot* currentPlot, const TLoadSource& language);

  // One reading: current into the current plot; resistance and power into the voltage plot, and
  // the voltage too unless it is above the configured CV maximum. An open large chart takes the
  // whole reading, that voltage included.
  void AppendReading(double volts, bool voltsAboveMaximum, double amps, double ohms, double watts);
  // After identification: value-axis spans and the large charts' limits follow the model's maxima.
  void ApplyModelLimits(double maxVolts, double maxAmps);
  // At the main window's first showing: dragging on a main plot's axis zooms it.
  void EnterZoomAxesMode();

  // Context menu "AutoScale" and "LargePlot" / double-click of each main plot.
  void AutoScale(QCustomPlot* plot);
  void OpenLargeChart(QCustomPlot* plot);
  // A plot file named on the command line: opens the large chart whose first curve the file's
  // first column names (the current chart's, else the voltage chart) and adds the file's points.
  void OpenPlotFile(const QString& path);

  TrendPlot& voltageTrend() const { return *voltage_; }
  TrendPlot& currentTrend() const { return *current_; }
  TFormVoltageLargeChart& voltageChart() const { return *voltageChart_; }
  TFormCurrentLargeChart& currentChart() const { return *currentChart_; }

 private:
  void connectMenu(TrendPlot& trend);

  QElapsedTimer sinceStart_;
  TrendPlot* voltage_;
  TrendPlot* current_;
  TFormVoltageLargeChart* voltageChart_;  // owned by the main window, as the charts are its children
  TFormCurrentLargeChart* currentChart_;
};

}  // namespace veldar::ui
