// Points for the plot summary and envelope tests: a channel held in a vector, and random channels
// in x order with repeated keys, values without a value (NaN) alone and in runs, and jumps.
#pragma once

#include "app/core/plot_data_file.h"
#include "app/core/plot_summary.h"

#include <cmath>
#include <random>
#include <vector>

namespace veldar::testsupport {

class VectorPoints : public SortedPlotPoints {
 public:
  explicit VectorPoints(std::vector<PlotPoint> points) : points_(std::move(points)) {}
  std::size_t size() const override { return points_.size(); }
  double x(std::size_t index) const override { return points_[index].x; }
  double y(std::size_t index) const override { return points_[index].y; }
  const std::vector<PlotPoint>& points() const { return points_; }

 private:
  std::vector<PlotPoint> points_;
};

// `count` points from x = 0 on, in x order.
inline std::vector<PlotPoint> RandomChannel(std::size_t count, std::mt19937& random) {
  std::uniform_real_distribution<double> step(0.0, 2.0);
  std::normal_distribution<double> noise(0.0, 5.0);
  std::uniform_int_distribution<int> dice(0, 99);
  std::vector<PlotPoint> points;
  points.reserve(count);
  double x = 0;
  double level = 0;
  int nanRun = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int roll = dice(random);
    if (roll >= 10) x += step(random);  // otherwise the same x as the point before
    if (roll == 0) level += 100 * noise(random);
    if (roll == 1) nanRun = 1 + dice(random);
    points.push_back({x, nanRun > 0 ? std::nan("") : level + noise(random)});
    if (nanRun > 0) --nanRun;
  }
  return points;
}

}  // namespace veldar::testsupport
