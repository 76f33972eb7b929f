// The envelope of a channel's points over a key range split into equal pixel columns, built from
// the channel's PlotSummary in O(columns * log n) whatever the number of points: what a plot draws
// instead of every point once a column holds many of them.
//
// Column c covers the keys from edge(c) up to edge(c + 1); the last column includes `upper`. Per
// column, in x order:
// - no point: nothing;
// - one point: that point;
// - several points without a value (all y NaN): one NaN point in the middle, so the line breaks;
// - otherwise: two points at a quarter and three quarters of the column holding the smallest and the
//   largest y, the one nearer the previous column's last y first, so the line runs on smoothly.
// The last point before `lower` and the first after `upper` come first and last, so the line
// leaves the view towards them as it would with every point drawn.
#pragma once

#include "app/core/plot_data_file.h"
#include "app/core/plot_summary.h"

#include <vector>

namespace veldar {

struct EnvelopeColumns {
  double lower = 0;
  double upper = 0;
  int count = 0;

  double edge(int column) const { return lower + (upper - lower) * column / count; }
};

// `summary` must summarise `points`; `columns` needs lower < upper and a positive count.
std::vector<PlotPoint> BuildPlotEnvelope(const SortedPlotPoints& points, const PlotSummary& summary,
                                         const EnvelopeColumns& columns);

}  // namespace veldar
