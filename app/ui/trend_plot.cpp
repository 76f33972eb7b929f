/*
 * Wraps a QCustomPlot whose graphs are EnvelopeGraphs and treats each as a channel with a running
 * extent and a record of the order its points arrived in. Points go in through append or
 * addPoints, which note the order, widen the extent and schedule a redraw; the single-shot timer
 * then runs replotNow, which moves the axes after the data when tracking and refreshes the
 * accessible text. The y axis's rangeChanged stores each range not set by tracking as the base
 * that tracking widens. Axis drags and the selection rectangle go through userMovedAxes, which
 * stops tracking.
 */
#include "app/ui/trend_plot.h"

#include "app/ui/envelope_graph.h"
#include "app/ui/instrument_accessibility.h"

#include <qcustomplot.h>

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veldar::ui {

namespace {

// Dragging by one pixel scales an axis by 1 %.
constexpr double kZoomPerPixel = 1.01;

}  // namespace

// The per-channel vectors are sized from the graphs present now; graphs added later are not
// channels.
TrendPlot::TrendPlot(QCustomPlot* plot, int replotInterval)
    : QObject(plot),
      plot_(plot),
      replotTimer_(new QTimer(this)),
      extents_(std::size_t(plot->graphCount())),
      addedOrder_(std::size_t(plot->graphCount())),
      reordered_(std::size_t(plot->graphCount()), false),
      baseLower_(plot->yAxis->range().lower),
      baseUpper_(plot->yAxis->range().upper) {
  for (int i = 0; i < plot->graphCount(); ++i) channels_.push_back(qobject_cast<EnvelopeGraph*>(plot->graph(i)));
  Q_ASSERT(std::ranges::find(channels_, nullptr) == channels_.end());
  InstallInstrumentAccessibility();
  replotTimer_->setSingleShot(true);
  replotTimer_->setInterval(replotInterval);
  connect(replotTimer_, &QTimer::timeout, this, &TrendPlot::replotNow);
  for (int i = 0; i < plot->graphCount(); ++i) plot->graph(i)->setAdaptiveSampling(true);
  // Axis dragging is ours; the plot's own range interactions stay off.
  plot->setInteractions(QCP::Interactions());
  plot->installEventFilter(this);
  // A rectangle zoom counts as the user moving the axes.
  connect(plot->selectionRect(), &QCPSelectionRect::accepted, this, &TrendPlot::userMovedAxes);
  connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this](const QCPRange& range) {
    // Ranges set by trackData are skipped, so the base stays the range the program or user placed.
    if (trackingMovesAxes_) return;
    baseLower_ = range.lower;
    baseUpper_ = range.upper;
  });
  updateAccessibleText();
}

void TrendPlot::widen(ChannelExtent& extent, double y) {
  // last takes NaN too, so a channel whose latest value is NaN is left out of the accessible text,
  // while min and max ignore it.
  extent.last = y;
  if (std::isnan(y)) return;
  extent.min = std::min(extent.min, y);
  extent.max = std::max(extent.max, y);
}

void TrendPlot::noteAdded(int index, std::span<const PlotPoint> points) {
  std::vector<PlotPoint>& order = addedOrder_[std::size_t(index)];
  if (!reordered_[std::size_t(index)]) {
    const QSharedPointer<QCPGraphDataContainer> data = channel(index)->data();
    const auto byX = [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; };
    // With a last x of 5, a new point at 3 is not at the end: the graph's current points are
    // copied once and every later addition is appended to that copy.
    const bool atTheEnd = points.empty() || data->isEmpty() || points.front().x >= (data->constEnd() - 1)->key;
    if (atTheEnd && std::is_sorted(points.begin(), points.end(), byX)) return;
    order = pointsInAddedOrder(index);
    reordered_[std::size_t(index)] = true;
  }
  order.insert(order.end(), points.begin(), points.end());
}

void TrendPlot::append(int index, double x, double y) {
  const PlotPoint point{x, y};
  // noteAdded runs before the graph gets the point, so a copy it makes holds only the earlier
  // points.
  noteAdded(index, {&point, 1});
  channel(index)->appendPoint(x, y);
  widen(extents_[std::size_t(index)], y);
  scheduleReplot();
}

void TrendPlot::addPoints(int index, std::span<const PlotPoint> points) {
  noteAdded(index, points);
  QVector<QCPGraphData> data;
  data.reserve(qsizetype(points.size()));
  for (const PlotPoint& point : points) {
    data.append(QCPGraphData(point.x, point.y));
    widen(extents_[std::size_t(index)], point.y);
  }
  channel(index)->addPoints(data);
  scheduleReplot();
}

void TrendPlot::recomputeExtent(int index) {
  ChannelExtent& extent = extents_[std::size_t(index)];
  extent = ChannelExtent();
  // last becomes the value of the point with the largest x, which need not be the last one added.
  for (const QCPGraphData& point : *channel(index)->data()) widen(extent, point.value);
}

void TrendPlot::copyChannel(int index, const TrendPlot& source, int sourceIndex) {
  channel(index)->copyPoints(*source.channel(sourceIndex));
  addedOrder_[std::size_t(index)] = source.addedOrder_[std::size_t(sourceIndex)];
  // The order record moves with the points, so the copy keeps the source's order of addition.
  reordered_[std::size_t(index)] = source.reordered_[std::size_t(sourceIndex)];
  recomputeExtent(index);
  scheduleReplot();
}

void TrendPlot::clearChannel(int index) {
  channel(index)->clearPoints();
  addedOrder_[std::size_t(index)].clear();
  // With no points, the graph's order is again the order of addition.
  reordered_[std::size_t(index)] = false;
  extents_[std::size_t(index)] = ChannelExtent();
  scheduleReplot();
}

void TrendPlot::clearAll() {
  for (int i = 0; i < channelCount(); ++i) clearChannel(i);
}

std::vector<PlotPoint> TrendPlot::pointsInAddedOrder(int index) const {
  if (reordered_[std::size_t(index)]) return addedOrder_[std::size_t(index)];
  std::vector<PlotPoint> points;
  points.reserve(std::size_t(channel(index)->data()->size()));
  for (const QCPGraphData& point : *channel(index)->data()) points.push_back({point.key, point.value});
  return points;
}

std::vector<PlotChannel> TrendPlot::channelData() const {
  std::vector<PlotChannel> channels;
  for (int i = 0; i < channelCount(); ++i) channels.push_back(PlotChannel{channel(i)->name(), pointsInAddedOrder(i)});
  return channels;
}

void TrendPlot::setTracking(bool on) {
  tracking_ = on;
  if (on) scheduleReplot();
}

void TrendPlot::setSpan(QCPAxis* axis, double span) {
  // The negated test also rejects NaN.
  if (!(span > 0)) return;
  axis->setRange(axis->range().lower, axis->range().lower + span);
  scheduleReplot();
}

void TrendPlot::setMinimum(QCPAxis* axis, double minimum) {
  axis->setRange(minimum, minimum + axis->range().size());
  scheduleReplot();
}

void TrendPlot::autoScale() {
  // rescaleAxes(true) fits only visible graphs; the new y range becomes the base through the
  // rangeChanged handler.
  plot_->rescaleAxes(true);
  tracking_ = true;
  scheduleReplot();
}

void TrendPlot::zoom(double factor) {
  plot_->xAxis->scaleRange(factor);
  plot_->yAxis->scaleRange(factor);
  userMovedAxes();
}

void TrendPlot::scheduleReplot() {
  if (!replotTimer_->isActive()) replotTimer_->start();
}

void TrendPlot::replotNow() {
  trackData();
  plot_->replot();
  updateAccessibleText();
}

void TrendPlot::trackData() {
  if (!tracking_) return;
  bool any = false;
  double lastX = 0;
  double low = baseLower_;
  double high = baseUpper_;
  for (int i = 0; i < channelCount(); ++i) {
    const QSharedPointer<QCPGraphDataContainer> data = channel(i)->data();
    if (data->isEmpty()) continue;
    // The graph keeps points sorted by x, so its last point has the largest x; hidden channels
    // count too.
    lastX = any ? std::max(lastX, (data->constEnd() - 1)->key) : (data->constEnd() - 1)->key;
    any = true;
    const ChannelExtent& extent = extents_[std::size_t(i)];
    if (channel(i)->visible() && extent.hasValues()) {
      low = std::min(low, extent.min);
      high = std::max(high, extent.max);
    }
  }
  // Marks the next range changes as tracking's own so the handler leaves the base alone.
  trackingMovesAxes_ = true;
  const QCPRange x = plot_->xAxis->range();
  // X only scrolls forward, keeping its span: range 0..10 and a last x of 12 give 2..12.
  if (any && lastX > x.upper) plot_->xAxis->setRange(lastX - x.size(), lastX);
  // Cleared or hidden data lets the value axis shrink back towards its placed range.
  if (plot_->yAxis->range() != QCPRange(low, high)) plot_->yAxis->setRange(low, high);
  trackingMovesAxes_ = false;
}

void TrendPlot::updateAccessibleText() {
  QStringList latest;
  for (int i = 0; i < channelCount(); ++i) {
    const double last = extents_[std::size_t(i)].last;
    if (channel(i)->visible() && !std::isnan(last)) latest << QStringLiteral("%1 %2").arg(channel(i)->name()).arg(last, 0, 'g', 6);
  }
  plot_->setAccessibleDescription(latest.join(QStringLiteral(", ")));
}

void TrendPlot::userMovedAxes() {
  tracking_ = false;
  emit axesMovedByUser();
  // Queued, so several moves within one event loop pass draw once.
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

QCPAxis* TrendPlot::axisAt(const QPoint& pos) const {
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
    // The x axis is tested first; selectTest gives a negative result when the point misses.
    if (axis->visible() && axis->selectTest(QPointF(pos), false) >= 0) return axis;
  }
  return nullptr;
}

bool TrendPlot::eventFilter(QObject* watched, QEvent* event) {
  if (watched != plot_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a left press on a visible axis is taken; everything else reaches the plot.
      if (mouse->button() != Qt::LeftButton) return false;
      draggedAxis_ = axisAt(mouse->position().toPoint());
      if (draggedAxis_ == nullptr) return false;
      dragStart_ = mouse->position().toPoint();
      dragStartLower_ = draggedAxis_->range().lower;
      dragStartUpper_ = draggedAxis_->range().upper;
      const bool horizontal = draggedAxis_->orientation() == Qt::Horizontal;
      // The value under the press point is the fixed point of a zoom drag.
      dragCentre_ = draggedAxis_->pixelToCoord(horizontal ? dragStart_.x() : dragStart_.y());
      return true;
    }
    case QEvent::MouseMove:
      if (draggedAxis_ == nullptr) return false;
      dragAxis(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    case QEvent::MouseButtonRelease:
      if (draggedAxis_ == nullptr) return false;
      draggedAxis_ = nullptr;
      return true;
    default:
      return false;
  }
}

void TrendPlot::dragAxis(const QPoint& pos) {
  const bool horizontal = draggedAxis_->orientation() == Qt::Horizontal;
  // Pixels moved to the right or upwards.
  const double pixels = horizontal ? pos.x() - dragStart_.x() : dragStart_.y() - pos.y();
  const double length = std::max(1, horizontal ? plot_->axisRect()->width() : plot_->axisRect()->height());
  if (dragMode_ == AxisDragMode::Scroll) {
    // Computed from the values at the press, so repeated moves do not drift: dragging right by the
    // axis's full length shifts the range down by one span, the data following the pointer.
    const double shift = -pixels / length * (dragStartUpper_ - dragStartLower_);
    draggedAxis_->setRange(dragStartLower_ + shift, dragStartUpper_ + shift);
  } else {
    // Right or up by 100 pixels gives 1.01^−100 ≈ 0.37, showing 37 % of the span around the press
    // point; the other way zooms out.
    const double factor = std::pow(kZoomPerPixel, -pixels);
    draggedAxis_->setRange(dragCentre_ + (dragStartLower_ - dragCentre_) * factor,
                           dragCentre_ + (dragStartUpper_ - dragCentre_) * factor);
  }
  // Every move stops tracking and emits axesMovedByUser again.
  userMovedAxes();
}

}  // namespace veldar::ui
