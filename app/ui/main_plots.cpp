/*
 * Keeps the two main-window trend plots and their large-chart windows in step. The constructor
 * wraps each plot in a TrendPlot, creates the matching large chart, and wires each plot's context
 * menu and double-click to auto-scale or to open its chart. AppendReading stamps each reading with
 * seconds from a timer started in the constructor, feeds the main plots, and feeds a large chart
 * only while it is visible. OpenLargeChart first copies every main channel into the chart, so the
 * chart opens with the history it was not fed. A QCustomPlot is matched to its pair by comparing
 * it with the voltage plot; any other plot counts as current.
 */
#include "app/ui/main_plots.h"

#include "app/ui/envelope_graph.h"
#include "app/ui/form_large_chart.h"
#include "app/ui/trend_plot.h"

#include <qcustomplot.h>

#include <QFile>
#include <QMenu>

namespace veldar::ui {

namespace {

// Channel indices used with the voltage plot's TrendPlot; the current plot only ever uses index 0.
enum VoltageChannel { kVoltage, kResistance, kPower };

}  // namespace

MainPlots::MainPlots(QCustomPlot* voltagePlot, QCustomPlot* currentPlot, const TLoadSource& language)
    : voltage_(new TrendPlot(voltagePlot)),
      current_(new TrendPlot(currentPlot)),
      voltageChart_(new TFormVoltageLargeChart(language, voltagePlot->window())),
      currentChart_(new TFormCurrentLargeChart(language, currentPlot->window())) {
  // Started before any reading, so every x value counts from the same origin.
  sinceStart_.start();
  // Each large chart reports a new y span to its follower, which applies it to the matching main
  // plot's y axis.
  voltageChart_->setYSpanFollower([this](double span) { voltage_->setSpan(voltage_->plot()->yAxis, span); });
  currentChart_->setYSpanFollower([this](double span) { current_->setSpan(current_->plot()->yAxis, span); });
  connectMenu(*voltage_);
  connectMenu(*current_);
}

void MainPlots::connectMenu(TrendPlot& trend) {
  QCustomPlot* plot = trend.plot();
  // The context menu is taken as the plot's QMenu child, and its actions are then looked up by
  // object name.
  auto* menu = plot->findChild<QMenu*>();
  // With CustomContextMenu the plot emits customContextMenuRequested with a widget-local position,
  // which is mapped to global coordinates for popup.
  plot->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(plot, &QWidget::customContextMenuRequested, plot,
                   [plot, menu](const QPoint& pos) { menu->popup(plot->mapToGlobal(pos)); });
  QObject::connect(menu->findChild<QAction*>(QStringLiteral("MenuItemAutoScale")), &QAction::triggered, plot,
                   [this, plot] { AutoScale(plot); });
  QObject::connect(menu->findChild<QAction*>(QStringLiteral("MenuItemLargePlot")), &QAction::triggered, plot,
                   [this, plot] { OpenLargeChart(plot); });
  QObject::connect(plot, &QCustomPlot::mouseDoubleClick, plot, [this, plot] { OpenLargeChart(plot); });
}

// Every series of one reading gets the same x, so the channels line up across both plots.
void MainPlots::AppendReading(double volts, bool voltsAboveMaximum, double amps, double ohms, double watts) {
  // Nanoseconds become seconds, e.g. 2 500 000 000 ns gives x = 2.5.
  const double x = double(sinceStart_.nsecsElapsed()) / 1e9;
  current_->append(0, x, amps);
  // An over-maximum voltage leaves a gap in the voltage channel only; resistance and power still
  // get their points.
  if (!voltsAboveMaximum) voltage_->append(kVoltage, x, volts);
  voltage_->append(kResistance, x, ohms);
  voltage_->append(kPower, x, watts);
  // A hidden chart is not fed; OpenLargeChart refills it from the main plot when it is opened.
  if (voltageChart_->isVisible()) {
    TrendPlot& chart = voltageChart_->trend();
    chart.append(kVoltage, x, volts);
    chart.append(kResistance, x, ohms);
    chart.append(kPower, x, watts);
  }
  if (currentChart_->isVisible()) currentChart_->trend().append(0, x, amps);
}

void MainPlots::ApplyModelLimits(double maxVolts, double maxAmps) {
  voltage_->setSpan(voltage_->plot()->yAxis, maxVolts);
  current_->setSpan(current_->plot()->yAxis, maxAmps);
  voltageChart_->ApplyModelMaximum(maxVolts);
  currentChart_->ApplyModelMaximum(maxAmps);
}

void MainPlots::EnterZoomAxesMode() {
  voltage_->setDragMode(AxisDragMode::Zoom);
  current_->setDragMode(AxisDragMode::Zoom);
}

// Any plot that is not the voltage plot is treated as the current plot.
void MainPlots::AutoScale(QCustomPlot* plot) { (plot == voltage_->plot() ? voltage_ : current_)->autoScale(); }

void MainPlots::OpenLargeChart(QCustomPlot* plot) {
  const bool voltagePlot = plot == voltage_->plot();
  const TrendPlot& main = voltagePlot ? *voltage_ : *current_;
  // The static_cast gives both branches the common type LargeChart&.
  LargeChart& chart = voltagePlot ? static_cast<LargeChart&>(*voltageChart_) : *currentChart_;
  // Channel i of the main plot is copied into channel i of the chart, for every channel the main
  // plot has.
  for (int i = 0; i < main.channelCount(); ++i) chart.trend().copyChannel(i, main, i);
  chart.Open();
}

void MainPlots::OpenPlotFile(const QString& path) {
  QFile file(path);
  // Only the first line is read; if the file cannot be opened, the header stays empty and the
  // voltage chart is chosen.
  const QString header = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readLine()) : QString();
  const QString currentTitle = currentChart_->trend().channel(0)->name();
  // With a title of "Current", a header beginning "Current(X)" selects the current chart. The
  // empty-title check stops a bare "(X)" header from matching.
  const bool current = !currentTitle.isEmpty() && header.startsWith(currentTitle + QStringLiteral("(X)"));
  LargeChart& chart = current ? static_cast<LargeChart&>(*currentChart_) : *voltageChart_;
  // The chart is filled with the live data and opened first, then the file's points are loaded on
  // top.
  OpenLargeChart(current ? current_->plot() : voltage_->plot());
  chart.LoadPlotFrom(path);
}

}  // namespace veldar::ui
