#include "app/ui/battery_report.h"

#include "app/battery/battery_grade.h"
#include "app/battery/battery_settings.h"

#include <qcustomplot.h>

#include <QMap>

#include <algorithm>

namespace veldar::ui {

void FitBatteryAxes(QCustomPlot& plot) {
  plot.xAxis->rescale();
  bool found = false;
  const QCPRange volts = plot.graph(0)->data()->valueRange(found);
  if (found) plot.yAxis->setRange(volts.lower * 0.95, std::max(volts.upper * 1.02, volts.lower * 0.95 + 0.1));
  const QCPRange amps = plot.graph(1)->data()->valueRange(found);
  if (found) plot.yAxis2->setRange(0, std::max(0.1, amps.upper * 1.25));
}

namespace {

// Rows listed in the report at most; the curves take every row.
constexpr int kListedRows = 60;

QImage Curve(const QString& xLabel, const QVector<double>& x, const QVector<double>& volts, const QVector<double>& amps) {
  QCustomPlot plot;
  plot.resize(900, 420);
  plot.addGraph(plot.xAxis, plot.yAxis)->setPen(QPen(Qt::blue, 2));
  plot.addGraph(plot.xAxis, plot.yAxis2)->setPen(QPen(Qt::red, 2));
  plot.graph(0)->setName(QStringLiteral("Voltage (V)"));
  plot.graph(1)->setName(QStringLiteral("Current (A)"));
  plot.graph(0)->setData(x, volts, true);
  plot.graph(1)->setData(x, amps, true);
  plot.xAxis->setLabel(xLabel);
  plot.yAxis->setLabel(QStringLiteral("Voltage (V)"));
  plot.yAxis2->setLabel(QStringLiteral("Current (A)"));
  plot.yAxis2->setVisible(true);
  plot.legend->setVisible(true);
  FitBatteryAxes(plot);
  return plot.toPixmap(900, 420).toImage();
}

QString Row(const QString& name, const QString& value) {
  return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(name.toHtmlEscaped(), value.toHtmlEscaped());
}

// The "name=value" lines of a run's settings.
QMap<QString, QString> SettingsOf(const QString& text) {
  QMap<QString, QString> map;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals > 0) map.insert(line.left(equals), line.mid(equals + 1));
  }
  return map;
}

}  // namespace

ExportTable BatteryExportTable(const QVector<BatteryRecordRow>& rows) {
  using Kind = ExportColumn::Kind;
  ExportTable table;
  table.columns = {{QStringLiteral("Key"), Kind::Number, 0},         {QStringLiteral("CurrentDate"), Kind::Date, -1},
                   {QStringLiteral("CurrentTime"), Kind::Time, -1},  {QStringLiteral("Voltage"), Kind::Number, 3},
                   {QStringLiteral("CurrentCurrent"), Kind::Number, 3}, {QStringLiteral("Ah"), Kind::Text, -1},
                   {QStringLiteral("Wh"), Kind::Number, 4},          {QStringLiteral("Run"), Kind::Number, 0}};
  for (const BatteryRecordRow& r : rows)
    table.rows.push_back({r.key, r.date, r.time, r.volts, r.amps, r.ampereHours, r.wattHours, r.run});
  return table;
}

ReportDocument BatteryReport(const QString& recorderName, const QVector<BatteryRecordRow>& rows,
                             const std::optional<BatteryRunInfo>& run) {
  ReportDocument report;
  report.title = QStringLiteral("Battery discharge report: %1").arg(recorderName);
  QVector<double> ah, seconds, volts, amps;
  const QDateTime first = rows.isEmpty() ? QDateTime() : QDateTime(rows.front().date, rows.front().time);
  for (const BatteryRecordRow& r : rows) {
    ah.push_back(r.ampereHours.toDouble());
    seconds.push_back(static_cast<double>(first.msecsTo(QDateTime(r.date, r.time))) / 1000.0);
    volts.push_back(r.volts);
    amps.push_back(r.amps);
  }
  report.images.insert(QStringLiteral("voltage-ah"), Curve(QStringLiteral("Capacity (Ah)"), ah, volts, amps));
  report.images.insert(QStringLiteral("voltage-time"), Curve(QStringLiteral("Time (s)"), seconds, volts, amps));

  QString summary;
  const double capacity = run ? run->totals.ampereHours : (ah.isEmpty() ? 0.0 : ah.back());
  summary += Row(QStringLiteral("Recorder"), recorderName);
  if (run) {
    summary += Row(QStringLiteral("Started"), run->started.toString(Qt::ISODate));
    summary += Row(QStringLiteral("Discharge mode"), run->mode);
    summary += Row(QStringLiteral("End condition"), run->endCondition);
    summary += Row(QStringLiteral("Ended"), run->ended.isEmpty() ? QStringLiteral("interrupted") : run->ended);
    summary += Row(QStringLiteral("Duration (s)"), QString::number(run->totals.elapsedMs / 1000.0, 'f', 1));
    if (run->startVoltage) summary += Row(QStringLiteral("Start voltage (V)"), QString::number(*run->startVoltage, 'f', 3));
    for (const BatteryGap& gap : run->gaps)
      summary += Row(QStringLiteral("Not watched"),
                     QStringLiteral("%1 to %2: the charge drawn meanwhile is unknown and not in the totals")
                         .arg(gap.from.toString(Qt::ISODate), gap.until.toString(Qt::ISODate)));
  }
  summary += Row(QStringLiteral("Capacity (Ah)"), QString::number(capacity, 'f', 4));
  if (run) summary += Row(QStringLiteral("Energy (Wh)"), QString::number(run->totals.wattHours, 'f', 4));
  if (run && run->internalResistance)
    summary += Row(QStringLiteral("Internal resistance (mOhm)"), QString::number(*run->internalResistance * 1000, 'f', 1));
  const QMap<QString, QString> settings = run ? SettingsOf(run->settings) : QMap<QString, QString>();
  // Graded only when the run went down to its minimum voltage.
  const bool gradable = run && run->ended == EndText(BatteryEnd::MinimumVoltage);
  if (const auto grade = GradeBattery(capacity, settings.value(QStringLiteral("RatedAh")).toDouble(),
                                      settings.value(QStringLiteral("PassPercent"), QStringLiteral("80")).toDouble());
      grade && gradable)
    summary += Row(QStringLiteral("State of health"),
                   QStringLiteral("%1 % (%2)").arg(grade->healthPercent, 0, 'f', 1).arg(grade->pass ? "PASS" : "FAIL"));
  QString settingsRows;
  for (auto it = settings.cbegin(); it != settings.cend(); ++it) settingsRows += Row(it.key(), it.value());

  QString listed;
  const int step = std::max<int>(1, static_cast<int>((rows.size() + kListedRows - 1) / kListedRows));
  for (int i = 0; i < rows.size(); i += step) {
    const BatteryRecordRow& r = rows[i];
    listed += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                  .arg(r.date.toString(Qt::ISODate), r.time.toString(QStringLiteral("HH:mm:ss.zzz")),
                       QString::number(r.volts, 'f', 3), QString::number(r.amps, 'f', 3), r.ampereHours.toHtmlEscaped());
  }
  report.html = QStringLiteral(
                    "<h1>%1</h1><table cellpadding=\"3\">%2</table>"
                    "<h2>Voltage and current against capacity</h2><img src=\"voltage-ah\" width=\"620\" height=\"289\">"
                    "<h2>Voltage and current against time</h2><img src=\"voltage-time\" width=\"620\" height=\"289\">"
                    "<h2>Settings</h2><table cellpadding=\"3\">%3</table>"
                    "<h2>Samples (%4 rows%5)</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                    "<tr><th>CurrentDate</th><th>CurrentTime</th><th>Voltage</th><th>CurrentCurrent</th><th>Ah</th></tr>%6</table>")
                    .arg(report.title.toHtmlEscaped(), summary, settingsRows, QString::number(rows.size()),
                         step > 1 ? QStringLiteral(", every %1th listed").arg(step) : QString(), listed);
  return report;
}

}  // namespace veldar::ui
