// EnvelopeGraph: a plot channel that redraws in about the same time whatever its number of points.
// It keeps every point in its data container, so the .plt files, the markers, rescaling and
// zoomed-in views see the real points, and beside them a PlotSummary kept up to date as points
// arrive. When the key axis's range holds more than kPointsPerColumn points per pixel column, its
// line runs through the per-column envelope built from the summary instead of every point: in each
// column a stroke from the minimum to the maximum, which covers the same pixels as a line through
// every point.
//
// Points must be added and removed through the methods below so that the summary follows; points
// changed behind its back (through data()) are drawn one by one, as by a plain graph; so is a
// graph with a selection, which the channels of this program never have.
#pragma once

#include "app/core/plot_envelope.h"

#include <qcustomplot.h>

#include <optional>

namespace veldar::ui {

class EnvelopeGraph : public QCPGraph {
  Q_OBJECT
 public:
  static constexpr int kPointsPerColumn = 4;

  EnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

  // A point at or beyond the last x costs amortised O(1); one before it re-summarises the channel.
  void appendPoint(double x, double y);
  // Points in any order.
  void addPoints(const QVector<QCPGraphData>& points);
  void copyPoints(const EnvelopeGraph& source);
  void clearPoints();

  // The envelope drawn for the key axis's range, one column per pixel; none when every point is
  // drawn instead.
  std::optional<PlotEnvelope> envelopeInView() const;

 protected:
  void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override;

 private:
  void rebuildSummary();

  PlotSummary summary_;
};

}  // namespace veldar::ui
