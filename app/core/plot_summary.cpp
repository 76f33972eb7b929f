#include "app/core/plot_summary.h"

namespace veldar {

namespace {

YRange scan(std::size_t begin, std::size_t end, const SortedPlotPoints& points) {
  YRange range;
  for (std::size_t i = begin; i < end; ++i) range.add(points.y(i));
  return range;
}

}  // namespace

void PlotSummary::append(double y) {
  open_.add(y);
  if (++count_ % kFirstBucket != 0) return;
  // A completed bucket goes into the first level; every second bucket of a level completes one of
  // the level above.
  YRange bucket = open_;
  open_ = YRange();
  for (std::size_t level = 0;; ++level) {
    if (level == levels_.size()) levels_.emplace_back();
    std::vector<YRange>& buckets = levels_[level];
    buckets.push_back(bucket);
    if (buckets.size() % 2 != 0) return;
    bucket = buckets[buckets.size() - 2];
    bucket.add(buckets.back());
  }
}

void PlotSummary::rebuild(const SortedPlotPoints& points) {
  clear();
  const std::size_t count = points.size();
  for (std::size_t i = 0; i < count; ++i) append(points.y(i));
}

void PlotSummary::clear() {
  count_ = 0;
  open_ = YRange();
  levels_.clear();
}

YRange PlotSummary::range(std::size_t begin, std::size_t end, const SortedPlotPoints& points) const {
  // The first-level buckets lying wholly inside [begin, end); the points before and after them are
  // read one by one.
  std::size_t low = (begin + kFirstBucket - 1) / kFirstBucket;
  std::size_t high = end / kFirstBucket;
  if (low >= high) return scan(begin, end, points);
  YRange result = scan(begin, low * kFirstBucket, points);
  result.add(scan(high * kFirstBucket, end, points));
  // Climb the levels, taking a bucket at either end whenever it is not half of a bucket above.
  for (std::size_t level = 0; low < high; ++level, low /= 2, high /= 2) {
    const std::vector<YRange>& buckets = levels_[level];
    if (low % 2 != 0) result.add(buckets[low++]);
    if (high % 2 != 0) result.add(buckets[--high]);
  }
  return result;
}

}  // namespace veldar
