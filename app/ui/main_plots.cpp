#include "app/ui/main_plots.h"

namespace veldar::ui {

MainPlots::MainPlots(QCustomPlot* voltagePlot, QCustomPlot* currentPlot)
    : voltagePlot_(voltagePlot), currentPlot_(currentPlot) {}

void MainPlots::AppendReading(std::optional<double>, double, double, double) {}

void MainPlots::ApplyModelLimits(double, double) {}

}  // namespace veldar::ui
