// The battery window's plot saved to and loaded from plot data files (.plt): channel 0 the voltage,
// channel 1 the current, each against the charge drawn.
#include "app/core/plot_data_file.h"
#include "app/ui/battery_report.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_battery.h"
#include "app/ui/message_box.h"

#include <qcustomplot.h>

#include <array>

namespace veldar::ui {

namespace {

const QString kPlotFilter = QStringLiteral("plot files (*.plt)");

}  // namespace

void TFormBattery::SavePlotClick() {
  QString path = ChooseFile(this, FileChoice::Save, kPlotFilter);
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".plt"), Qt::CaseInsensitive)) path += QStringLiteral(".plt");
  std::array<PlotChannel, 2> channels;
  for (int i = 0; i < 2; ++i) {
    channels[i].title = plot_->graph(i)->name();
    for (const QCPGraphData& point : *plot_->graph(i)->data()) channels[i].points.push_back({point.key, point.value});
  }
  QString error;
  if (!SavePlotFile(path, channels, error)) ShowMessage(this, error);
}

void TFormBattery::LoadPlotClick() {
  const QString path = ChooseFile(this, FileChoice::Open, kPlotFilter);
  if (path.isEmpty()) return;
  std::array<PlotChannel, 2> channels;
  QString error;
  if (!LoadPlotFile(path, channels, error)) ShowMessage(this, error);  // what was read before the fault is shown
  for (int i = 0; i < 2; ++i)
    for (const PlotPoint& point : channels[i].points) plot_->graph(i)->addData(point.x, point.y);
  FitBatteryAxes(*plot_);
  plot_->replot();
}

}  // namespace veldar::ui
