// The main window's trend plots and the two large chart windows on real widgets (offscreen):
// what readings reach which channel, the axis entries, the tool buttons, the .plt buttons and the
// pictures. No load is connected: the window is built but never shown, so it does not connect.
#include "app/core/language_ids.h"
#include "app/core/program_directory.h"
#include "app/core/program_files.h"
#include "app/ui/chart_markers.h"
#include "app/ui/chart_output.h"
#include "app/ui/envelope_graph.h"
#include "app/ui/file_chooser.h"
#include "app/ui/form_large_chart.h"
#include "app/ui/form_main.h"
#include "app/ui/main_plots.h"
#include "app/ui/message_box.h"
#include "app/ui/trend_plot.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace veldar;
using namespace veldar::ui;

namespace {

// Folder of data files produced by the build; init copies the five files the window needs from it
// into each test's temporary folder.
const QString kBuiltData = QStringLiteral(VELDAR_BUILT_DATA_DIR);
constexpr int kWait = 10000;

// Number of points held by one channel of a trend, read from the graph's data container.
int pointCount(const TrendPlot& trend, int channel) { return trend.channel(channel)->data()->size(); }

QByteArray readFile(const QString& path) {
  // An unreadable or missing file yields an empty array, so comparisons against expected contents
  // fail instead of the helper stopping the test.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos) {
  // Left button held on press and move, released on release; sent synchronously so the plot has
  // reacted by the time the helper returns.
  QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// Drags along the X axis of a shown plot, from a third of its width to the middle.
void dragXAxis(QCustomPlot* plot) {
  // Replotting first lays out the axis rectangle, whose geometry the drag positions are taken
  // from.
  plot->replot();
  const QRect rect = plot->axisRect()->rect();
  const int y = rect.bottom() + 8;  // on the tick labels below the axis line
  // Press at a third of the axis width and release at the middle: a drag of a sixth of the width
  // to the right.
  sendMouse(plot, QEvent::MouseButtonPress, {rect.left() + rect.width() / 3, y});
  sendMouse(plot, QEvent::MouseMove, {rect.left() + rect.width() / 2, y});
  sendMouse(plot, QEvent::MouseButtonRelease, {rect.left() + rect.width() / 2, y});
}

}  // namespace

class PlotsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts from a fresh temporary folder holding copies of the built files, loads them
  // as US English program files and builds a new main window from them.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    for (const QString& name : {QStringLiteral("CountryName.Txt"), QStringLiteral("English (United States)"),
                                QStringLiteral("LoadType.dat"), QStringLiteral("icon.png"), QStringLiteral("Config.dat")})
      QFile::copy(QDir(kBuiltData).filePath(name), file(name));
    // Set before loading and before the window exists, so the window's program folder is the
    // temporary one for this test.
    SetProgramDirectory(dir_->path());
    ProgramFiles files;
    QString error;
    QVERIFY2(LoadProgramFiles(dir_->path(), kLanguageEnglishUs, files, error), qPrintable(error));
    window_ = std::make_unique<TFormMain>(std::move(files));
    messages_.clear();
    // Messages are collected into messages_ rather than shown, so tests can assert there were none
    // or compare their text.
    SetMessageRecorder([this](const QString& text) { messages_ << text; });
  }

  void cleanup() {
    // The recorder is dropped and the window destroyed before the temporary folder is removed, so
    // the window never outlives the files it was built from.
    SetMessageRecorder(nullptr);
    window_.reset();
    dir_.reset();
  }

  void voltageAboveMaximumStaysOutOfMainPlotOnly() {
    MainPlots& plots = window_->plots();
    // Two readings, the second flagged true: the main voltage channel 0 keeps only the first,
    // while channels 1 and 2 and the current plot take both.
    plots.AppendReading(12.5, false, 2, 6.25, 25);
    plots.AppendReading(200, true, 2, 100, 400);
    QCOMPARE(pointCount(plots.voltageTrend(), 0), 1);
    QCOMPARE(pointCount(plots.voltageTrend(), 1), 2);
    QCOMPARE(pointCount(plots.voltageTrend(), 2), 2);
    QCOMPARE(pointCount(plots.currentTrend(), 0), 2);
    // Closed large charts receive nothing live.
    QCOMPARE(pointCount(plots.voltageChart().trend(), 1), 0);

    // Opening copies the main plot's points into the large chart, which then receives readings
    // while it stays open.
    plots.OpenLargeChart(plots.voltageTrend().plot());
    TrendPlot& chart = plots.voltageChart().trend();
    QCOMPARE(pointCount(chart, 0), 1);  // the copy holds what the main plot holds
    QCOMPARE(pointCount(chart, 2), 2);
    plots.AppendReading(300, true, 3, 100, 900);
    QCOMPARE(pointCount(chart, 0), 2);  // the open chart takes a voltage above the maximum
    // The reading's first value, 300, is the second point of the chart's channel 0.
    QCOMPARE(chart.channel(0)->data()->at(1)->value, 300.0);
    QCOMPARE(pointCount(plots.voltageTrend(), 0), 1);
    QCOMPARE(pointCount(plots.currentChart().trend(), 0), 0);  // not open
    // One time base: the last x is the same in every channel, and x never goes back.
    const double lastX = chart.channel(2)->data()->at(2)->key;
    QCOMPARE(chart.channel(0)->data()->at(1)->key, lastX);
    QVERIFY(lastX >= chart.channel(2)->data()->at(1)->key);
  }

  void doubleClickAndMenuOpenTheLargeCharts() {
    MainPlots& plots = window_->plots();
    QCustomPlot* current = plots.currentTrend().plot();
    plots.AppendReading(10, false, 1.5, 6.6, 15);
    // A double click on the current plot opens the current large chart; QTRY waits for it to show.
    sendMouse(current, QEvent::MouseButtonDblClick, current->rect().center());
    TFormCurrentLargeChart& chart = plots.currentChart();
    QTRY_VERIFY_WITH_TIMEOUT(chart.isVisible(), kWait);
    // The chart is application-modal, and its title comes from language text 114, where the
    // voltage chart uses 115.
    QCOMPARE(chart.windowModality(), Qt::ApplicationModal);
    QCOMPARE(chart.windowTitle(), window_->language().GetText(114));
    QCOMPARE(pointCount(chart.trend(), 0), 1);
    chart.findChild<QPushButton*>(QStringLiteral("sbClose"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!chart.isVisible(), kWait);

    QCustomPlot* voltage = plots.voltageTrend().plot();
    // The plot's own Large Plot action opens the voltage chart without a double click.
    voltage->findChild<QAction*>(QStringLiteral("MenuItemLargePlot"))->trigger();
    QVERIFY(plots.voltageChart().isVisible());
    QCOMPARE(plots.voltageChart().windowTitle(), window_->language().GetText(115));
    plots.voltageChart().close();

    // "AutoScale" fits the axes to data far outside them.
    plots.AppendReading(900, false, 1, 5000, 4500);
    // Both plots are autoscaled; the voltage plot's range must then cover 5000 and 6.6, the fourth
    // arguments of the last and first readings.
    current->findChild<QAction*>(QStringLiteral("MenuItemAutoScale"))->trigger();
    voltage->findChild<QAction*>(QStringLiteral("MenuItemAutoScale"))->trigger();
    QVERIFY(voltage->yAxis->range().contains(5000));
    QVERIFY(voltage->yAxis->range().contains(6.6));
  }

  void currentChartYSpanDrivesTheMainCurrentPlot() {
    MainPlots& plots = window_->plots();
    QCustomPlot* main = plots.currentTrend().plot();
    TFormCurrentLargeChart& chart = plots.currentChart();
    // Opening fills the entries from the chart's axes: a Y span of 100 and an X span of 50.
    plots.OpenLargeChart(main);
    // On opening, the entries take the chart's axes.
    QCOMPARE(chart.entry(LargeChart::kYSpan)->value(), 100.0);
    QCOMPARE(chart.entry(LargeChart::kXSpan)->value(), 50.0);

    chart.entry(LargeChart::kYSpan)->setValue(37);
    // The Y span entry resizes both the chart's and the main current plot's value axis to 37.
    QCOMPARE(chart.plot()->yAxis->range().size(), 37.0);
    QCOMPARE(main->yAxis->range().size(), 37.0);
    const QCPRange mainX = main->xAxis->range();
    const QCPRange mainY = main->yAxis->range();
    // The other entries move only the chart: Y min -5 with span 37 gives -5..32, X span 20 from X
    // min 7 gives 7..27, and the main plot keeps the ranges saved above.
    chart.entry(LargeChart::kYMin)->setValue(-5);
    chart.entry(LargeChart::kXSpan)->setValue(20);
    chart.entry(LargeChart::kXMin)->setValue(7);
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-5, 32));
    QCOMPARE(chart.plot()->xAxis->range(), QCPRange(7, 27));
    QCOMPARE(main->xAxis->range(), mainX);
    QCOMPARE(main->yAxis->range(), mainY);
    QVERIFY(!chart.trend().tracking());  // the user placed the axes
    // Resume tracking makes the chart follow new points again after the entries stopped it.
    chart.toolButton(kToolResumeTracking)->click();
    QVERIFY(chart.trend().tracking());
  }

  void modelLimitsAndStoredAxisSettings() {
    MainPlots& plots = window_->plots();
    TFormVoltageLargeChart& chart = plots.voltageChart();
    // Before identification the stored settings are all zero: a zero span leaves the axes usable.
    plots.OpenLargeChart(plots.voltageTrend().plot());
    QCOMPARE(chart.entry(LargeChart::kYSpan)->value(), 0.0);
    // With a stored Y span of 0 the chart still opens at 100 by 50, with limit markers at 75 and
    // 50.
    QCOMPARE(chart.plot()->yAxis->range().size(), 100.0);
    QCOMPARE(chart.plot()->xAxis->range().size(), 50.0);
    QCOMPARE(chart.markers().limitValue(1), 75.0);
    QCOMPARE(chart.markers().limitValue(2), 50.0);
    chart.close();

    // Spans of 150 for voltage and 30 for current reach both main plots and both charts; the limit
    // markers move to three quarters and a quarter of each span: 112.5 and 37.5, 22.5 and 7.5.
    plots.ApplyModelLimits(150, 30);
    QCOMPARE(plots.voltageTrend().plot()->yAxis->range().size(), 150.0);
    QCOMPARE(plots.currentTrend().plot()->yAxis->range().size(), 30.0);
    QCOMPARE(chart.plot()->yAxis->range().size(), 150.0);
    QCOMPARE(chart.markers().limitValue(1), 112.5);
    QCOMPARE(chart.markers().limitValue(2), 37.5);
    QCOMPARE(plots.currentChart().plot()->yAxis->range().size(), 30.0);
    QCOMPARE(plots.currentChart().markers().limitValue(1), 22.5);
    QCOMPARE(plots.currentChart().markers().limitValue(2), 7.5);
    // The applied limits are also what the chart stores: Y span 150, with the X span still 50.
    const ChartAxisSettings stored = chart.storedAxes();
    QCOMPARE(stored.ySpan, 150.0);
    QCOMPARE(stored.xSpan, 50.0);

    // Entry values are stored when the chart closes and restored on the next opening: X span 80
    // reopens as 80 and sizes the axis to match.
    plots.OpenLargeChart(plots.voltageTrend().plot());
    QCOMPARE(chart.entry(LargeChart::kYSpan)->value(), 150.0);
    chart.entry(LargeChart::kXSpan)->setValue(80);
    chart.entry(LargeChart::kYMin)->setValue(-10);
    chart.close();
    QCOMPARE(chart.storedAxes().xSpan, 80.0);
    QCOMPARE(chart.storedAxes().yMin, -10.0);
    plots.OpenLargeChart(plots.voltageTrend().plot());
    QCOMPARE(chart.entry(LargeChart::kXSpan)->value(), 80.0);
    QCOMPARE(chart.plot()->xAxis->range().size(), 80.0);
  }

  void clearAllEmptiesOnlyTheFirstChannel() {
    MainPlots& plots = window_->plots();
    // Three readings give three points in each voltage channel before Clear All.
    for (int i = 0; i < 3; ++i) plots.AppendReading(10 + i, false, 1, 10, 10);
    plots.OpenLargeChart(plots.voltageTrend().plot());
    TFormVoltageLargeChart& chart = plots.voltageChart();
    // Clear All on the chart empties channel 0 only, and only in the chart.
    chart.toolButton(kToolClearAll)->click();
    QCOMPARE(pointCount(chart.trend(), 0), 0);
    QCOMPARE(pointCount(chart.trend(), 1), 3);
    QCOMPARE(pointCount(chart.trend(), 2), 3);
    QCOMPARE(pointCount(plots.voltageTrend(), 0), 3);  // the main plot keeps its points
  }

  void clearAllLetsTheValueAxisShrinkBack() {
    MainPlots& plots = window_->plots();
    TFormVoltageLargeChart& chart = plots.voltageChart();
    plots.OpenLargeChart(plots.voltageTrend().plot());
    TrendPlot& trend = chart.trend();
    trend.append(0, 1, 900);
    trend.append(1, 1, 20);
    // append takes channel, x and y: channel 0 at 900 widens the value axis, and QTRY retries
    // until the chart has rescaled.
    QTRY_VERIFY_WITH_TIMEOUT(chart.plot()->yAxis->range().contains(900), kWait);
    chart.toolButton(kToolClearAll)->click();
    // Back to the span it was placed at, as the remaining curve fits inside it.
    QTRY_COMPARE_WITH_TIMEOUT(chart.plot()->yAxis->range(), QCPRange(0, 100), kWait);

    // Data beyond the placed range in another curve keeps the axis that wide.
    trend.append(0, 2, 900);
    // Channel 2 at -40 lies below the placed 0..100, so after clearing channel 0's 900 the axis
    // shrinks only to -40..100.
    trend.append(2, 2, -40);
    QTRY_VERIFY_WITH_TIMEOUT(chart.plot()->yAxis->range().contains(900), kWait);
    chart.toolButton(kToolClearAll)->click();
    QTRY_COMPARE_WITH_TIMEOUT(chart.plot()->yAxis->range(), QCPRange(-40, 100), kWait);
  }

  void plotFileListsPointsInTheOrderTheyWereAdded() {
    MainPlots& plots = window_->plots();
    TFormCurrentLargeChart& chart = plots.currentChart();
    plots.OpenLargeChart(plots.currentTrend().plot());
    TrendPlot& trend = chart.trend();
    // Two points at x 10 and 20 on channel 0 before the file is loaded.
    trend.append(0, 10, 1.5);
    trend.append(0, 20, 2.5);
    const QString older = file(QStringLiteral("older.plt"));
    QFile out(older);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // A .plt file is tab-separated with CR LF line ends, a header line, and an X and Y column per
    // channel.
    out.write("Current(X)\tCurrent(Y)\r\n1\t0.5\r\n2\t0.75\r\n");
    out.close();
    SetNextChosenFile(older);
    // The loaded points 1 and 2 are added after 10 and 20, and 30 comes after them.
    chart.findChild<QPushButton*>(QStringLiteral("sbLoadPlotFile"))->click();
    trend.append(0, 30, 3.5);

    const QString written = file(QStringLiteral("written.plt"));
    SetNextChosenFile(written);
    chart.findChild<QPushButton*>(QStringLiteral("sbSavePlotFile"))->click();
    // The saved file lists points in the order added, 10, 20, 1, 2, 30, not sorted by x.
    QCOMPARE(readFile(written), QByteArray("Current(X)\tCurrent(Y)\r\n10\t1.5\r\n20\t2.5\r\n1\t0.5\r\n2\t0.75\r\n"
                                           "30\t3.5\r\n"));
    QVERIFY(messages_.isEmpty());
    // The curve itself is drawn along x.
    QCOMPARE(trend.channel(0)->data()->at(0)->key, 1.0);
  }

  void plotFileSavedRaggedAndLoadedTwiceAppends() {
    MainPlots& plots = window_->plots();
    TFormVoltageLargeChart& chart = plots.voltageChart();
    plots.OpenLargeChart(plots.voltageTrend().plot());
    TrendPlot& trend = chart.trend();
    // Channel 0 gets three points and channels 1 and 2 two each, so the third row has nothing for
    // the second and third pair.
    const PlotPoint voltage[] = {{1, 10}, {2, 11}, {3, 12.5}};
    const PlotPoint others[] = {{1, 5}, {2, 6}};
    trend.addPoints(0, voltage);
    trend.addPoints(1, others);
    trend.addPoints(2, others);

    const QString path = file(QStringLiteral("chart.plt"));
    SetNextChosenFile(path);
    chart.findChild<QPushButton*>(QStringLiteral("sbSavePlotFile"))->click();
    const QList<QByteArray> lines = readFile(path).split('\n');
    QCOMPARE(lines.size(), 5);  // header, three points, and the end after the last CR LF
    QCOMPARE(lines[0], QByteArray("Voltage(X)\tVoltage(Y)\tResistance(X)\tResistance(Y)\tPower(X)\tPower(Y)\r"));
    // The row for x 3 ends in four tabs: empty cells for the missing Resistance and Power pairs.
    QVERIFY(lines[3].startsWith("3\t12") && lines[3].endsWith("\t\t\t\t\r"));

    // Loading the same file twice appends each time: 3 + 3 + 3 = 9 points in channel 0 and 2 + 2 +
    // 2 = 6 in the others.
    for (int load = 0; load < 2; ++load) {
      SetNextChosenFile(path);
      chart.findChild<QPushButton*>(QStringLiteral("sbLoadPlotFile"))->click();
    }
    QCOMPARE(pointCount(trend, 0), 9);
    QCOMPARE(pointCount(trend, 1), 6);
    QCOMPARE(pointCount(trend, 2), 6);
    QVERIFY(messages_.isEmpty());

    // A bad cell: the message, and the points before it stay.
    QFile bad(file(QStringLiteral("bad.plt")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("V(X)\tV(Y)\r\n4\t1\r\n5\tvolts\r\n");
    bad.close();
    SetNextChosenFile(bad.fileName());
    chart.findChild<QPushButton*>(QStringLiteral("sbLoadPlotFile"))->click();
    QCOMPARE(pointCount(trend, 0), 10);
    QCOMPARE(messages_, QStringList{QStringLiteral("Error Loading Data - 'volts' is not a valid floating point value (line 3)")});

    // A path in a folder that does not exist cannot be written, which gives a second message
    // starting Error Saving Data.
    SetNextChosenFile(file(QStringLiteral("missing/folder/x.plt")));
    chart.findChild<QPushButton*>(QStringLiteral("sbSavePlotFile"))->click();
    QCOMPARE(messages_.size(), 2);
    QVERIFY(messages_.last().startsWith(QStringLiteral("Error Saving Data - ")));
  }

  void markersLimitsAndTickBoxes() {
    MainPlots& plots = window_->plots();
    TFormVoltageLargeChart& chart = plots.voltageChart();
    plots.OpenLargeChart(plots.voltageTrend().plot());
    ChartMarkers& markers = chart.markers();
    // No marker and no limit line is visible when the chart first opens.
    for (int marker = 1; marker <= 3; ++marker) QVERIFY(!markers.markerVisible(marker));
    QVERIFY(!markers.limitsVisible());

    // The horizontal marker tool toggles marker 1: the first click shows it, the second hides it.
    chart.toolButton(kToolHorizontalMarker)->click();
    QVERIFY(markers.markerVisible(1));
    // Placed at a third and two thirds of the 0..100 value axis.
    QVERIFY2(markers.markerText(1).startsWith(QStringLiteral("ΔY: 33.33")), qPrintable(markers.markerText(1)));
    chart.toolButton(kToolHorizontalMarker)->click();
    QVERIFY(!markers.markerVisible(1));

    const PlotPoint points[] = {{10, 1}, {25, 2}, {40, 3}};
    chart.trend().addPoints(0, points);
    chart.toolButton(kToolXYMarker)->click();  // at the middle of 0..50: the point at 25
    QCOMPARE(markers.markerText(3), QStringLiteral("X: 25   Y: 2"));
    // The limit tool shows the limit lines.
    chart.toolButton(kToolLimit)->click();
    QVERIFY(markers.limitsVisible());

    // The first curve tick box is labelled with language text 211 and, when cleared, hides channel
    // 1 while channel 0 stays visible.
    auto* tick = chart.findChild<QCheckBox*>(QStringLiteral("CheckBoxCurve1"));
    QCOMPARE(tick->text(), window_->language().GetText(211));
    tick->setChecked(false);
    QVERIFY(!chart.trend().channel(1)->visible());
    QVERIFY(chart.trend().channel(0)->visible());
  }

  void zoomToolsAndAxisDragging() {
    MainPlots& plots = window_->plots();
    TFormCurrentLargeChart& chart = plots.currentChart();
    plots.OpenLargeChart(plots.currentTrend().plot());
    QCustomPlot* plot = chart.plot();
    // Scrolling the axes is the drag mode selected when the chart opens.
    QVERIFY(chart.toolButton(kToolScrollAxes)->isChecked());

    // Zoom in halves the X span around its centre: 0..50 becomes 12.5..37.5, and tracking stops;
    // zoom out restores 0..50.
    chart.toolButton(kToolZoomIn)->click();
    QCOMPARE(plot->xAxis->range(), QCPRange(12.5, 37.5));
    QVERIFY(!chart.trend().tracking());
    chart.toolButton(kToolZoomOut)->click();
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 50));

    dragXAxis(plot);  // scrolling keeps the span
    QCOMPARE(plot->xAxis->range().size(), 50.0);
    // Dragging right from a third to the middle shifts the view left, so the lower end goes below
    // zero.
    QVERIFY(plot->xAxis->range().lower < 0);

    // Zoom axes replaces scroll axes as the drag mode, unchecking its button.
    chart.toolButton(kToolZoomAxes)->click();
    QVERIFY(!chart.toolButton(kToolScrollAxes)->isChecked());
    dragXAxis(plot);  // dragging to the right zooms in
    QVERIFY(plot->xAxis->range().size() < 50.0);

    // The rectangle tool toggles the plot between a zoom selection rectangle and none.
    chart.toolButton(kToolZoomRectangle)->click();
    QCOMPARE(plot->selectionRectMode(), QCP::srmZoom);
    chart.toolButton(kToolZoomRectangle)->click();
    QCOMPARE(plot->selectionRectMode(), QCP::srmNone);

    const PlotPoint points[] = {{100, -3}, {200, 40}};
    chart.trend().addPoints(0, points);
    // Autoscale fits both axes to the points at x 100 and 200, y -3 and 40, and turns tracking
    // back on.
    chart.toolButton(kToolAutoScale)->click();
    QVERIFY(plot->xAxis->range().contains(100) && plot->xAxis->range().contains(200));
    QVERIFY(plot->yAxis->range().contains(-3) && plot->yAxis->range().contains(40));
    QVERIFY(chart.trend().tracking());
  }

  void trackingScrollsToNewPointsAndFillsTheLegend() {
    MainPlots& plots = window_->plots();
    TFormCurrentLargeChart& chart = plots.currentChart();
    plots.OpenLargeChart(plots.currentTrend().plot());
    chart.trend().append(0, 70, 4);
    chart.trend().append(0, 80, 250);
    // With tracking on, the X axis keeps its 50 span and ends at the newest x, 80, giving 30..80;
    // QTRY waits for the rescale.
    QTRY_COMPARE_WITH_TIMEOUT(chart.plot()->xAxis->range(), QCPRange(30, 80), kWait);
    QVERIFY(chart.plot()->yAxis->range().contains(250));
    QTableWidget* legend = chart.legendTable();
    // The legend header uses language text 90; for channel 0 it shows 250, the latest value, then
    // 4 and 250, the lowest and highest of the two values.
    QCOMPARE(legend->horizontalHeaderItem(1)->text(), window_->language().GetText(90));
    QCOMPARE(legend->item(0, 1)->text(), QStringLiteral("250"));
    QCOMPARE(legend->item(0, 2)->text(), QStringLiteral("4"));
    QCOMPARE(legend->item(0, 3)->text(), QStringLiteral("250"));
  }

  // With a hundred thousand points in view the chart draws their envelope, and still the marker
  // reads real points, zooming in draws every point, and files and pictures hold everything.
  void manyPointsKeepMarkersZoomFilesAndPictures() {
    MainPlots& plots = window_->plots();
    TFormVoltageLargeChart& chart = plots.voltageChart();
    plots.OpenLargeChart(plots.voltageTrend().plot());
    TrendPlot& trend = chart.trend();
    std::vector<PlotPoint> saw;
    // 100001 points in a saw with teeth 1000 wide, y = i % 1000 + 0.25; at x 50000 the remainder
    // is 0, so y is 0.25.
    for (int i = 0; i <= 100000; ++i) saw.push_back({double(i), i % 1000 + 0.25});
    trend.addPoints(0, saw);
    chart.toolButton(kToolAutoScale)->click();
    chart.plot()->replot();
    // After autoscale all points are in view and the channel reports an envelope instead of
    // drawing each point.
    QVERIFY(trend.channel(0)->envelopeInView().has_value());

    chart.toolButton(kToolXYMarker)->click();  // at the middle: the point at 50000
    // The XY marker at the middle of the axis still reads the real point at 50000.
    QCOMPARE(chart.markers().markerText(3), QStringLiteral("X: 50000   Y: 0.25"));
    // Each zoom in halves the span: eight halvings of a span near 100000 give about 390, under
    // 400, where the envelope is no longer used.
    for (int i = 0; i < 8; ++i) chart.toolButton(kToolZoomIn)->click();
    QVERIFY(chart.plot()->xAxis->range().size() < 400);
    QVERIFY(!trend.channel(0)->envelopeInView().has_value());

    const QString path = file(QStringLiteral("many.plt"));
    SetNextChosenFile(path);
    chart.findChild<QPushButton*>(QStringLiteral("sbSavePlotFile"))->click();
    const QByteArray written = readFile(path);
    // A header plus 100001 point lines, each ending in CR LF, make 100002 line feeds.
    QCOMPARE(written.count('\n'), 100002);
    QVERIFY(written.contains("\r\n50000\t0.25\t"));
    SetNextChosenFile(file(QStringLiteral("many.png")));
    chart.toolButton(kToolSavePicture)->click();
    // The picture file begins with the PNG signature.
    QVERIFY(readFile(file(QStringLiteral("many.png"))).startsWith("\x89PNG"));
    QVERIFY(messages_.isEmpty());
  }

  void picturesAndPrintout() {
    MainPlots& plots = window_->plots();
    TFormVoltageLargeChart& chart = plots.voltageChart();
    plots.OpenLargeChart(plots.voltageTrend().plot());
    const struct {
      QString chosen;
      QString written;
      QByteArray magic;
    } cases[] = {{file(QStringLiteral("a.png")), file(QStringLiteral("a.png")), QByteArray("\x89PNG")},
                 {file(QStringLiteral("b.PDF")), file(QStringLiteral("b.PDF")), QByteArray("%PDF")},
                 {file(QStringLiteral("c")), file(QStringLiteral("c.png")), QByteArray("\x89PNG")}};
    // A chosen .png or .PDF suffix picks the format whatever its case; a name without a suffix is
    // saved as PNG with .png added.
    for (const auto& c : cases) {
      SetNextChosenFile(c.chosen);
      chart.toolButton(kToolSavePicture)->click();
      QVERIFY2(readFile(c.written).startsWith(c.magic), qPrintable(c.written));
    }

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file(QStringLiteral("printout.pdf")));
    // PrintPlot draws the chart onto the printer, here a PDF file, which must then start with the
    // PDF signature.
    PrintPlot(*chart.plot(), printer);
    QVERIFY(readFile(file(QStringLiteral("printout.pdf"))).startsWith("%PDF"));
    QVERIFY(messages_.isEmpty());
  }

 private:
  // Full path of a name inside this test's temporary folder.
  QString file(const QString& name) const { return QDir(dir_->path()).filePath(name); }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TFormMain> window_;
  QStringList messages_;
};

// Runs each private slot as a test, with init before and cleanup after every one.
QTEST_MAIN(PlotsTest)
#include "plots_test.moc"
