#include "app/core/plot_envelope.h"

#include <algorithm>
#include <cmath>

namespace veldar {

namespace {

// Finds where keys cross into the columns. The points' average spacing tells where a key should
// be; the search gallops outward from there before halving, so evenly spread points (readings at a
// steady rate) cost a few reads near the answer and uneven ones no more than a search from `from`.
class KeyFinder {
 public:
  explicit KeyFinder(const SortedPlotPoints& points) : points_(points), size_(points.size()) {
    if (size_ > 1) {
      first_ = points.x(0);
      const double span = points.x(size_ - 1) - first_;
      if (span > 0) perKey_ = double(size_ - 1) / span;
    }
  }

  // The first index from `from` on whose point lies beyond `key` (at or beyond it when `inclusive`).
  std::size_t firstBeyond(std::size_t from, double key, bool inclusive) const {
    const auto before = [&](std::size_t i) { return inclusive ? points_.x(i) < key : points_.x(i) <= key; };
    const double estimate = (key - first_) * perKey_;
    const std::size_t guess =
        std::clamp(estimate > 0 ? std::size_t(std::min(estimate, double(size_))) : std::size_t(0), from, size_);
    // Every index below `low` is before the key, none from `high` on.
    std::size_t low = from;
    std::size_t high = size_;
    if (guess < size_ && before(guess)) {
      low = guess + 1;
      for (std::size_t step = 1; low + step - 1 < high; step *= 2) {
        if (!before(low + step - 1)) {
          high = low + step - 1;
          break;
        }
        low += step;
      }
    } else {
      high = guess;
      for (std::size_t step = 1; high >= low + step; step *= 2) {
        if (before(high - step)) {
          low = high - step + 1;
          break;
        }
        high -= step;
      }
    }
    // Binary search within the bracket for the first index not before the key.
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (before(middle)) low = middle + 1;
      else high = middle;
    }
    return low;
  }

 private:
  const SortedPlotPoints& points_;
  std::size_t size_;
  double first_ = 0;
  double perKey_ = 0;
};

}  // namespace

PlotEnvelope BuildPlotEnvelope(const SortedPlotPoints& points, const PlotSummary& summary,
                               const EnvelopeColumns& columns) {
  PlotEnvelope envelope{columns, std::nullopt, {}, std::nullopt};
  const KeyFinder finder(points);
  std::size_t begin = finder.firstBeyond(0, columns.lower, true);
  if (begin > 0) envelope.before = PlotPoint{points.x(begin - 1), points.y(begin - 1)};
  for (int column = 0; column < columns.count; ++column) {
    const bool last = column + 1 == columns.count;
    const std::size_t end = finder.firstBeyond(begin, last ? columns.upper : columns.edge(column + 1), !last);
    if (end > begin) envelope.columns.push_back({column, points.y(begin), summary.range(begin, end, points)});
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
