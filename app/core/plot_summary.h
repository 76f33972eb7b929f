// PlotSummary: a multi-resolution minimum/maximum summary of one channel's y values, in x order,
// so that the extremes of any run of points cost O(log n) instead of a scan.
//
// Level k holds one bucket per complete run of kFirstBucket * 2^k points, aligned to multiples of
// that size; a bucket holds the minimum and maximum y of its points (NaN values, the points without
// a value, are left out). Only complete buckets are kept: points past the last complete first-level
// bucket are read from the points themselves. Appending a point is amortised O(1); the buckets of
// all levels take about 2 * 16 / kFirstBucket bytes per point.
// The points themselves belong to the caller, who hands them in through SortedPlotPoints.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace veldar {

// Read access to a channel's points in x order (ties in any order).
class SortedPlotPoints {
 public:
  virtual ~SortedPlotPoints() = default;
  virtual std::size_t size() const = 0;
  virtual double x(std::size_t index) const = 0;
  virtual double y(std::size_t index) const = 0;
};

// The smallest and largest y of some points; empty (min > max) when none has a value.
struct YRange {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();

  bool hasValues() const { return min <= max; }
  void add(double y) {
    if (y < min) min = y;
    if (y > max) max = y;
  }
  void add(const YRange& other) {
    if (other.min < min) min = other.min;
    if (other.max > max) max = other.max;
  }
};

class PlotSummary {
 public:
  static constexpr std::size_t kFirstBucket = 16;

  // The number of points summarised.
  std::size_t size() const { return count_; }
  // The next point in x order.
  void append(double y);
  // Summarises `points` from scratch (after points arrived out of order).
  void rebuild(const SortedPlotPoints& points);
  void clear();

  // The extremes of points [begin, end) of `points`, which must be the points summarised.
  YRange range(std::size_t begin, std::size_t end, const SortedPlotPoints& points) const;

 private:
  std::size_t count_ = 0;
  YRange open_;  // the first-level bucket being filled
  std::vector<std::vector<YRange>> levels_;
};

}  // namespace veldar
