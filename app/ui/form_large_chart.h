// The large chart windows: one implementation, made into the voltage/resistance/power chart and
// the current chart by the channels it is given. A chart has its plot with a legend table of each
// channel's maximum, minimum and latest value, three markers and two limit lines, the four axis
// entries, tool buttons handled by one handler by tag, optional curve tick boxes, and buttons that
// save and load the plot data file.
#pragma once

#include "app/core/load_source.h"
#include "app/ui/plot_tools.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QCustomPlot;
class QDoubleSpinBox;
class QTableWidget;
class QToolButton;

namespace veldar::ui {

class ChartMarkers;
class TrendPlot;

struct LargeChartChannel {
  QString title;
  QColor colour;
  QString tickBox;  // caption of the tick box that shows or hides it; none when empty
};

struct LargeChartLayout {
  QString objectName;
  QString caption;
  QString title;
  QString valueAxisTitle;
  std::vector<LargeChartChannel> channels;
  bool keepsAxisSettings = false;  // opens with stored axis settings and stores them on closing
};

// The four axis entries in the order the stored settings hold them.
struct ChartAxisSettings {
  double ySpan = 0;
  double yMin = 0;
  double xSpan = 0;
  double xMin = 0;
};

class LargeChart : public QDialog {
  Q_OBJECT
 public:
  enum AxisEntry { kYSpan, kYMin, kXSpan, kXMin };

  TrendPlot& trend() const { return *trend_; }
  ChartMarkers& markers() const { return *markers_; }
  QCustomPlot* plot() const { return iPlot; }
  QDoubleSpinBox* entry(AxisEntry which) const { return entries_[which]; }
  QToolButton* toolButton(int tag) const { return tools_[std::size_t(tag)]; }
  QTableWidget* legendTable() const { return legend_; }

  // Called with the new span whenever the Y span entry changes (the matching main plot follows).
  void setYSpanFollower(std::function<void(double)> follower) { ySpanFollower_ = std::move(follower); }
  // After identification: value span and limits from the model's maximum (and the stored settings).
  void ApplyModelMaximum(double maximum);
  // Fills the entries as on opening and shows the chart, modal to the whole program.
  void Open();

  void ToolButtonClick(int tag);
  void SavePlotClick();  // "Save plot to file": the .plt file
  void LoadPlotClick();  // "Load plot from file"
  // Adds the points of the plot file `path` to the chart's curves; a bad file says why.
  void LoadPlotFrom(const QString& path);

 protected:
  LargeChart(const TLoadSource& language, LargeChartLayout layout, QWidget* parent);
  void hideEvent(QHideEvent* event) override;

  std::optional<ChartAxisSettings> stored_;

 private:
  QWidget* buildToolBar(const TLoadSource& language);
  QWidget* buildSidePanel(const TLoadSource& language, const LargeChartLayout& layout);
  void setEntries(const ChartAxisSettings& settings);
  ChartAxisSettings entryValues() const;
  void applyEntry(AxisEntry which, double value);
  void refreshLegend();

  QCustomPlot* iPlot = nullptr;
  TrendPlot* trend_ = nullptr;
  ChartMarkers* markers_ = nullptr;
  QTableWidget* legend_ = nullptr;
  std::array<QDoubleSpinBox*, 4> entries_{};
  PlotToolButtons tools_{};
  std::function<void(double)> ySpanFollower_;
  bool fillingEntries_ = false;
};

class TFormVoltageLargeChart : public LargeChart {
  Q_OBJECT
 public:
  TFormVoltageLargeChart(const TLoadSource& language, QWidget* parent);
  ChartAxisSettings storedAxes() const { return *stored_; }
};

class TFormCurrentLargeChart : public LargeChart {
  Q_OBJECT
 public:
  TFormCurrentLargeChart(const TLoadSource& language, QWidget* parent);
};

}  // namespace veldar::ui
