// The channels' envelope drawing on real plots (offscreen): the summary follows every way points
// reach a channel, the envelope is drawn only when the view holds many points per pixel column,
// and a lone spike among many points is still drawn.
#include "app/core/plot_envelope.h"
#include "app/ui/envelope_graph.h"
#include "app/ui/plot_style.h"
#include "app/ui/trend_plot.h"
#include "tests/app/core/random_plot_points.h"

#include <qcustomplot.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace veldar;
using namespace veldar::ui;

namespace {

// With a point every 0.15 s, 50000 live points span keys 0 to 7499.85 s; the rows below place
// their extra points relative to that span.
constexpr int kLivePoints = 50000;
constexpr double kSecondsPerPoint = 0.15;

// A plot with one channel, laid out at a fixed size.
struct OneChannelPlot {
  OneChannelPlot() {
    // The fixed 600 by 300 size gives the axis rect a known width in pixels, which the
    // points-per-column rows rely on.
    plot.resize(600, 300);
    StyleTrendPlot(&plot);
    AddChannel(&plot, QStringLiteral("Voltage"), kVoltageColour);
    trend = new TrendPlot(&plot);
  }
  EnvelopeGraph* channel() const { return trend->channel(0); }
  void appendLive(int count, std::mt19937& random) {
    // Values are normal around 50 with spread 10, and keys rise by 0.15 s per point, so every call
    // appends in time order starting again from key 0.
    std::normal_distribution<double> noise(50, 10);
    for (int i = 0; i < count; ++i) trend->append(0, i * kSecondsPerPoint, noise(random));
  }
  void showAll() {
    // Replotting after the autoscale lays out the axis rect, so the range and pixel width read
    // afterwards are current.
    trend->autoScale();
    plot.replot();
  }

  QCustomPlot plot;
  TrendPlot* trend;  // owned by the plot
};

// The envelope of the channel's points as they are now, from a summary made afresh.
PlotEnvelope freshEnvelope(const QCustomPlot& plot, const EnvelopeGraph& channel) {
  std::vector<PlotPoint> points;
  // Copies the channel's stored points so the reference summary is built from scratch, independent
  // of the summary the channel keeps while points arrive.
  for (const QCPGraphData& point : *channel.data()) points.push_back({point.key, point.value});
  const testsupport::VectorPoints view(std::move(points));
  PlotSummary summary;
  summary.rebuild(view);
  const QCPRange range = plot.xAxis->range();
  // The columns come from the visible key range and the axis rect's width in pixels, the same
  // inputs the drawn envelope is checked against.
  return BuildPlotEnvelope(view, summary, {range.lower, range.upper, plot.axisRect()->width()});
}

// NaN never equals itself with ==, so two NaN values are taken as the same here.
bool sameY(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

bool samePoint(const std::optional<PlotPoint>& a, const std::optional<PlotPoint>& b) {
  // Two empty points match; an empty point never matches a present one.
  return a.has_value() == b.has_value() && (!a || (a->x == b->x && sameY(a->y, b->y)));
}

bool sameColumn(const EnvelopeColumn& a, const EnvelopeColumn& b) {
  // The extremes are compared only when both columns hold values.
  return a.index == b.index && sameY(a.first, b.first) &&
         a.extremes.hasValues() == b.extremes.hasValues() &&
         (!a.extremes.hasValues() || (a.extremes.min == b.extremes.min && a.extremes.max == b.extremes.max));
}

std::vector<QCPGraphData> shuffledPoints(int count, double from, double to, std::mt19937& random) {
  // Keys are uniform in [from, to) and left unsorted; values are normal around 0 with spread 100,
  // far from the live band around 50.
  std::uniform_real_distribution<double> key(from, to);
  std::normal_distribution<double> value(0, 100);
  std::vector<QCPGraphData> points;
  for (int i = 0; i < count; ++i) points.emplace_back(key(random), value(random));
  return points;
}

std::vector<PlotPoint> asPlotPoints(const std::vector<QCPGraphData>& points) {
  std::vector<PlotPoint> result;
  for (const QCPGraphData& point : points) result.push_back({point.key, point.value});
  return result;
}

// A pixel of the voltage colour (not the dark background or the grid).
bool coloured(const QImage& image, double x, double y) {
  const QColor colour = image.pixelColor(int(std::lround(x)), int(std::lround(y)));
  // The coordinates are rounded to the nearest pixel; a pixel counts when its red is above 0x80
  // and its blue is below 0x60.
  return colour.red() > 0x80 && colour.blue() < 0x60;
}

using Arrival = std::function<void(OneChannelPlot&, std::mt19937&)>;

}  // namespace

// Registering the std::function type lets QTest::addColumn and QFETCH carry each row's arrival
// step.
Q_DECLARE_METATYPE(Arrival)

class EnvelopeGraphTest : public QObject {
  Q_OBJECT

 private slots:
  void summaryFollowsEveryWayPointsArrive_data() {
    QTest::addColumn<Arrival>("arrival");
    // The end of the live span, 7500 s, which bounds the keys of the file rows.
    const double end = kLivePoints * kSecondsPerPoint;
    QTest::newRow("live, in time order") << Arrival([](OneChannelPlot&, std::mt19937&) {});
    // Key 100.05 lies far before the last live key, so this point arrives out of order with a
    // value of 1e6.
    QTest::newRow("one late point") << Arrival([](OneChannelPlot& p, std::mt19937&) { p.trend->append(0, 100.05, 1e6); });
    QTest::newRow("file, out of order") << Arrival([end](OneChannelPlot& p, std::mt19937& random) {
      p.trend->addPoints(0, asPlotPoints(shuffledPoints(3000, 0, end, random)));
    });
    QTest::newRow("file, in order, among the points") << Arrival([end](OneChannelPlot& p, std::mt19937& random) {
      std::vector<QCPGraphData> points = shuffledPoints(3000, 0, end, random);
      std::sort(points.begin(), points.end(), qcpLessThanSortKey<QCPGraphData>);
      p.trend->addPoints(0, asPlotPoints(points));
    });
    // These keys run from 7500 to 15000 s, so all of them come after every live point.
    QTest::newRow("file, after the last point") << Arrival([end](OneChannelPlot& p, std::mt19937& random) {
      std::vector<QCPGraphData> points = shuffledPoints(3000, end, 2 * end, random);
      std::sort(points.begin(), points.end(), qcpLessThanSortKey<QCPGraphData>);
      p.trend->addPoints(0, asPlotPoints(points));
    });
    QTest::newRow("file, every key the same") << Arrival([](OneChannelPlot& p, std::mt19937& random) {
      p.trend->clearChannel(0);
      for (int load = 0; load < 2; ++load) {
        std::vector<PlotPoint> points = asPlotPoints(shuffledPoints(4000, 0, 1, random));
        for (PlotPoint& point : points) point.x = 5;
        p.trend->addPoints(0, points);
      }
    });
    QTest::newRow("copied from another plot") << Arrival([](OneChannelPlot& p, std::mt19937& random) {
      OneChannelPlot other;
      // The source gets half the live points plus a late point at 7 s before its channel is copied
      // over channel 0.
      other.appendLive(kLivePoints / 2, random);
      other.trend->append(0, 7, -500);  // late, so the source re-summarised
      p.trend->copyChannel(0, *other.trend, 0);
    });
    QTest::newRow("cleared and filled again") << Arrival([](OneChannelPlot& p, std::mt19937& random) {
      p.trend->clearChannel(0);
      p.appendLive(kLivePoints / 3, random);
    });
  }

  void summaryFollowsEveryWayPointsArrive() {
    QFETCH(Arrival, arrival);
    // A fixed seed keeps every row's points the same from run to run.
    std::mt19937 random(11);
    OneChannelPlot p;
    p.appendLive(kLivePoints, random);
    arrival(p, random);
    p.showAll();
    if (p.plot.xAxis->range().size() == 0) p.plot.xAxis->setRange(4, 6);  // every key the same

    const std::optional<PlotEnvelope> drawn = p.channel()->envelopeInView();
    QVERIFY(drawn.has_value());
    // The channel's incrementally kept envelope must match the freshly built one in its before and
    // after points and in every column.
    const PlotEnvelope expected = freshEnvelope(p.plot, *p.channel());
    QVERIFY(samePoint(drawn->before, expected.before));
    QVERIFY(samePoint(drawn->after, expected.after));
    QCOMPARE(drawn->columns.size(), expected.columns.size());
    for (std::size_t i = 0; i < expected.columns.size(); ++i) {
      QVERIFY2(sameColumn(drawn->columns[i], expected.columns[i]), qPrintable(QString::number(i)));
    }
  }

  void envelopeOnlyWithManyPointsPerColumn_data() {
    QTest::addColumn<double>("span");
    QTest::addColumn<bool>("envelope");
    // 600 pixels wide: about 500 columns in the axis rect; a point every 0.15 s.
    QTest::newRow("the latest 100 s: about 670 points") << 100.0 << false;
    QTest::newRow("the latest 250 s: about 1700 points") << 250.0 << false;
    QTest::newRow("the latest 1000 s: about 6700 points") << 1000.0 << true;
    // A span of 0 keeps the whole autoscaled range.
    QTest::newRow("everything: 50000 points") << 0.0 << true;
  }

  void envelopeOnlyWithManyPointsPerColumn() {
    QFETCH(double, span);
    QFETCH(bool, envelope);
    std::mt19937 random(3);
    OneChannelPlot p;
    p.appendLive(kLivePoints, random);
    p.showAll();
    // The window always ends at the last key.
    if (span > 0) p.plot.xAxis->setRange(p.plot.xAxis->range().upper - span, p.plot.xAxis->range().upper);
    QCOMPARE(p.channel()->envelopeInView().has_value(), envelope);
  }

  void aSpikeAmongManyPointsIsDrawn() {
    OneChannelPlot p;
    constexpr int kSpike = 123457;
    // 200000 flat points put roughly 400 in each column, so only a column maximum can show the
    // single spike at 100.
    for (int i = 0; i < 200000; ++i) p.trend->append(0, i, i == kSpike ? 100 : 0);
    p.showAll();
    // The range from -10 to 110 keeps both the flat line at 0 and the spike at 100 in view.
    p.plot.yAxis->setRange(-10, 110);
    QVERIFY(p.channel()->envelopeInView().has_value());
    const QImage image = p.plot.grab().toImage();

    // Columns that show the channel's colour above the middle of the value axis.
    const double top = p.plot.yAxis->coordToPixel(95);
    // Pixel rows grow downward, so the scan runs from the pixel of 95 down to the pixel of 50; the
    // flat line at 0 lies below this band, so only the spike can colour it.
    const double middle = p.plot.yAxis->coordToPixel(50);
    const QRect rect = p.plot.axisRect()->rect();
    QList<int> columns;
    for (int x = rect.left(); x <= rect.right(); ++x) {
      for (double y = top; y <= middle; ++y) {
        if (coloured(image, x, y)) {
          columns << x;
          break;
        }
      }
    }
    // Both the first and last coloured columns must be within one pixel of the spike's own column,
    // so the spike is neither lost nor smeared sideways.
    const int spike = int(std::lround(p.plot.xAxis->coordToPixel(kSpike)));
    QVERIFY2(!columns.isEmpty(), "the spike is missing");
    QVERIFY2(std::abs(columns.first() - spike) <= 1 && std::abs(columns.last() - spike) <= 1,
             qPrintable(QStringLiteral("spike at %1, drawn from %2 to %3").arg(spike).arg(columns.first()).arg(columns.last())));
  }

  // Noise between 20 and 80 fills its band from edge to edge of every column, and a run of points
  // without a value leaves its columns empty.
  void aNoisyBandIsFilledAndAGapStaysEmpty() {
    OneChannelPlot p;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> noise(20, 80);
    // Keys 90000 to 109999 hold no value and form the gap.
    for (int i = 0; i < 200000; ++i) p.trend->append(0, i, i >= 90000 && i < 110000 ? NullPlotValue() : noise(random));
    p.showAll();
    p.plot.yAxis->setRange(0, 100);
    QVERIFY(p.channel()->envelopeInView().has_value());
    const QImage image = p.plot.grab().toImage();

    const QCPAxis* x = p.plot.xAxis;
    const QCPAxis* y = p.plot.yAxis;
    // The sampled keys all lie outside the gap; 22, 50 and 78 are inside the band and must be
    // coloured, while 10 and 90 are outside it and must not be.
    for (const double key : {20000.0, 50000.0, 80000.0, 130000.0, 170000.0}) {
      for (const double value : {22.0, 50.0, 78.0}) {
        QVERIFY2(coloured(image, x->coordToPixel(key), y->coordToPixel(value)), qPrintable(QStringLiteral("%1, %2").arg(key).arg(value)));
      }
      for (const double value : {10.0, 90.0}) {
        QVERIFY2(!coloured(image, x->coordToPixel(key), y->coordToPixel(value)), qPrintable(QStringLiteral("%1, %2").arg(key).arg(value)));
      }
    }
    // Key 100000 is the middle of the gap, so no value from 5 to 95 may be coloured there.
    for (double value = 5; value <= 95; value += 5) {
      QVERIFY2(!coloured(image, x->coordToPixel(100000), y->coordToPixel(value)), qPrintable(QString::number(value)));
    }
  }
};

// QTEST_MAIN supplies main, and including the moc output is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(EnvelopeGraphTest)
#include "envelope_graph_test.moc"
