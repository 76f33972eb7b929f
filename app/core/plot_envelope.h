// The envelope of a channel's points over a key range split into equal pixel columns, built from
// the channel's PlotSummary in O(columns * log n) whatever the number of points: what a plot draws
// instead of every point once a column holds many of them. Per column that holds points it gives
// their smallest and largest y and the y of the first of them, which is what a line through every
// point shows at that width: a vertical stroke from the minimum to the maximum, entered from the
// side of the first point.
#pragma once

#include "app/core/plot_data_file.h"
#include "app/core/plot_summary.h"

#include <optional>
#include <vector>

namespace veldar {

// The key range [lower, upper] in `count` equal columns: column c covers the keys from edge(c) up
// to edge(c + 1); the last column includes `upper`.
struct EnvelopeColumns {
  double lower = 0;
  double upper = 0;
  int count = 0;

  double edge(int column) const { return lower + (upper - lower) * column / count; }
};

struct EnvelopeColumn {
  int index = 0;
  double first = 0;  // the y of the column's first point (NaN for a point without a value)
  YRange extremes;   // empty when none of its points has a value
};

struct PlotEnvelope {
  EnvelopeColumns layout;
  std::optional<PlotPoint> before;     // the last point before `lower`, where the line comes from
  std::vector<EnvelopeColumn> columns;  // the columns that hold points, left to right
  std::optional<PlotPoint> after;      // the first point after `upper`, where the line goes to
};

// `summary` must summarise `points`; `columns` needs lower < upper and a positive count.
PlotEnvelope BuildPlotEnvelope(const SortedPlotPoints& points, const PlotSummary& summary,
                               const EnvelopeColumns& columns);

// The points a line is drawn through to show the envelope, in x order: `before`; per column the
// extreme nearer its first point at a quarter of the column and the other at three quarters (one
// NaN point, a break in the line, for a column without values); `after`.
std::vector<PlotPoint> EnvelopeLine(const PlotEnvelope& envelope);

}  // namespace veldar
