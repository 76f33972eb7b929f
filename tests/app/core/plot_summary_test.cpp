// The plot summary against a plain scan of the points: random channels of sizes around the bucket
// boundaries, built by appending or by a rebuild, queried over random runs of points.
#include "app/core/plot_summary.h"
#include "tests/app/core/random_plot_points.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veldar {
namespace {

using testsupport::RandomChannel;
using testsupport::VectorPoints;

YRange scanned(const std::vector<PlotPoint>& points, std::size_t begin, std::size_t end) {
  YRange range;
  for (std::size_t i = begin; i < end; ++i) range.add(points[i].y);
  return range;
}

void expectSameRange(const YRange& actual, const YRange& expected, std::size_t begin, std::size_t end) {
  ASSERT_EQ(actual.hasValues(), expected.hasValues()) << "points " << begin << " to " << end;
  if (!expected.hasValues()) return;
  EXPECT_EQ(actual.min, expected.min) << "points " << begin << " to " << end;
  EXPECT_EQ(actual.max, expected.max) << "points " << begin << " to " << end;
}

struct SummaryCase {
  std::size_t points;
  bool rebuilt;  // summarised by a rebuild instead of point by point
};

class PlotSummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(PlotSummaryTest, RangesEqualAPlainScan) {
  const SummaryCase c = GetParam();
  std::mt19937 random(unsigned(c.points * 2 + c.rebuilt));
  const VectorPoints points(RandomChannel(c.points, random));
  PlotSummary summary;
  if (c.rebuilt) {
    for (int i = 0; i < 100; ++i) summary.append(1e9);  // whatever it held before goes
    summary.rebuild(points);
  } else {
    for (const PlotPoint& point : points.points()) summary.append(point.y);
  }
  ASSERT_EQ(summary.size(), c.points);

  expectSameRange(summary.range(0, c.points, points), scanned(points.points(), 0, c.points), 0, c.points);
  std::uniform_int_distribution<std::size_t> index(0, c.points);
  for (int query = 0; query < 500; ++query) {
    std::size_t begin = index(random);
    std::size_t end = index(random);
    if (begin > end) std::swap(begin, end);
    expectSameRange(summary.range(begin, end, points), scanned(points.points(), begin, end), begin, end);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlotSummaryTest,
                         testing::Values(SummaryCase{0, false}, SummaryCase{1, false}, SummaryCase{15, false},
                                         SummaryCase{16, false}, SummaryCase{17, true}, SummaryCase{32, false},
                                         SummaryCase{255, true}, SummaryCase{256, false}, SummaryCase{1000, false},
                                         SummaryCase{4099, true}, SummaryCase{65536, false}, SummaryCase{100003, true}));

}  // namespace
}  // namespace veldar
