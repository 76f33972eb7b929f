// TrendPlot: what every live plot of the program does with its QCustomPlot: channels that receive
// points in time order, their running minimum, maximum and last value, axes that track new data
// until the user moves them, dragging on an axis to scroll or zoom it, and redraws gathered on a
// timer so that a burst of points costs one redraw.
#pragma once

#include "app/core/plot_data_file.h"

#include <QObject>
#include <QPoint>

#include <limits>
#include <span>
#include <vector>

class QCPAxis;
class QCPGraph;
class QCPRange;
class QCustomPlot;
class QTimer;

namespace veldar::ui {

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
  // The plot's graphs are the channels. Redraws are gathered over `replotInterval` milliseconds.
  explicit TrendPlot(QCustomPlot* plot, int replotInterval = 100);

  QCustomPlot* plot() const { return plot_; }
  int channelCount() const;
  QCPGraph* channel(int index) const;
  const ChannelExtent& extent(int index) const { return extents_[std::size_t(index)]; }

  // A live point; x must not be below the channel's last x, so the point is simply appended.
  void append(int index, double x, double y);
  // Points in any order (from a file): added to what the channel holds.
  void addPoints(int index, std::span<const PlotPoint> points);
  // Replaces a channel's points with another channel's.
  void copyChannel(int index, const QCPGraph& source);
  void clearChannel(int index);
  void clearAll();
  std::vector<PlotChannel> channelData() const;

  // The axes follow new data: X scrolls to show the latest point, Y widens to the data's extremes.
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
  void widen(ChannelExtent& extent, double y);
  void recomputeExtent(int index);
  QCPAxis* axisAt(const QPoint& pos) const;
  void dragAxis(const QPoint& pos);
  void userMovedAxes();

  QCustomPlot* plot_;
  QTimer* replotTimer_;
  std::vector<ChannelExtent> extents_;
  bool tracking_ = true;
  AxisDragMode dragMode_ = AxisDragMode::Scroll;
  QCPAxis* draggedAxis_ = nullptr;
  QPoint dragStart_;
  double dragStartLower_ = 0;
  double dragStartUpper_ = 0;
  double dragCentre_ = 0;
};

}  // namespace veldar::ui
