/*
 * Builds a large trend chart dialog from a LargeChartLayout. It holds a QCustomPlot with one
 * channel per layout channel, a toolbar, and a side panel with a legend table, four axis entry
 * fields and optional tick boxes per curve. TrendPlot manages the data and axes, and ChartMarkers
 * the limit markers; every replot refreshes the legend from the trend's extents. When the layout
 * keeps axis settings, stored_ carries the entry values from one hide to the next Open; otherwise
 * Open takes the plot's current ranges. Two subclasses fill in the layout for the voltage and
 * current charts.
 */
#include "app/ui/form_large_chart.h"

#include "app/core/plot_data_file.h"
#include "app/ui/chart_markers.h"
#include "app/ui/envelope_graph.h"
#include "app/ui/file_chooser.h"
#include "app/ui/message_box.h"
#include "app/ui/plot_style.h"
#include "app/ui/trend_plot.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace veldar::ui {

namespace {

// Text numbers: the entry captions are indexed by AxisEntry, and the legend headings are in column
// order.
constexpr int kEntryCaptions[4] = {93, 94, 95, 96};
constexpr int kLegendHeadings[4] = {89, 90, 91, 92};
// Each axis entry field accepts values from -1e12 to 1e12.
constexpr double kEntryBound = 1e12;
// The initial x range is 0 to 50; ApplyModelMaximum also uses this span when it resets the stored
// settings.
constexpr double kTimeSpan = 50;

const QString kPlotFilter = QStringLiteral("plot files (*.plt)");

// NaN shows as blank; other values keep 6 significant digits, so 12.345678 becomes "12.3457".
QString legendNumber(double value) { return std::isnan(value) ? QString() : QString::number(value, 'g', 6); }

// Adds `suffix` when the chosen name has none.
QString withSuffix(const QString& path, const char* suffix) {
  // For example, "run" becomes "run.plt", while "run.txt" is left as it is.
  return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + QLatin1String(suffix) : path;
}

}  // namespace

LargeChart::LargeChart(const TLoadSource& language, LargeChartLayout layout, QWidget* parent) : QDialog(parent) {
  setObjectName(layout.objectName);
  setWindowTitle(layout.caption);
  setWindowModality(Qt::ApplicationModal);
  resize(1000, 620);
  // stored_ is engaged only for layouts that keep axis settings; while it is empty, hideEvent and
  // ApplyModelMaximum leave it alone and Open reads the plot's ranges.
  if (layout.keepsAxisSettings) stored_ = ChartAxisSettings{};

  iPlot = new QCustomPlot(this);
  iPlot->setObjectName(QStringLiteral("iPlot1"));
  StyleTrendPlot(iPlot);
  PlotTitle(iPlot)->setText(layout.title);
  iPlot->xAxis->setLabel(language.GetText(52));
  iPlot->xAxis->setRange(0, kTimeSpan);
  iPlot->yAxis->setLabel(layout.valueAxisTitle);
  for (const LargeChartChannel& channel : layout.channels) AddChannel(iPlot, channel.title, channel.colour);
  trend_ = new TrendPlot(iPlot);
  markers_ = new ChartMarkers(iPlot);
  connect(iPlot, &QCustomPlot::afterReplot, this, &LargeChart::refreshLegend);

  auto* column = new QVBoxLayout(this);
  column->addWidget(buildToolBar(language));
  auto* row = new QHBoxLayout;
  row->addWidget(iPlot, 1);
  row->addWidget(buildSidePanel(language, layout));
  column->addLayout(row, 1);
  auto* hint = new QLabel(language.GetText(88), this);
  hint->setObjectName(QStringLiteral("LabelHint"));
  column->addWidget(hint);
  // Fills the legend once now that legend_ exists, before any replot has happened.
  refreshLegend();
}

QWidget* LargeChart::buildToolBar(const TLoadSource& language) {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  tools_ = AddPlotToolButtons(bar, row, language, [this](int tag) { ToolButtonClick(tag); });
  row->addStretch(1);
  auto* save = new QPushButton(language.GetText(193), bar);
  save->setObjectName(QStringLiteral("sbSavePlotFile"));
  connect(save, &QPushButton::clicked, this, &LargeChart::SavePlotClick);
  auto* load = new QPushButton(language.GetText(192), bar);
  load->setObjectName(QStringLiteral("sbLoadPlotFile"));
  connect(load, &QPushButton::clicked, this, &LargeChart::LoadPlotClick);
  row->addWidget(save);
  row->addWidget(load);
  return bar;
}

QWidget* LargeChart::buildSidePanel(const TLoadSource& language, const LargeChartLayout& layout) {
  auto* panel = new QWidget(this);
  panel->setFixedWidth(300);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);

  // One row per channel; the columns are title, maximum, minimum and last value, as refreshLegend
  // fills them.
  legend_ = new QTableWidget(int(layout.channels.size()), 4, panel);
  legend_->setObjectName(QStringLiteral("TableLegend"));
  QStringList headings;
  for (int number : kLegendHeadings) headings << language.GetText(number);
  legend_->setHorizontalHeaderLabels(headings);
  legend_->verticalHeader()->setVisible(false);
  legend_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  legend_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  legend_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  legend_->setSelectionMode(QAbstractItemView::NoSelection);
  // Tall enough for every curve's row, so that no row hides behind a scroll bar.
  legend_->verticalHeader()->setDefaultSectionSize(legend_->fontMetrics().height() + 8);
  legend_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height is the header plus both frames plus one row height per channel, so every row fits
  // without scrolling.
  legend_->setFixedHeight(legend_->horizontalHeader()->sizeHint().height() + 2 * legend_->frameWidth() +
                          legend_->verticalHeader()->defaultSectionSize() * legend_->rowCount());
  for (int r = 0; r < legend_->rowCount(); ++r) {
    for (int c = 0; c < 4; ++c) legend_->setItem(r, c, new QTableWidgetItem);
    legend_->item(r, 0)->setText(layout.channels[std::size_t(r)].title);
    legend_->item(r, 0)->setForeground(layout.channels[std::size_t(r)].colour);
  }
  column->addWidget(legend_);

  auto* form = new QFormLayout;
  // Assumes kYSpan to kXMin are four consecutive values, since entries_, kEntryCaptions and
  // setEntries' array are all indexed by them.
  for (int which = kYSpan; which <= kXMin; ++which) {
    auto* field = new QDoubleSpinBox(panel);
    field->setObjectName(QStringLiteral("iAxisEntry%1").arg(which));
    field->setDecimals(0);
    field->setRange(-kEntryBound, kEntryBound);
    // Without keyboard tracking, valueChanged fires on Enter, on focus loss or on the arrows, not
    // on each keystroke.
    field->setKeyboardTracking(false);
    connect(field, &QDoubleSpinBox::valueChanged, this, [this, which](double value) {
      // Skipped while setEntries fills the fields. A user edit applies the value, stops tracking,
      // and passes a new y span to ySpanFollower_ when one is set.
      if (fillingEntries_) return;
      applyEntry(AxisEntry(which), value);
      trend_->setTracking(false);
      if (which == kYSpan && ySpanFollower_) ySpanFollower_(value);
    });
    entries_[std::size_t(which)] = field;
    form->addRow(language.GetText(kEntryCaptions[which]), field);
  }
  column->addLayout(form);

  for (int i = 0; i < int(layout.channels.size()); ++i) {
    // Channels with no tick box text get no check box; the current chart has none.
    if (layout.channels[std::size_t(i)].tickBox.isEmpty()) continue;
    auto* tick = new QCheckBox(layout.channels[std::size_t(i)].tickBox, panel);
    tick->setObjectName(QStringLiteral("CheckBoxCurve%1").arg(i));
    tick->setChecked(true);
    connect(tick, &QCheckBox::toggled, this, [this, i](bool on) {
      // Hides or shows the curve without clearing its data.
      trend_->channel(i)->setVisible(on);
      trend_->scheduleReplot();
    });
    column->addWidget(tick);
  }
  column->addStretch(1);
  auto* close = new QPushButton(language.GetText(69), panel);
  close->setObjectName(QStringLiteral("sbClose"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  column->addWidget(close);
  return panel;
}

void LargeChart::applyEntry(AxisEntry which, double value) {
  switch (which) {
    case kYSpan:
      trend_->setSpan(iPlot->yAxis, value);
      break;
    case kYMin:
      trend_->setMinimum(iPlot->yAxis, value);
      break;
    case kXSpan:
      trend_->setSpan(iPlot->xAxis, value);
      break;
    case kXMin:
      trend_->setMinimum(iPlot->xAxis, value);
      break;
  }
}

void LargeChart::setEntries(const ChartAxisSettings& settings) {
  // The flag keeps the valueChanged handlers from applying each value, stopping tracking and
  // calling the follower while the fields are filled.
  fillingEntries_ = true;
  const double values[4] = {settings.ySpan, settings.yMin, settings.xSpan, settings.xMin};
  for (int which = kYSpan; which <= kXMin; ++which) entries_[std::size_t(which)]->setValue(values[which]);
  fillingEntries_ = false;
  // Minima first, so that each span is laid from its minimum.
  for (AxisEntry which : {kYMin, kYSpan, kXMin, kXSpan}) applyEntry(which, values[which]);
}

ChartAxisSettings LargeChart::entryValues() const {
  return {entries_[kYSpan]->value(), entries_[kYMin]->value(), entries_[kXSpan]->value(), entries_[kXMin]->value()};
}

// Sets the y span to `maximum` and places the limit markers at 75 % and 25 % of it, so 40 gives 30
// and 10. Stored settings reset to y 0–40 and x 0–50.
void LargeChart::ApplyModelMaximum(double maximum) {
  trend_->setSpan(iPlot->yAxis, maximum);
  markers_->placeLimits(0.75 * maximum, 0.25 * maximum);
  if (stored_) stored_ = ChartAxisSettings{maximum, 0, kTimeSpan, 0};
}

void LargeChart::Open() {
  const QCPRange x = iPlot->xAxis->range();
  const QCPRange y = iPlot->yAxis->range();
  // Without stored settings, the entries take the current ranges: a y range of 10–60 gives span 50
  // and minimum 10.
  setEntries(stored_ ? *stored_ : ChartAxisSettings{y.size(), y.lower, x.size(), x.lower});
  // show, raise and activateWindow bring the window to the front even when it is already open.
  show();
  raise();
  activateWindow();
}

void LargeChart::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Only hides the program asks for, not spontaneous ones from the window system, save the entry
  // values for the next Open.
  if (!event->spontaneous() && stored_) stored_ = entryValues();
}

void LargeChart::ToolButtonClick(int tag) {
  // The shared tools are handled first; the checked state comes from the button at index `tag` of
  // tools_.
  if (ApplyCommonPlotTool(tag, tools_[std::size_t(tag)]->isChecked(), *iPlot, *markers_, this)) return;
  switch (tag) {
    case kToolScrollAxes:
      trend_->setDragMode(AxisDragMode::Scroll);
      break;
    case kToolZoomAxes:
      trend_->setDragMode(AxisDragMode::Zoom);
      break;
    case kToolZoomOut:
      // Factor 2 doubles the shown range, and 0.5 halves it.
      trend_->zoom(2);
      break;
    case kToolZoomIn:
      trend_->zoom(0.5);
      break;
    case kToolAutoScale:
      trend_->autoScale();
      break;
    case kToolClearAll:
      // Clears only the first channel.
      trend_->clearChannel(0);
      break;
    case kToolResumeTracking:
      // Tracking stays on until the next edit of an axis entry turns it off.
      trend_->setTracking(true);
      break;
    default:
      break;
  }
}

void LargeChart::SavePlotClick() {
  const QString chosen = ChooseFile(this, FileChoice::Save, kPlotFilter);
  if (chosen.isEmpty()) return;
  QString error;
  if (!SavePlotFile(withSuffix(chosen, "plt"), trend_->channelData(), error)) ShowMessage(this, error);
}

void LargeChart::LoadPlotClick() {
  const QString path = ChooseFile(this, FileChoice::Open, kPlotFilter);
  if (!path.isEmpty()) LoadPlotFrom(path);
}

void LargeChart::LoadPlotFrom(const QString& path) {
  // One PlotChannel per trend channel, filled by LoadPlotFile.
  std::vector<PlotChannel> channels(std::size_t(trend_->channelCount()));
  QString error;
  const bool loaded = LoadPlotFile(path, channels, error);
  // Points read before an error stay.
  for (int i = 0; i < trend_->channelCount(); ++i) trend_->addPoints(i, channels[std::size_t(i)].points);
  if (!loaded) ShowMessage(this, error);
}

void LargeChart::refreshLegend() {
  for (int r = 0; r < legend_->rowCount(); ++r) {
    const ChannelExtent& extent = trend_->extent(r);
    // Maximum and minimum are blank for a channel without values; the last value is blank only
    // when it is NaN.
    legend_->item(r, 1)->setText(extent.hasValues() ? legendNumber(extent.max) : QString());
    legend_->item(r, 2)->setText(extent.hasValues() ? legendNumber(extent.min) : QString());
    legend_->item(r, 3)->setText(legendNumber(extent.last));
  }
}

// The voltage chart has three curves, each with a tick box, and keeps its axis settings between
// opens.
TFormVoltageLargeChart::TFormVoltageLargeChart(const TLoadSource& text, QWidget* parent)
    : LargeChart(text,
                 {QStringLiteral("TFormVoltageLargeChart"), text.GetText(115), text.GetText(219), text.GetText(220),
                  {{text.GetText(86), kVoltageColour, text.GetText(210)},
                   {text.GetText(123), kResistanceColour, text.GetText(211)},
                   {text.GetText(218), kPowerColour, text.GetText(212)}},
                  true},
                 parent) {}

// The current chart has one curve, no tick box, and takes its axes from the plot at each Open.
TFormCurrentLargeChart::TFormCurrentLargeChart(const TLoadSource& text, QWidget* parent)
    : LargeChart(text,
                 {QStringLiteral("TFormCurrentLargeChart"), text.GetText(114), text.GetText(6), QStringLiteral("Current(A)"),
                  {{text.GetText(87), kCurrentColour, QString()}},
                  false},
                 parent) {}

}  // namespace veldar::ui
