/*
 * Keeps a QCPGraph's points together with a PlotSummary of their values and, when drawing, swaps
 * the plain line data for an envelope line if too many points fall in each pixel column. Points
 * added in key order at the end extend the summary one value at a time; any other insertion
 * rebuilds it from all points. GraphPoints exposes the container to the summary code without
 * copying it, and is only used while the container is unchanged.
 */
#include "app/ui/envelope_graph.h"

#include <algorithm>
#include <cmath>

namespace veldar::ui {

namespace {

// A graph's points as the summary reads them.
class GraphPoints : public SortedPlotPoints {
 public:
  explicit GraphPoints(const QCPGraphDataContainer& data) : begin_(data.constBegin()), size_(std::size_t(data.size())) {}
  std::size_t size() const override { return size_; }
  double x(std::size_t index) const override { return (begin_ + qsizetype(index))->key; }
  double y(std::size_t index) const override { return (begin_ + qsizetype(index))->value; }

 private:
  QCPGraphDataContainer::const_iterator begin_;
  std::size_t size_;
};

}  // namespace

EnvelopeGraph::EnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

void EnvelopeGraph::appendPoint(double x, double y) {
  // Tested before adding, against the last key; a key equal to the last one still counts as
  // appended.
  const bool atTheEnd = mDataContainer->isEmpty() || x >= (mDataContainer->constEnd() - 1)->key;
  mDataContainer->add(QCPGraphData(x, y));
  if (atTheEnd) {
    summary_.append(y);
  } else {
    rebuildSummary();
  }
}

void EnvelopeGraph::addPoints(const QVector<QCPGraphData>& points) {
  if (points.isEmpty()) return;
  const bool sorted = std::is_sorted(points.cbegin(), points.cend(), qcpLessThanSortKey<QCPGraphData>);
  // Sorted points from the last key on go after the others. (When every key, old and new, is the
  // same, the container puts them in front instead; ranges of keys cannot tell the two apart.)
  const QCPGraphDataContainer& data = *mDataContainer;
  // Only a batch that is sorted and starts at or after the current last key can be summarised by
  // appending; anything else falls back to a full rebuild.
  const bool appended = sorted && (data.isEmpty() || points.constFirst().key >= (data.constEnd() - 1)->key);
  mDataContainer->add(points, sorted);
  if (appended) {
    for (const QCPGraphData& point : points) summary_.append(point.value);
  } else {
    rebuildSummary();
  }
}

void EnvelopeGraph::copyPoints(const EnvelopeGraph& source) {
  mDataContainer->set(*source.mDataContainer);
  summary_ = source.summary_;
}

void EnvelopeGraph::clearPoints() {
  mDataContainer->clear();
  summary_.clear();
}

void EnvelopeGraph::rebuildSummary() { summary_.rebuild(GraphPoints(*mDataContainer)); }

std::optional<PlotEnvelope> EnvelopeGraph::envelopeInView() const {
  const QCPAxis* keyAxis = mKeyAxis.data();
  if (keyAxis == nullptr || keyAxis->scaleType() != QCPAxis::stLinear) return std::nullopt;
  if (!selection().isEmpty()) return std::nullopt;  // selected parts are drawn each from its own points
  // A size mismatch means points were added or removed through data(), so the summary cannot be
  // used and every point is drawn.
  if (summary_.size() != std::size_t(mDataContainer->size())) return std::nullopt;  // changed through data()
  const QCPRange range = keyAxis->range();
  const int columns = int(std::lround(std::abs(keyAxis->coordToPixel(range.upper) - keyAxis->coordToPixel(range.lower))));
  const auto inView = mDataContainer->findEnd(range.upper, false) - mDataContainer->findBegin(range.lower, false);
  // For example, an axis 800 pixels wide with 3200 points in range draws every point; 3201 points
  // or more switch to the envelope.
  if (columns < 1 || inView <= qsizetype(kPointsPerColumn) * columns) return std::nullopt;
  return BuildPlotEnvelope(GraphPoints(*mDataContainer), summary_, {range.lower, range.upper, columns});
}

void EnvelopeGraph::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                         const QCPGraphDataContainer::const_iterator& begin,
                                         const QCPGraphDataContainer::const_iterator& end) const {
  const std::optional<PlotEnvelope> envelope = envelopeInView();
  if (!envelope) {
    // Without an envelope, the base graph draws the requested range as usual.
    QCPGraph::getOptimizedLineData(lineData, begin, end);
    return;
  }
  // The envelope already covers the axis's visible range, so begin and end are not consulted.
  const std::vector<PlotPoint> line = EnvelopeLine(*envelope);
  lineData->clear();
  lineData->reserve(qsizetype(line.size()));
  for (const PlotPoint& point : line) lineData->append(QCPGraphData(point.x, point.y));
}

}  // namespace veldar::ui
