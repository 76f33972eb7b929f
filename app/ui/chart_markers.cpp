/*
 * Draws the draggable marker and limit lines of a plot as straight-line items, with a text box for
 * each marker and a tracer circle on the first graph. Every line is kept in lines_ with its
 * direction and group number, and the methods find lines by that group. updateTexts recomputes the
 * differences and the traced value whenever a line moves, a marker is shown, or the plot is about
 * to replot. The event filter on the plot takes left-button presses near a visible line and moves
 * that line with the mouse until the button is released.
 */
#include "app/ui/chart_markers.h"

#include <qcustomplot.h>

#include <QMouseEvent>

#include <cmath>

namespace veldar::ui {

namespace {

// Groups of lines: markers 1 to 3, then the two limits.
constexpr int kLimit1 = 4;
// Group numbers of the limit lines: both lines of limit 1 carry 4 and both lines of limit 2 carry
// 5, after marker groups 1 to 3.
constexpr int kLimit2 = 5;
// A press within this many pixels of a visible line grabs it.
constexpr double kGrabDistance = 5;  // pixels
constexpr double kLimit1AtStart = 75;
constexpr double kLimit2AtStart = 50;

const QColor kMarkerColour(0xf0, 0xf0, 0xf0);

QString number(double value) { return QString::number(value, 'g', 6); }

}  // namespace

ChartMarkers::ChartMarkers(QCustomPlot* plot) : QObject(plot), plot_(plot) {
  // Five marker lines plus four limit lines; reserving all nine up front keeps the addresses in
  // lines_ fixed, which dragged_ relies on.
  lines_.reserve(9);
  const QPen marker(kMarkerColour, 1, Qt::DashDotLine);
  addLine(true, 1, marker);
  addLine(true, 1, marker);
  addLine(false, 2, marker);
  addLine(false, 2, marker);
  addLine(false, 3, marker);
  // Limit lines are horizontal, two per limit, and are placed at 75 and 50 before anything is
  // shown.
  for (int i = 0; i < 2; ++i) addLine(true, kLimit1, QPen(Qt::red, 1.5, Qt::DashLine));
  for (int i = 0; i < 2; ++i) addLine(true, kLimit2, QPen(QColor(0x40, 0x80, 0xff), 1.5));
  placeLimits(kLimit1AtStart, kLimit2AtStart);

  for (int m = 0; m < kMarkerCount; ++m) {
    auto* text = new QCPItemText(plot);
    text->position->setType(QCPItemPosition::ptAxisRectRatio);
    text->position->setCoords(0.01, 0.02 + 0.08 * m);
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setColor(kMarkerColour);
    text->setBrush(QColor(0x10, 0x16, 0x1e, 220));
    text->setPadding(QMargins(4, 2, 4, 2));
    text->setVisible(false);
    texts_[std::size_t(m)] = text;
  }
  tracer_ = new QCPItemTracer(plot);
  tracer_->setStyle(QCPItemTracer::tsCircle);
  tracer_->setSize(9);
  tracer_->setPen(QPen(kMarkerColour, 1.5));
  tracer_->setVisible(false);
  // The filter sees the plot's own mouse events before the plot acts on them, so a grabbed line is
  // moved instead of the plot being panned.
  plot->installEventFilter(this);
  // Marker 3 reads the channel's value at its line, which new points can change.
  connect(plot, &QCustomPlot::beforeReplot, this, &ChartMarkers::updateTexts);
}

ChartMarkers::Line& ChartMarkers::addLine(bool horizontal, int group, const QPen& pen) {
  auto* item = new QCPItemStraightLine(plot_);
  item->setPen(pen);
  item->setSelectable(false);
  item->setVisible(false);
  return lines_.emplace_back(Line{item, horizontal, group});
}

void ChartMarkers::placeLine(const Line& line, double value) {
  if (line.horizontal) {
    line.item->point1->setCoords(0, value);
    line.item->point2->setCoords(1, value);
  } else {
    line.item->point1->setCoords(value, 0);
    line.item->point2->setCoords(value, 1);
  }
}

double ChartMarkers::lineValue(const Line& line) const {
  return line.horizontal ? line.item->point1->coords().y() : line.item->point1->coords().x();
}

void ChartMarkers::setMarkerVisible(int marker, bool visible) {
  int placed = 0;
  for (Line& line : lines_) {
    if (line.marker != marker) continue;
    // Only a line that was hidden is repositioned; showing a marker that is already visible leaves
    // its lines where they were.
    if (visible && !line.item->visible()) {
      // Spread the marker's lines over the visible range: at a third and two thirds, or the centre.
      const QCPRange range = line.horizontal ? plot_->yAxis->range() : plot_->xAxis->range();
      // With a visible range of 0 to 90, marker 1's two lines go to 30 and 60, while marker 3's
      // single line goes to 45.
      const double share = marker == 3 ? 0.5 : (++placed) / 3.0;
      placeLine(line, range.lower + share * range.size());
    }
    line.item->setVisible(visible);
  }
  // Markers are numbered from 1, so marker m's text is texts_[m - 1]; the marker must be 1 to 3.
  texts_[std::size_t(marker - 1)]->setVisible(visible);
  updateTexts();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool ChartMarkers::markerVisible(int marker) const { return texts_[std::size_t(marker - 1)]->visible(); }

QString ChartMarkers::markerText(int marker) const { return texts_[std::size_t(marker - 1)]->text(); }

void ChartMarkers::setLimitsVisible(bool visible) {
  for (Line& line : lines_) {
    if (line.marker >= kLimit1) line.item->setVisible(visible);
  }
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

// The last line added belongs to limit 2, and all limit lines are shown and hidden together, so
// its state stands for every limit.
bool ChartMarkers::limitsVisible() const { return lines_.back().item->visible(); }

void ChartMarkers::placeLimits(double limit1, double limit2) {
  for (const Line& line : lines_) {
    if (line.marker == kLimit1) placeLine(line, limit1);
    if (line.marker == kLimit2) placeLine(line, limit2);
  }
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

double ChartMarkers::limitValue(int limit) const {
  for (const Line& line : lines_) {
    // Limit 1 maps to group 4 and limit 2 to group 5; the first line of that group is read.
    if (line.marker == kLimit1 - 1 + limit) return lineValue(line);
  }
  return 0;
}

void ChartMarkers::updateTexts() {
  double values[2] = {0, 0};
  for (int marker = 1; marker <= 2; ++marker) {
    int n = 0;
    for (const Line& line : lines_) {
      // Markers 1 and 2 each have exactly two lines, so n reaches at most 2; the text shows their
      // absolute difference.
      if (line.marker == marker) values[n++] = lineValue(line);
    }
    texts_[std::size_t(marker - 1)]->setText(QStringLiteral("%1: %2").arg(marker == 1 ? QStringLiteral("ΔY") : QStringLiteral("ΔX"),
                                                                     number(std::abs(values[1] - values[0]))));
  }
  for (const Line& line : lines_) {
    if (line.marker != 3) continue;
    const double x = lineValue(line);
    QString text = QStringLiteral("X: %1").arg(number(x));
    // The tracer marks the first channel's point nearest the line, when the channel has points.
    QCPGraph* channel = plot_->graphCount() > 0 ? plot_->graph(0) : nullptr;
    // The tracer is shown only for a visible marker 3 over a non-empty first graph; otherwise the
    // text carries just the X.
    const bool onPoint = line.item->visible() && channel != nullptr && !channel->data()->isEmpty();
    if (onPoint) {
      if (tracer_->graph() != channel) tracer_->setGraph(channel);
      tracer_->setGraphKey(x);
      tracer_->updatePosition();
      text += QStringLiteral("   Y: %1").arg(number(tracer_->position->value()));
    }
    tracer_->setVisible(onPoint);
    texts_[2]->setText(text);
  }
}

ChartMarkers::Line* ChartMarkers::lineAt(const QPointF& pos) {
  // Presses outside the axis rectangle, on axes or margins, never grab a line.
  if (!plot_->axisRect()->rect().contains(pos.toPoint())) return nullptr;
  for (Line& line : lines_) {
    if (!line.item->visible()) continue;
    const double pixel = line.horizontal ? plot_->yAxis->coordToPixel(lineValue(line)) : plot_->xAxis->coordToPixel(lineValue(line));
    // The first visible line within reach wins, and lines_ lists markers before limits, so a
    // marker takes precedence where lines overlap.
    if (std::abs(pixel - (line.horizontal ? pos.y() : pos.x())) <= kGrabDistance) return &line;
  }
  return nullptr;
}

bool ChartMarkers::eventFilter(QObject* watched, QEvent* event) {
  if (watched != plot_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a press that grabs a line is consumed; any other press goes on to the plot.
      dragged_ = mouse->button() == Qt::LeftButton ? lineAt(mouse->position()) : nullptr;
      return dragged_ != nullptr;
    }
    case QEvent::MouseMove: {
      if (dragged_ == nullptr) return false;
      const QPointF pos = static_cast<QMouseEvent*>(event)->position();
      placeLine(*dragged_, dragged_->horizontal ? plot_->yAxis->pixelToCoord(pos.y()) : plot_->xAxis->pixelToCoord(pos.x()));
      updateTexts();
      plot_->replot(QCustomPlot::rpQueuedReplot);
      return true;
    }
    case QEvent::MouseButtonRelease:
      // A release ends the drag and is consumed only when a line was being dragged.
      if (dragged_ == nullptr) return false;
      dragged_ = nullptr;
      return true;
    default:
      return false;
  }
}

}  // namespace veldar::ui
