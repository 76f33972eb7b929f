// The envelope drawn in place of many points: for random channels, key ranges and column counts it
// holds, column by column, exactly the smallest and largest y that a plain scan of the points in
// that column finds; and the line it makes runs on in the direction of the data.
#include "app/core/plot_envelope.h"
#include "tests/app/core/random_plot_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veldar {
namespace {

using testsupport::RandomChannel;
using testsupport::VectorPoints;

// What a column must show, from a plain scan of its points.
struct ExpectedColumn {
  std::vector<PlotPoint> points;
};

std::vector<ExpectedColumn> scanColumns(const std::vector<PlotPoint>& points, const EnvelopeColumns& columns) {
  std::vector<ExpectedColumn> expected(std::size_t(columns.count));
  for (const PlotPoint& point : points) {
    if (point.x < columns.lower || point.x > columns.upper) continue;
    // The last column whose left edge is at or below x.
    int column = std::clamp(int((point.x - columns.lower) / (columns.upper - columns.lower) * columns.count), 0,
                            columns.count - 1);
    while (column > 0 && point.x < columns.edge(column)) --column;
    while (column + 1 < columns.count && point.x >= columns.edge(column + 1)) ++column;
    expected[std::size_t(column)].points.push_back(point);
  }
  return expected;
}

bool sameY(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

// Checks the envelope points of one column (those from `at` on) against the scan; advances `at`.
void expectColumn(const std::vector<PlotPoint>& envelope, std::size_t& at, const ExpectedColumn& column,
                  const EnvelopeColumns& columns, int index) {
  const std::vector<PlotPoint>& points = column.points;
  if (points.empty()) return;
  SCOPED_TRACE(testing::Message() << "column " << index << " with " << points.size() << " points");
  if (points.size() == 1) {
    ASSERT_LT(at, envelope.size());
    EXPECT_EQ(envelope[at].x, points[0].x);
    EXPECT_TRUE(sameY(envelope[at].y, points[0].y));
    ++at;
    return;
  }
  YRange scan;
  for (const PlotPoint& point : points) scan.add(point.y);
  const std::size_t drawn = scan.hasValues() ? 2 : 1;
  ASSERT_LE(at + drawn, envelope.size());
  for (std::size_t i = at; i < at + drawn; ++i) {
    EXPECT_GE(envelope[i].x, columns.edge(index));
    EXPECT_LE(envelope[i].x, columns.edge(index + 1));
  }
  if (!scan.hasValues()) {
    EXPECT_TRUE(std::isnan(envelope[at].y));
  } else {
    EXPECT_LT(envelope[at].x, envelope[at + 1].x);
    EXPECT_EQ(std::min(envelope[at].y, envelope[at + 1].y), scan.min);
    EXPECT_EQ(std::max(envelope[at].y, envelope[at + 1].y), scan.max);
  }
  at += drawn;
}

TEST(PlotEnvelope, EqualsThePlainScanOfEveryColumn) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> columnCount(1, 1200);
  for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(40), std::size_t(3000), std::size_t(50000)}) {
    const VectorPoints points(RandomChannel(size, random));
    PlotSummary summary;
    summary.rebuild(points);
    const double first = size > 0 ? points.points().front().x : 0;
    const double last = size > 0 ? points.points().back().x : 0;
    std::uniform_real_distribution<double> key(first - 10, last + 10);
    for (int trial = 0; trial < 60; ++trial) {
      double lower = key(random);
      double upper = key(random);
      if (lower > upper) std::swap(lower, upper);
      if (trial % 10 == 0) {  // on a point, or the whole channel
        lower = size > 0 ? points.points()[size / 3].x : lower;
        upper = trial % 20 == 0 ? last + 1 : upper;
      }
      if (!(lower < upper)) continue;
      const EnvelopeColumns columns{lower, upper, columnCount(random)};
      SCOPED_TRACE(testing::Message() << size << " points, keys " << lower << " to " << upper << " in "
                                      << columns.count << " columns");
      const std::vector<PlotPoint> envelope = BuildPlotEnvelope(points, summary, columns);

      // The neighbours outside the range, then the columns in order, and nothing else.
      const auto before = std::find_if(points.points().rbegin(), points.points().rend(),
                                       [&](const PlotPoint& p) { return p.x < lower; });
      const auto after = std::find_if(points.points().begin(), points.points().end(),
                                      [&](const PlotPoint& p) { return p.x > upper; });
      std::size_t at = 0;
      if (before != points.points().rend()) {
        ASSERT_FALSE(envelope.empty());
        EXPECT_EQ(envelope[0].x, before->x);
        EXPECT_TRUE(sameY(envelope[0].y, before->y));
        at = 1;
      }
      const std::vector<ExpectedColumn> expected = scanColumns(points.points(), columns);
      for (int column = 0; column < columns.count; ++column) {
        ASSERT_NO_FATAL_FAILURE(expectColumn(envelope, at, expected[std::size_t(column)], columns, column));
      }
      if (after != points.points().end()) {
        ASSERT_EQ(at + 1, envelope.size());
        EXPECT_EQ(envelope[at].x, after->x);
        EXPECT_TRUE(sameY(envelope[at].y, after->y));
      } else {
        EXPECT_EQ(at, envelope.size());
      }
    }
  }
}

// A steady ramp drawn in two columns after the point at 0: each column's extremes come in the order
// the ramp passes them, so the line has no zigzag.
TEST(PlotEnvelope, LineRunsOnInTheDirectionOfTheData) {
  for (const double slope : {1.0, -1.0}) {
    SCOPED_TRACE(slope);
    std::vector<PlotPoint> ramp;
    for (int i = 0; i < 200; ++i) ramp.push_back({double(i), slope * i});
    const VectorPoints points(ramp);
    PlotSummary summary;
    summary.rebuild(points);
    const std::vector<PlotPoint> envelope = BuildPlotEnvelope(points, summary, {0.5, 199, 2});
    ASSERT_EQ(envelope.size(), 5u);
    const double expected[] = {0, slope * 1, slope * 99, slope * 100, slope * 199};
    for (std::size_t i = 0; i < envelope.size(); ++i) EXPECT_EQ(envelope[i].y, expected[i]) << "point " << i;
  }
}

}  // namespace
}  // namespace veldar
