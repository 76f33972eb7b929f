// TrendPlot: what every live plot of the program does with its QCustomPlot: channels that receive
// points in time order, their running minimum, maximum and last value, axes that track new data
// until the user moves them, dragging on an axis to scroll or zoom it, and redraws gathered on a
// timer so that a burst of points costs one redraw. A channel's points keep the order they were
// added in, which is the order its plot data file lists them. The plot's accessible description
// is the visible channels' latest values.
#pragma once

#include "app/core/plot_data_file.h"

#include <QObject>
#include <QPoint>

#include <limits>
#include <span>
#include <vector>

class QCPAxis;
class QCPRange;
class QCustomPlot;
class QTimer;

namespace veldar::ui {

class EnvelopeGraph;

// What dragging on an axis does.
enum class AxisDragMode { Scroll, Zoom };

struct ChannelExtent {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double last = std::numeric_limits<double>::quiet_NaN();
  bool hasValues() const { return min <= max; }
};

class TrendPlot : public QObject {
  Q_OBJECT
 public:
  // The plot's graphs, made by AddChannel, are the channels. Redraws are gathered over
  // `replotInterval` milliseconds.
  explicit TrendPlot(QCustomPlot* plot, int replotInterval = 100);

  QCustomPlot* plot() const { return plot_; }
  int channelCount() const { return int(channels_.size()); }
  EnvelopeGraph* channel(int index) const { return channels_[std::size_t(index)]; }
  const ChannelExtent& extent(int index) const { return extents_[std::size_t(index)]; }

  // A live point; x must not be below the channel's last x, so the point is simply appended.
  void append(int index, double x, double y);
  // Points in any order (from a file): added to what the channel holds.
  void addPoints(int index, std::span<const PlotPoint> points);
  // Replaces a channel's points with channel `sourceIndex` of `source`, in their order.
  void copyChannel(int index, const TrendPlot& source, int sourceIndex);
  void clearChannel(int index);
  void clearAll();
  // Every channel with its points in the order they were added.
  std::vector<PlotChannel> channelData() const;
  std::vector<PlotPoint> pointsInAddedOrder(int index) const;

  // The axes follow new data: X scrolls to show the latest point, Y spans the range last placed
  // (by the program or the user) widened to the extremes of the data the visible channels hold.
  bool tracking() const { return tracking_; }
  void setTracking(bool on);
  // Axis spans and minima; a span that is not positive leaves the axis as it is.
  void setSpan(QCPAxis* axis, double span);
  void setMinimum(QCPAxis* axis, double minimum);
  // Fits both axes to the visible channels' data and resumes tracking.
  void autoScale();
  // Scales both axes about their centres (2 shows twice as much); tracking stops.
  void zoom(double factor);
  void setDragMode(AxisDragMode mode) { dragMode_ = mode; }
  AxisDragMode dragMode() const { return dragMode_; }

  // Redraws within the replot interval (once however often it is asked).
  void scheduleReplot();

 signals:
  // The user moved or scaled an axis (dragging, zooming, rectangle zoom).
  void axesMovedByUser();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void replotNow();
  void trackData();
  void updateAccessibleText();
  // Before points are added to channel `index`: keeps the order of addition once it stops being
  // the graph's order (the graph sorts its points by x).
  void noteAdded(int index, std::span<const PlotPoint> points);
  void widen(ChannelExtent& extent, double y);
  void recomputeExtent(int index);
  QCPAxis* axisAt(const QPoint& pos) const;
  void dragAxis(const QPoint& pos);
  void userMovedAxes();

  QCustomPlot* plot_;
  QTimer* replotTimer_;
  std::vector<EnvelopeGraph*> channels_;
  std::vector<ChannelExtent> extents_;
  // Per channel: the points in the order they were added, filled only once an addition came
  // before the channel's last x; while empty and not `reordered_`, the graph's order is that order.
  std::vector<std::vector<PlotPoint>> addedOrder_;
  std::vector<bool> reordered_;
  // The value axis range as last placed, before tracking widened it.
  double baseLower_ = 0;
  double baseUpper_ = 0;
  bool trackingMovesAxes_ = false;
  bool tracking_ = true;
  AxisDragMode dragMode_ = AxisDragMode::Scroll;
  QCPAxis* draggedAxis_ = nullptr;
  QPoint dragStart_;
  double dragStartLower_ = 0;
  double dragStartUpper_ = 0;
  double dragCentre_ = 0;
};

}  // namespace veldar::ui
