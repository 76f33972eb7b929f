// The envelope drawn in place of many points, as a property against a plain scan: for random
// channels, key ranges and column counts, every column that holds points has exactly the smallest
// and largest y and the first y that a scan of the points in that column finds, no other
// column appears, and the points just outside the range are the ones the line leaves towards.
// Then the line drawn through an envelope.
#include "app/core/plot_envelope.h"
#include "tests/app/core/random_plot_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace veldar {
namespace {

using testsupport::RandomChannel;
using testsupport::VectorPoints;

bool sameY(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

// The points of each column that holds any, by a plain walk over every point.
std::map<int, std::vector<PlotPoint>> scanColumns(const std::vector<PlotPoint>& points, const EnvelopeColumns& columns) {
  std::map<int, std::vector<PlotPoint>> found;
  for (const PlotPoint& point : points) {
    if (point.x < columns.lower || point.x > columns.upper) continue;
    // The last column whose left edge is at or below x.
    int column = std::clamp(int((point.x - columns.lower) / (columns.upper - columns.lower) * columns.count), 0,
                            columns.count - 1);
    while (column > 0 && point.x < columns.edge(column)) --column;
    while (column + 1 < columns.count && point.x >= columns.edge(column + 1)) ++column;
    found[column].push_back(point);
  }
  return found;
}

void expectNeighbour(const std::optional<PlotPoint>& actual, const std::vector<PlotPoint>& points,
                     const std::function<bool(const PlotPoint&)>& outside, bool fromTheEnd) {
  const auto found = fromTheEnd ? std::find_if(points.rbegin(), points.rend(), outside).base()
                                : std::find_if(points.begin(), points.end(), outside);
  const bool exists = fromTheEnd ? found != points.begin() : found != points.end();
  ASSERT_EQ(actual.has_value(), exists);
  if (!exists) return;
  const PlotPoint& expected = fromTheEnd ? *(found - 1) : *found;
  EXPECT_EQ(actual->x, expected.x);
  EXPECT_TRUE(sameY(actual->y, expected.y));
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
      if (trial % 10 == 0 && size > 0) {  // from one point to another, or to beyond the last
        lower = points.points()[size / 3].x;
        upper = trial % 20 == 0 ? last + 1 : points.points()[size * 2 / 3].x;
      }
      if (!(lower < upper)) continue;
      const EnvelopeColumns columns{lower, upper, columnCount(random)};
      SCOPED_TRACE(testing::Message() << size << " points, keys " << lower << " to " << upper << " in "
                                      << columns.count << " columns");
      const PlotEnvelope envelope = BuildPlotEnvelope(points, summary, columns);

      const std::map<int, std::vector<PlotPoint>> expected = scanColumns(points.points(), columns);
      ASSERT_EQ(envelope.columns.size(), expected.size());
      auto scanned = expected.begin();
      for (const EnvelopeColumn& column : envelope.columns) {
        const std::vector<PlotPoint>& inside = scanned->second;
        ASSERT_EQ(column.index, scanned->first);
        EXPECT_TRUE(sameY(column.first, inside.front().y)) << "column " << column.index;
        YRange extremes;
        for (const PlotPoint& point : inside) extremes.add(point.y);
        ASSERT_EQ(column.extremes.hasValues(), extremes.hasValues()) << "column " << column.index;
        if (extremes.hasValues()) {
          EXPECT_EQ(column.extremes.min, extremes.min) << "column " << column.index;
          EXPECT_EQ(column.extremes.max, extremes.max) << "column " << column.index;
        }
        ++scanned;
      }
      expectNeighbour(envelope.before, points.points(), [&](const PlotPoint& p) { return p.x < lower; }, true);
      expectNeighbour(envelope.after, points.points(), [&](const PlotPoint& p) { return p.x > upper; }, false);
    }
  }
}

// Ten columns of width 1 from 0: per column the line enters at the extreme nearer its first point.
TEST(PlotEnvelope, LineEntersEachColumnAtTheExtremeNearerItsFirstPoint) {
  PlotEnvelope envelope;
  envelope.layout = {0, 10, 10};
  envelope.before = PlotPoint{-3, 7};
  envelope.after = PlotPoint{12, 8};
  envelope.columns = {{1, 1.5, {1, 5}},           // rising: minimum first
                      {2, 4.5, {2, 5}},           // falling: maximum first
                      {4, std::nan(""), {3, 3}},  // first point without a value: minimum first
                      {5, std::nan(""), {}},      // no values: a break
                      {9, 6, {6, 6}}};
  const std::vector<PlotPoint> expected = {{-3, 7},      {1.25, 1}, {1.75, 5}, {2.25, 5}, {2.75, 2},   {4.25, 3},
                                           {4.75, 3},    {5.5, std::nan("")},  {9.25, 6}, {9.75, 6}, {12, 8}};
  const std::vector<PlotPoint> line = EnvelopeLine(envelope);
  ASSERT_EQ(line.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(line[i].x, expected[i].x) << "point " << i;
    EXPECT_TRUE(sameY(line[i].y, expected[i].y)) << "point " << i;
  }
}

}  // namespace
}  // namespace veldar
