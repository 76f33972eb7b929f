/*
 * Renders battery discharge runs as an HTML report with curve pictures. BatteryReport writes the
 * title and run numbers and appends one section per run. Each section draws two plots, voltage and
 * current against charge and against time, and puts them into the report's images under the names
 * its img tags refer to. A curve is built from stretches of buckets; between stretches, a point
 * with no value cuts the lines while MarkGap shades or marks the unwatched span. The summary,
 * settings, resistance readings and listed samples become HTML tables.
 */
#include "app/ui/battery_report.h"

#include "app/battery/battery_grade.h"
#include "app/battery/battery_settings.h"
#include "app/battery/internal_resistance.h"

#include <qcustomplot.h>

#include <QMap>

#include <algorithm>
#include <limits>

namespace veldar::ui {

// Expects graph 0 to hold voltage and graph 1 current. The voltage axis runs from 95 % of the
// lowest to 102 % of the highest reading and is at least 0.1 V wide, so 3.0 to 4.2 V gives 2.85 to
// 4.284. The current axis starts at 0 and reaches 125 % of the highest reading, at least 0.1, so 2
// A gives 2.5.
void FitBatteryAxes(QCustomPlot& plot) {
  plot.xAxis->rescale();
  bool found = false;
  const QCPRange volts = plot.graph(0)->data()->valueRange(found);
  if (found) plot.yAxis->setRange(volts.lower * 0.95, std::max(volts.upper * 1.02, volts.lower * 0.95 + 0.1));
  const QCPRange amps = plot.graph(1)->data()->valueRange(found);
  if (found) plot.yAxis2->setRange(0, std::max(0.1, amps.upper * 1.25));
}

namespace {

// QCustomPlot draws no line through a NaN value, so one such point splits a graph in two.
constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();  // a point that cuts a curve

void MarkGap(QCustomPlot& plot, double from, double to) {
  const QPen pen(QColor(230, 120, 0), 1.5, Qt::DashLine);
  // A gap with width is shaded as a band. One with no width, or with its end before its start,
  // becomes a single dashed line at its start.
  if (to > from) {
    auto* band = new QCPItemRect(&plot);
    band->topLeft->setTypeX(QCPItemPosition::ptPlotCoords);
    // x is in plot coordinates and y is a fraction of the axis rectangle, so the band fills the
    // plot's full height whatever the axis ranges are.
    band->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    band->bottomRight->setTypeX(QCPItemPosition::ptPlotCoords);
    band->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    band->topLeft->setCoords(from, 0);
    band->bottomRight->setCoords(to, 1);
    band->setPen(pen);
    band->setBrush(QColor(230, 120, 0, 40));
  } else {
    auto* line = new QCPItemStraightLine(&plot);
    // A straight line runs without end through its two points, so any two points at the same x
    // give the full vertical line.
    line->point1->setCoords(from, 0);
    line->point2->setCoords(from, 1);
    line->setPen(pen);
  }
  auto* label = new QCPItemText(&plot);
  label->position->setTypeX(QCPItemPosition::ptPlotCoords);
  label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
  label->position->setCoords(from, 0.04);
  label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(QStringLiteral(" not watched"));
  label->setColor(QColor(200, 90, 0));
}

QString Row(const QString& name, const QString& value) {
  return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(name.toHtmlEscaped(), value.toHtmlEscaped());
}

// The "name=value" lines of a run's settings.
QMap<QString, QString> SettingsOf(const QString& text) {
  QMap<QString, QString> map;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const int equals = line.indexOf(QLatin1Char('='));
    // Only the first '=' splits, so a value may contain more of them. A line without '=' or with
    // an empty name is skipped, and a repeated name keeps its last value.
    if (equals > 0) map.insert(line.left(equals), line.mid(equals + 1));
  }
  return map;
}

}  // namespace

QImage BatteryCurveImage(const BatteryCurve& curve, bool byCharge) {
  QCustomPlot plot;
  plot.resize(900, 420);
  // Graph 0 carries voltage on the left axis and graph 1 current on the right, which is the order
  // FitBatteryAxes reads them in.
  plot.addGraph(plot.xAxis, plot.yAxis)->setPen(QPen(Qt::blue, 2));
  plot.addGraph(plot.xAxis, plot.yAxis2)->setPen(QPen(Qt::red, 2));
  plot.graph(0)->setName(QStringLiteral("Voltage (V)"));
  plot.graph(1)->setName(QStringLiteral("Current (A)"));
  // Each bucket is drawn as its lowest and highest reading, so a spike of one sample in a million
  // still shows.
  QVector<double> x, volts, amps;
  QVector<std::pair<double, double>> gaps;
  for (int s = 0; s < curve.stretches.size(); ++s) {
    const QVector<CurveBucket>& stretch = curve.stretches[s];
    if (s > 0) {
      const CurveBucket& before = curve.stretches[s - 1].back();
      // The gap runs from the high end of the previous stretch's last bucket to the low end of
      // this stretch's first bucket.
      const double from = byCharge ? before.ahHigh : before.secondsHigh;
      const double to = byCharge ? stretch.front().ahLow : stretch.front().secondsLow;
      gaps.push_back({from, to});
      x << from;
      volts << kBreak;
      amps << kBreak;
    }
    for (const CurveBucket& b : stretch) {
      // Each bucket sits at its midpoint twice, high then low. A bucket spanning 10 to 20 s with
      // 3.9 to 4.0 V gives two points at 15 s, first 4.0 V and then 3.9 V.
      const double at = byCharge ? (b.ahLow + b.ahHigh) / 2 : (b.secondsLow + b.secondsHigh) / 2;
      x << at << at;
      volts << b.voltsHigh << b.voltsLow;
      amps << b.ampsHigh << b.ampsLow;
    }
  }
  // The third argument tells QCustomPlot whether the keys are already sorted; plots against time
  // have their points sorted first.
  plot.graph(0)->setData(x, volts, byCharge);
  plot.graph(1)->setData(x, amps, byCharge);
  plot.xAxis->setLabel(byCharge ? QStringLiteral("Capacity (Ah)") : QStringLiteral("Time (s)"));
  plot.yAxis->setLabel(QStringLiteral("Voltage (V)"));
  plot.yAxis2->setLabel(QStringLiteral("Current (A)"));
  plot.yAxis2->setVisible(true);
  plot.legend->setVisible(true);
  FitBatteryAxes(plot);
  for (const auto& [from, to] : gaps) MarkGap(plot, from, to);
  return plot.toPixmap(900, 420).toImage();
}

namespace {

// One run's section: its summary, curves, settings and listed samples; its pictures go into
// `report` under names of its own.
QString RunSection(const BatteryRunReport& part, ReportDocument& report) {
  const BatteryRunInfo& run = part.info;
  // The names carry the run number, for example "run7-ah" and "run7-time", so the sections of
  // different runs do not share pictures.
  const QString byCharge = QStringLiteral("run%1-ah").arg(run.run), byTime = QStringLiteral("run%1-time").arg(run.run);
  report.images.insert(byCharge, BatteryCurveImage(part.curve, true));
  report.images.insert(byTime, BatteryCurveImage(part.curve, false));

  QString summary;
  summary += Row(QStringLiteral("Started"), run.started.toString(Qt::ISODate));
  summary += Row(QStringLiteral("Discharge mode"), run.mode);
  summary += Row(QStringLiteral("End condition"), run.endCondition);
  summary += Row(QStringLiteral("Ended"), run.ended.isEmpty() ? QStringLiteral("interrupted") : run.ended);
  // Milliseconds become seconds with one decimal, so 90500 gives 90.5.
  summary += Row(QStringLiteral("Duration (s)"), QString::number(run.totals.elapsedMs / 1000.0, 'f', 1));
  if (run.startVoltage) summary += Row(QStringLiteral("Start voltage (V)"), QString::number(*run.startVoltage, 'f', 3));
  for (const BatteryGap& gap : run.gaps)
    summary += Row(QStringLiteral("Not watched"),
                   QStringLiteral("%1 to %2: the charge drawn meanwhile is unknown and not in the totals")
                       .arg(gap.from.toString(Qt::ISODate), gap.until.toString(Qt::ISODate)));
  summary += Row(QStringLiteral("Capacity (Ah)"), QString::number(run.totals.ampereHours, 'f', 4));
  summary += Row(QStringLiteral("Energy (Wh)"), QString::number(run.totals.wattHours, 'f', 4));
  // Ohms are shown in milliohms, so 0.0425 becomes 42.5. The first arg call fills %1 and %2 of the
  // spread, and the second fills %3 with the count of readings.
  if (run.internalResistance)
    summary += Row(QStringLiteral("Internal resistance (mOhm)"),
                   QString::number(*run.internalResistance * 1000, 'f', 1) +
                       (run.resistanceSpread ? QStringLiteral(" (%1 to %2 over %3 readings at each current)")
                                                   .arg(QString::number(run.resistanceSpread->first * 1000, 'f', 1),
                                                        QString::number(run.resistanceSpread->second * 1000, 'f', 1))
                                                   .arg(kResistanceReadings)
                                             : QString()));
  const QMap<QString, QString> settings = SettingsOf(run.settings);
  // Graded only when the run went down to its minimum voltage.
  const bool gradable = run.ended == EndText(BatteryEnd::MinimumVoltage);
  // A missing RatedAh reads as 0 and a missing PassPercent as 80. The row appears only when a
  // grade exists and the run ended at its minimum voltage.
  if (const auto grade = GradeBattery(run.totals.ampereHours, settings.value(QStringLiteral("RatedAh")).toDouble(),
                                      settings.value(QStringLiteral("PassPercent"), QStringLiteral("80")).toDouble());
      grade && gradable)
    summary += Row(QStringLiteral("State of health"),
                   QStringLiteral("%1 % (%2)").arg(grade->healthPercent, 0, 'f', 1).arg(grade->pass ? "PASS" : "FAIL"));
  QString resistance;
  for (const ResistanceReading& r : run.resistanceSeries) {
    // Elapsed time is shown as zero-padded hours, minutes and seconds, so 3725000 ms gives
    // "01:02:05". Hours do not wrap, so 100 hours show as "100".
    const qint64 seconds = r.elapsedMs / 1000;
    resistance += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4 to %5</td></tr>")
                      .arg(QStringLiteral("%1:%2:%3")
                               .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(seconds % 60, 2, 10, QLatin1Char('0')),
                           QString::number(r.ampereHours, 'f', 4), QString::number(r.estimate.ohms * 1000, 'f', 1),
                           QString::number(r.estimate.lowOhms * 1000, 'f', 1),
                           QString::number(r.estimate.highOhms * 1000, 'f', 1));
  }
  // The heading and table appear only when at least one reading exists.
  if (!resistance.isEmpty())
    resistance = QStringLiteral("<h3>Internal resistance during the discharge</h3>"
                                "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr><th>Time</th>"
                                "<th>Capacity (Ah)</th><th>mOhm</th><th>Lowest to highest (mOhm)</th></tr>%1</table>")
                     .arg(resistance);
  QString settingsRows;
  // A QMap walks its keys in order, so the settings rows come sorted by name.
  for (auto it = settings.cbegin(); it != settings.cend(); ++it) settingsRows += Row(it.key(), it.value());

  QString listed;
  for (const BatteryRecordRow& r : part.curve.listed)
    listed += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                  .arg(r.date.toString(Qt::ISODate), r.time.toString(QStringLiteral("HH:mm:ss.zzz")),
                       QString::number(r.volts, 'f', 3), QString::number(r.amps, 'f', 3), r.ampereHours.toHtmlEscaped());
  // This gives, for example, "1000 samples, 200 of them listed" when only part of the samples is
  // listed.
  const QString shown = part.curve.listed.size() < part.curve.samples
                            ? QStringLiteral("%1 samples, %2 of them listed").arg(part.curve.samples).arg(part.curve.listed.size())
                            : QStringLiteral("%1 samples").arg(part.curve.samples);
  // The multi-argument arg fills %1 to %8 in one pass, so a percent sign followed by a digit
  // inside a value is not replaced again. The 620 by 289 size shows the 900 by 420 picture at
  // about 69 % with its shape kept.
  return QStringLiteral(
             "<h2>Run %1</h2><table cellpadding=\"3\">%2</table>"
             "<h3>Voltage and current against capacity</h3><img src=\"%3\" width=\"620\" height=\"289\">"
             "<h3>Voltage and current against time</h3><img src=\"%4\" width=\"620\" height=\"289\">%8"
             "<h3>Settings</h3><table cellpadding=\"3\">%5</table>"
             "<h3>Samples (%6)</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
             "<tr><th>CurrentDate</th><th>CurrentTime</th><th>Voltage</th><th>CurrentCurrent</th><th>Ah</th></tr>%7</table>")
      .arg(QString::number(run.run), summary, byCharge, byTime, settingsRows, shown, listed, resistance);
}

}  // namespace

ReportDocument BatteryReport(const QString& recorderName, const QVector<BatteryRunReport>& runs) {
  ReportDocument report;
  report.title = QStringLiteral("Battery discharge report: %1").arg(recorderName);
  QStringList numbers;
  for (const BatteryRunReport& part : runs) numbers << QString::number(part.info.run);
  // "Run" or "Runs" follows the count, then come the numbers, as in "Runs 3, 4".
  report.html = QStringLiteral("<h1>%1</h1><p>%2 %3</p>")
                    .arg(report.title.toHtmlEscaped(), runs.size() == 1 ? QStringLiteral("Run") : QStringLiteral("Runs"),
                         numbers.join(QStringLiteral(", ")));
  for (const BatteryRunReport& part : runs) report.html += RunSection(part, report);
  return report;
}

}  // namespace veldar::ui
