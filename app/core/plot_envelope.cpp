#include "app/core/plot_envelope.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace veldar {

namespace {

// The first index from `from` on whose point lies beyond `key` (at or beyond it when `inclusive`).
// It gallops from `from` before halving, so finding the next column's end, a little way ahead,
// reads only points near it instead of probing the whole channel.
std::size_t firstBeyond(const SortedPlotPoints& points, std::size_t from, double key, bool inclusive) {
  const auto before = [&](std::size_t i) { return inclusive ? points.x(i) < key : points.x(i) <= key; };
  const std::size_t size = points.size();
  std::size_t step = 1;
  while (from + step < size && before(from + step - 1)) {
    from += step;
    step *= 2;
  }
  const auto indices = std::views::iota(from, std::min(from + step, size));
  return from + std::size_t(std::ranges::partition_point(indices, before) - indices.begin());
}

}  // namespace

PlotEnvelope BuildPlotEnvelope(const SortedPlotPoints& points, const PlotSummary& summary,
                               const EnvelopeColumns& columns) {
  PlotEnvelope envelope{columns, std::nullopt, {}, std::nullopt};
  std::size_t begin = firstBeyond(points, 0, columns.lower, true);
  if (begin > 0) envelope.before = PlotPoint{points.x(begin - 1), points.y(begin - 1)};
  for (int column = 0; column < columns.count; ++column) {
    const bool last = column + 1 == columns.count;
    const std::size_t end = firstBeyond(points, begin, last ? columns.upper : columns.edge(column + 1), !last);
    if (end > begin) envelope.columns.push_back({column, points.y(begin), points.y(end - 1), summary.range(begin, end, points)});
    begin = end;
  }
  if (begin < points.size()) envelope.after = PlotPoint{points.x(begin), points.y(begin)};
  return envelope;
}

std::vector<PlotPoint> EnvelopeLine(const PlotEnvelope& envelope) {
  std::vector<PlotPoint> line;
  line.reserve(envelope.columns.size() * 2 + 2);
  if (envelope.before) line.push_back(*envelope.before);
  const EnvelopeColumns& layout = envelope.layout;
  for (const EnvelopeColumn& column : envelope.columns) {
    const double left = layout.edge(column.index);
    const double width = layout.edge(column.index + 1) - left;
    if (!column.extremes.hasValues()) {
      line.push_back({left + width / 2, std::nan("")});
      continue;
    }
    const double min = column.extremes.min;
    const double max = column.extremes.max;
    const bool maxFirst = std::abs(column.first - max) < std::abs(column.first - min);
    line.push_back({left + width / 4, maxFirst ? max : min});
    line.push_back({left + width * 3 / 4, maxFirst ? min : max});
  }
  if (envelope.after) line.push_back(*envelope.after);
  return line;
}

}  // namespace veldar
