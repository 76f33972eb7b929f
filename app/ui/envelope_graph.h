// EnvelopeGraph: a plot channel that redraws in about the same time whatever its number of points.
// It keeps every point in its data container, so the .plt files, the markers, rescaling and
// zoomed-in views see the real points, and beside them a PlotSummary kept up to date as points
// arrive. When the key axis's range holds more than kPointsPerColumn points per pixel column, the
// line is drawn through the per-column envelope built from the summary instead of every point.
//
// Points must be added and removed through the methods below so that the summary follows; points
// changed behind its back (through data()) are drawn one by one, as by a plain graph.
#pragma once

#include "app/core/plot_data_file.h"
#include "app/core/plot_summary.h"

#include <qcustomplot.h>

#include <optional>
#include <vector>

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

  // What the line is drawn through for the key axis's range and width: the envelope when there
  // are enough points in view, otherwise nothing (every point is drawn).
  std::optional<std::vector<PlotPoint>> envelopeInView() const;

 protected:
  void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override;

 private:
  void rebuildSummary();

  PlotSummary summary_;
};

}  // namespace veldar::ui
