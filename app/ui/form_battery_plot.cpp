// The battery window's plot: the readings against the charge drawn (channel 0 the voltage, channel 1
// the current), its tool bar, and its plot data files (.plt).
#include "app/core/plot_data_file.h"
#include "app/ui/battery_report.h"
#include "app/ui/chart_markers.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_battery.h"
#include "app/ui/message_box.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QToolButton>

#include <array>

namespace veldar::ui {

namespace {

// Used by both file choosers; SavePlotClick also appends its extension when the chosen name lacks
// it.
const QString kPlotFilter = QStringLiteral("plot files (*.plt)");

}  // namespace

// plotTools_ holds the tool buttons indexed by tag, which PlotToolClick uses to read their checked
// state. markers_ is built over plot_, so plot_ must already exist when this runs.
QWidget* TFormBattery::buildPlotToolBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  plotTools_ = AddPlotToolButtons(bar, row, language_, [this](int tag) { PlotToolClick(tag); });
  row->addStretch(1);
  markers_ = new ChartMarkers(plot_);
  // Moving or scaling the axes by hand stops them following the data until "resume tracking".
  connect(plot_, &QCustomPlot::mousePress, this, [this] { plotTracking_ = false; });
  connect(plot_, &QCustomPlot::mouseWheel, this, [this] { plotTracking_ = false; });
  return bar;
}

// plotReading drops any reading above these limits; a limit of 0 or less turns the check off for
// its channel.
void TFormBattery::setPlotLimits(double maximumVolts, double maximumAmps) {
  plotMaximumVolts_ = maximumVolts;
  plotMaximumAmps_ = maximumAmps;
}

// Each channel is checked on its own: with a 15 V limit, a 16 V reading is left out of graph 0
// while its current still goes to graph 1. The queued replot merges readings that arrive before
// the next paint.
void TFormBattery::plotReading(double ampereHours, const Reading& reading) {
  if (plotMaximumVolts_ <= 0 || reading.volts <= plotMaximumVolts_) plot_->graph(0)->addData(ampereHours, reading.volts);
  if (plotMaximumAmps_ <= 0 || reading.amps <= plotMaximumAmps_) plot_->graph(1)->addData(ampereHours, reading.amps);
  if (plotTracking_) FitBatteryAxes(*plot_);
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Also turns tracking back on, so later readings keep refitting the axes.
void TFormBattery::fitPlot() {
  FitBatteryAxes(*plot_);
  plotTracking_ = true;
  plot_->replot();
}

// tag must index plotTools_. Shared tools are handled by ApplyCommonPlotTool first, and a true
// return skips the switch.
void TFormBattery::PlotToolClick(int tag) {
  const bool down = plotTools_[std::size_t(tag)]->isChecked();
  if (ApplyCommonPlotTool(tag, down, *plot_, *markers_, this)) return;
  const auto scaleAxes = [this](double factor) {
    // A factor of 2 around the centre turns a 0..10 range into -5..15; 0.5 turns it into 2.5..7.5.
    // Every axis is scaled, and tracking stops.
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->yAxis2}) axis->scaleRange(factor, axis->range().center());
    plotTracking_ = false;
    plot_->replot();
  };
  switch (tag) {
    case kToolScrollAxes:
      plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
      break;
    case kToolZoomAxes:
      plot_->setInteractions(QCP::iRangeZoom);
      break;
    case kToolZoomOut: scaleAxes(2); break;
    case kToolZoomIn: scaleAxes(0.5); break;
    case kToolAutoScale:
    case kToolResumeTracking:
      fitPlot();
      break;
    // Only the points are removed; the axes and the tracking state stay as they were.
    case kToolClearAll:
      plot_->graph(0)->data()->clear();
      plot_->graph(1)->data()->clear();
      plot_->replot();
      break;
    default: break;
  }
}

// An empty path means the chooser was cancelled. "run" becomes "run.plt", while "RUN.PLT" is kept
// because the check ignores case. Channel i takes graph i's name and its points in the container's
// order.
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

// Loaded points are added to whatever the graphs already hold. After an error the points read so
// far are still plotted, and fitPlot resumes tracking.
void TFormBattery::LoadPlotClick() {
  const QString path = ChooseFile(this, FileChoice::Open, kPlotFilter);
  if (path.isEmpty()) return;
  std::array<PlotChannel, 2> channels;
  QString error;
  if (!LoadPlotFile(path, channels, error)) ShowMessage(this, error);  // what was read before the fault is shown
  for (int i = 0; i < 2; ++i)
    for (const PlotPoint& point : channels[i].points) plot_->graph(i)->addData(point.x, point.y);
  fitPlot();
}

}  // namespace veldar::ui
