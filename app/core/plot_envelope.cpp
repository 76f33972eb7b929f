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

std::vector<PlotPoint> BuildPlotEnvelope(const SortedPlotPoints& points, const PlotSummary& summary,
                                         const EnvelopeColumns& columns) {
  std::vector<PlotPoint> envelope;
  envelope.reserve(std::size_t(columns.count) * 2 + 2);
  const auto point = [&](std::size_t i) { return PlotPoint{points.x(i), points.y(i)}; };

  std::size_t begin = firstBeyond(points, 0, columns.lower, true);
  double previous = std::nan("");
  if (begin > 0) {
    envelope.push_back(point(begin - 1));
    previous = envelope.back().y;
  }
  const double width = (columns.upper - columns.lower) / columns.count;
  for (int column = 0; column < columns.count; ++column) {
    const bool last = column + 1 == columns.count;
    const std::size_t end = firstBeyond(points, begin, last ? columns.upper : columns.edge(column + 1), !last);
    const double left = columns.edge(column);
    if (end - begin == 1) {
      envelope.push_back(point(begin));
      previous = envelope.back().y;
    } else if (end > begin) {
      const YRange extremes = summary.range(begin, end, points);
      if (!extremes.hasValues()) {
        envelope.push_back({left + width / 2, std::nan("")});
        previous = std::nan("");
      } else {
        const bool maxFirst = std::abs(previous - extremes.max) < std::abs(previous - extremes.min);
        envelope.push_back({left + width / 4, maxFirst ? extremes.max : extremes.min});
        envelope.push_back({left + width * 3 / 4, maxFirst ? extremes.min : extremes.max});
        previous = envelope.back().y;
      }
    }
    begin = end;
  }
  if (begin < points.size()) envelope.push_back(point(begin));
  return envelope;
}

}  // namespace veldar
