#include "app/reports/gong_report.h"

#include <QPainter>

#include <algorithm>

namespace veldar {

namespace {

QString Number(double value) { return QString::number(value, 'g', 5); }

QString Optional(const std::optional<double>& value) { return value ? QString::number(*value, 'f', 2) : QStringLiteral("–"); }

QString Percent(int part, int whole) {
  return whole > 0 ? QStringLiteral("%1 / %2 (%3 %)").arg(part).arg(whole).arg(100.0 * part / whole, 0, 'f', 1)
                   : QStringLiteral("–");
}

QString Cell(const QString& text, const QString& style = {}) {
  return QStringLiteral("<td%1>%2</td>").arg(style.isEmpty() ? QString() : QStringLiteral(" style=\"%1\"").arg(style),
                                             text.toHtmlEscaped());
}

QString Row(const QStringList& cells) { return QStringLiteral("<tr>") + cells.join(QString()) + QStringLiteral("</tr>"); }

QString HeaderRow(const QStringList& titles) {
  QString row = QStringLiteral("<tr>");
  for (const QString& title : titles) row += QStringLiteral("<th>%1</th>").arg(title.toHtmlEscaped());
  return row + QStringLiteral("</tr>");
}

QString YieldSection(const GoNgYield& yield) {
  QString html = QStringLiteral("<h2>Yield</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
  html += Row({Cell(QStringLiteral("Runs passed")), Cell(Percent(yield.passedRuns, yield.runs))});
  html += Row({Cell(QStringLiteral("Units tested")), Cell(QString::number(yield.units))});
  html += Row({Cell(QStringLiteral("First-pass yield")), Cell(Percent(yield.firstPassUnits, yield.units))});
  html += Row({Cell(QStringLiteral("Final yield")), Cell(Percent(yield.finalPassUnits, yield.units))});
  return html + QStringLiteral("</table>");
}

QString StepsSection(const QVector<GoNgStepStatistics>& steps, ReportDocument& report) {
  QString html = QStringLiteral("<h2>Steps</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
  html += HeaderRow({QStringLiteral("Step"), QStringLiteral("Lower"), QStringLiteral("Upper"), QStringLiteral("Count"),
                     QStringLiteral("Mean"), QStringLiteral("Std dev"), QStringLiteral("Min"), QStringLiteral("Max"),
                     QStringLiteral("Cp"), QStringLiteral("Cpk")});
  for (const GoNgStepStatistics& s : steps) {
    html += Row({Cell(s.label), Cell(Number(s.lowerLimit)), Cell(Number(s.upperLimit)),
                 Cell(QString::number(s.values.size())), Cell(Number(s.mean)), Cell(Number(s.standardDeviation)),
                 Cell(Number(s.minimum)), Cell(Number(s.maximum)), Cell(Optional(s.cp)), Cell(Optional(s.cpk))});
  }
  html += QStringLiteral("</table>");
  for (int k = 0; k < steps.size(); ++k) {
    const QString name = QStringLiteral("histogram%1").arg(k + 1);
    report.images.insert(name, GoNgHistogramImage(steps[k], QSize(900, 300)));
    html += QStringLiteral("<p>Step %1<br><img src=\"%2\" width=\"600\" height=\"200\"></p>")
                .arg(steps[k].label.toHtmlEscaped(), name);
  }
  return html;
}

QString RecordsSection(const QVector<GoNgRecord>& records) {
  // Fifteen columns fit the page width only in a small type.
  QString html = QStringLiteral("<h2>Records</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"1\" style=\"font-size:6pt\">");
  html += HeaderRow({QStringLiteral("Mode"), QStringLiteral("Setting"), QStringLiteral("Actual"), QStringLiteral("Read Choice"),
                     QStringLiteral("Upper Limit"), QStringLiteral("Lower Limit"), QStringLiteral("Delay"),
                     QStringLiteral("Short"), QStringLiteral("Pass"), QStringLiteral("CurrentDate"),
                     QStringLiteral("CurrentTime"), QStringLiteral("Serial"), QStringLiteral("Operator"),
                     QStringLiteral("Station"), QStringLiteral("Table")});
  const int listed = int(std::min<qsizetype>(records.size(), kMaxListedGoNgRecords));
  for (int i = 0; i < listed; ++i) {
    const GoNgRecord& r = records[i];
    // The verdict on green, or on red when it did not pass.
    const QString verdict = r.pass == QStringLiteral("No Pass") ? QStringLiteral("background-color:#ff0000")
                                                                : QStringLiteral("background-color:#008000; color:white");
    html += Row({Cell(r.mode), Cell(Number(r.setting)), Cell(Number(r.actual)), Cell(r.readChoice),
                 Cell(Number(r.upperLimit)), Cell(Number(r.lowerLimit)), Cell(Number(r.delay)), Cell(r.shorted),
                 Cell(r.pass, verdict), Cell(r.date.toString(Qt::ISODate)), Cell(r.time.toString(QStringLiteral("HH:mm:ss"))),
                 Cell(r.trace.serial), Cell(r.trace.operatorName), Cell(r.trace.station), Cell(r.trace.tableFile)});
  }
  html += QStringLiteral("</table>");
  if (listed < records.size())
    html += QStringLiteral("<p>%1 further records are counted above but not listed.</p>").arg(records.size() - listed);
  return html;
}

}  // namespace

QImage GoNgHistogramImage(const GoNgStepStatistics& step, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  const Histogram histogram = HistogramOf(step.values, step.lowerLimit, step.upperLimit, 20);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plot(60, 20, size.width() - 80, size.height() - 60);
  const int highest = std::max(1, *std::max_element(histogram.counts.begin(), histogram.counts.end()));
  auto xOf = [&](double value) { return plot.left() + (value - histogram.from) / (histogram.to - histogram.from) * plot.width(); };
  const double barWidth = plot.width() / histogram.counts.size();
  painter.setPen(QPen(QColor(40, 70, 140)));
  painter.setBrush(QColor(90, 130, 210));
  for (int b = 0; b < histogram.counts.size(); ++b) {
    const double height = plot.height() * histogram.counts[b] / highest;
    painter.drawRect(QRectF(plot.left() + b * barWidth, plot.bottom() - height, barWidth, height));
  }
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  QFont font = painter.font();
  font.setPixelSize(16);
  painter.setFont(font);
  painter.drawText(QRectF(0, plot.top() - 10, plot.left() - 6, 20), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(highest));
  painter.drawText(QRectF(0, plot.bottom() - 10, plot.left() - 6, 20), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("0"));
  // The limits as red lines, labelled with their values below the axis.
  painter.setPen(QPen(QColor(220, 0, 0), 3, Qt::DashLine));
  for (const auto& [value, name] : {std::pair{step.lowerLimit, QStringLiteral("LSL")}, std::pair{step.upperLimit, QStringLiteral("USL")}}) {
    const double x = xOf(value);
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.drawText(QRectF(x - 80, plot.bottom() + 6, 160, 24), Qt::AlignCenter,
                     QStringLiteral("%1 %2").arg(name, Number(value)));
  }
  return image;
}

ReportDocument GoNgReport(const QString& tableName, const QVector<GoNgRecord>& records) {
  ReportDocument report;
  report.title = tableName + QStringLiteral(" GoNG DATA REPORT");
  const QVector<QVector<GoNgRecord>> runs = SplitGoNgRuns(records);
  report.html = QStringLiteral("<h1>%1</h1><p>%2 records in %3 runs.</p>")
                    .arg(report.title.toHtmlEscaped())
                    .arg(records.size())
                    .arg(runs.size());
  report.html += YieldSection(YieldOf(runs));
  report.html += StepsSection(StatisticsPerStep(runs), report);
  report.html += RecordsSection(records);
  return report;
}

}  // namespace veldar
