/*
 * Builds a GO/NG records report as an HTML document with embedded histogram images.
 * BuildGoNgReport first asks the store for a summary, then collects at most kMaxListedGoNgRecords
 * records, and hands both to GoNgReport. GoNgReport appends the title, population, yield,
 * per-station, steps and records sections in that order. StepsSection is the one section that
 * writes outside the HTML: it renders a histogram per step into report.images under the name its
 * img tag refers to, so images and html must travel together.
 */
#include "app/reports/gong_report.h"

#include <QPainter>

#include <algorithm>

namespace veldar {

namespace {

// Five significant digits: 1234.567 gives 1234.6, and 0.000012345 gives 1.2345e-05.
QString Number(double value) { return QString::number(value, 'g', 5); }

// An absent Cp or Cpk is shown as an en dash; a present one gets two decimals.
QString Optional(const std::optional<double>& value) { return value ? QString::number(*value, 'f', 2) : QStringLiteral("–"); }

QString Percent(qint64 part, qint64 whole) {
  // 45 of 50 gives "45 / 50 (90.0 %)"; a whole of zero shows a dash instead of dividing by zero.
  return whole > 0 ? QStringLiteral("%1 / %2 (%3 %)").arg(part).arg(whole).arg(100.0 * double(part) / double(whole), 0, 'f', 1)
                   : QStringLiteral("–");
}

// Cells never break their words: a title or a number split over lines reads as two.
QString Cell(const QString& text, const QString& style = {}) {
  // Only the text is escaped; style is spliced in as given, so callers pass fixed CSS.
  return QStringLiteral("<td style=\"white-space:nowrap;%1\">%2</td>").arg(style, text.toHtmlEscaped());
}

QString Row(const QStringList& cells) { return QStringLiteral("<tr>") + cells.join(QString()) + QStringLiteral("</tr>"); }

QString HeaderRow(const QStringList& titles) {
  QString row = QStringLiteral("<tr>");
  for (const QString& title : titles) row += QStringLiteral("<th style=\"white-space:nowrap\">%1</th>").arg(title.toHtmlEscaped());
  return row + QStringLiteral("</tr>");
}

QString PopulationSection(const GoNgSummary& summary) {
  const GoNgPopulation& p = summary.population;
  // A single day shows one ISO date; otherwise the range from the first to the last day.
  const QString dates = p.from == p.to ? p.from.toString(Qt::ISODate)
                                       : QStringLiteral("%1 to %2").arg(p.from.toString(Qt::ISODate), p.to.toString(Qt::ISODate));
  const qsizetype stations = summary.stations.size();
  // The run count adds the link-error runs to yield.runs, since the yield keeps them apart.
  return QStringLiteral("<p>Covers %1 records of %2 runs of %3 units at %4 %5, with %6 GO/NG tables, dated %7.</p>")
      .arg(p.records)
      .arg(summary.yield.runs + summary.yield.linkErrorRuns)
      .arg(summary.yield.units)
      .arg(stations)
      .arg(stations == 1 ? QStringLiteral("station") : QStringLiteral("stations"))
      .arg(p.tables)
      .arg(dates.toHtmlEscaped());
}

QString StationName(const QString& station) { return station.isEmpty() ? QStringLiteral("(no station)") : station; }

QString YieldSection(const GoNgYield& yield) {
  QString html = QStringLiteral("<h2>Yield</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
  html += Row({Cell(QStringLiteral("Runs passed")), Cell(Percent(yield.passedRuns, yield.runs))});
  html += Row({Cell(QStringLiteral("Link errors (to retest, not in the yield)")), Cell(QString::number(yield.linkErrorRuns))});
  html += Row({Cell(QStringLiteral("Units tested")), Cell(QString::number(yield.units))});
  html += Row({Cell(QStringLiteral("First-pass yield")), Cell(Percent(yield.firstPassUnits, yield.units))});
  html += Row({Cell(QStringLiteral("Final yield")), Cell(Percent(yield.finalPassUnits, yield.units))});
  return html + QStringLiteral("</table>");
}

// Each station's own yield and records, then the line's, when the records come from more than
// one station.
QString StationsSection(const GoNgSummary& summary) {
  // With one station the section would only repeat the line's yield, so it is left out.
  if (summary.stations.size() < 2) return {};
  QString html = QStringLiteral("<h2>Yield per station</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
  html += HeaderRow({QStringLiteral("Station"), QStringLiteral("Runs passed"), QStringLiteral("Link errors"),
                     QStringLiteral("Units"), QStringLiteral("First-pass yield"), QStringLiteral("Final yield"),
                     QStringLiteral("Records")});
  // The station rows and the line total share this layout; the total differs only in its bold
  // style.
  const auto row = [](const QString& name, const GoNgYield& y, qint64 records, const QString& style) {
    return Row({Cell(name, style), Cell(Percent(y.passedRuns, y.runs), style), Cell(QString::number(y.linkErrorRuns), style),
                Cell(QString::number(y.units), style), Cell(Percent(y.firstPassUnits, y.units), style),
                Cell(Percent(y.finalPassUnits, y.units), style), Cell(QString::number(records), style)});
  };
  for (const GoNgStationYield& station : summary.stations)
    html += row(StationName(station.station), station.yield, station.records, {});
  // The total takes the whole summary's yield and record count rather than summing the rows above.
  html += row(QStringLiteral("Line total"), summary.yield, summary.population.records, QStringLiteral("font-weight:bold"));
  return html + QStringLiteral("</table>");
}

QString TableTitle(const GoNgTableStatistics& table) {
  const QString file = table.tableFile.isEmpty() ? QStringLiteral("(table file not recorded)") : table.tableFile;
  // Only the first 16 characters of the hash are shown, followed by an ellipsis.
  const QString hash = table.tableHash.isEmpty() ? QStringLiteral("no hash") : QStringLiteral("SHA-256 ") + table.tableHash.left(16) + QStringLiteral("…");
  QStringList stations;
  for (const QString& station : table.stations) stations << StationName(station);
  // Plain text; the caller escapes it where it enters the heading.
  return QStringLiteral("Table %1 (%2), %3 runs at %4").arg(file, hash).arg(table.runs).arg(stations.join(QStringLiteral(", ")));
}

QString StepsSection(const QVector<GoNgTableStatistics>& tables, ReportDocument& report) {
  QString html = QStringLiteral("<h2>Steps</h2>");
  // The counter runs across all tables, so image names are unique in the report: two tables of
  // three steps give histogram1 to histogram6.
  int image = 0;
  for (const GoNgTableStatistics& table : tables) {
    html += QStringLiteral("<h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">").arg(TableTitle(table).toHtmlEscaped());
    html += HeaderRow({QStringLiteral("Step"), QStringLiteral("Lower"), QStringLiteral("Upper"), QStringLiteral("Judged"),
                       QStringLiteral("Not judged"), QStringLiteral("Mean"), QStringLiteral("Std dev"), QStringLiteral("Min"),
                       QStringLiteral("Max"), QStringLiteral("Cp"), QStringLiteral("Cpk")});
    for (const GoNgStepStatistics& s : table.steps) {
      // A step with no judged values has no mean, spread or range, so those four cells show a
      // dash.
      const bool any = s.count > 0;
      const QString none = QStringLiteral("–");
      html += Row({Cell(s.label), Cell(Number(s.lowerLimit)), Cell(Number(s.upperLimit)), Cell(QString::number(s.count)),
                   Cell(QString::number(s.notJudged)), Cell(any ? Number(s.mean) : none),
                   Cell(any ? Number(s.standardDeviation) : none), Cell(any ? Number(s.minimum) : none),
                   Cell(any ? Number(s.maximum) : none), Cell(Optional(s.cp)), Cell(Optional(s.cpk))});
    }
    html += QStringLiteral("</table>");
    for (const GoNgStepStatistics& s : table.steps) {
      const QString name = QStringLiteral("histogram%1").arg(++image);
      // Drawn at 900 by 300 and shown at 600 by 200, one and a half times its shown size. The name
      // is a fixed prefix and digits, so it goes into src unescaped.
      report.images.insert(name, GoNgHistogramImage(s, QSize(900, 300)));
      html += QStringLiteral("<p>Step %1 (not judged: %2)<br><img src=\"%3\" width=\"600\" height=\"200\"></p>")
                  .arg(s.label.toHtmlEscaped())
                  .arg(s.notJudged)
                  .arg(name);
    }
  }
  return html;
}

QString RecordsSection(const QVector<GoNgRecord>& records, qint64 total) {
  // Fourteen columns fit the page width only in a small type.
  QString html = QStringLiteral("<h2>Records</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"1\" style=\"font-size:6pt\">");
  html += HeaderRow({QStringLiteral("Run"), QStringLiteral("Step"), QStringLiteral("Setting"), QStringLiteral("Read"),
                     QStringLiteral("Actual"), QStringLiteral("Limits"), QStringLiteral("Delay"), QStringLiteral("Short"),
                     QStringLiteral("Pass"), QStringLiteral("Date and time"), QStringLiteral("Serial"),
                     QStringLiteral("Operator"), QStringLiteral("Station"), QStringLiteral("Table")});
  for (const GoNgRecord& r : records) {
    // The verdict on green, or on red when it did not pass; a step not judged says so. A run that
    // ended in a link error is no verdict on the unit: its steps say so on orange.
    const QString verdict = r.linkError                     ? QStringLiteral("background-color:#ff9900")
                            : r.pass == QStringLiteral("No Pass") ? QStringLiteral("background-color:#ff0000")
                                                                  : QStringLiteral("background-color:#008000; color:white");
    // A run that ended in a link error has ", link error" added to its pass text. Any pass text
    // other than "No Pass" gets the green style, so link errors are tested first.
    html += Row({Cell(QString::number(r.run)), Cell(QString::number(r.step)), Cell(r.mode + QLatin1Char(' ') + Number(r.setting)),
                 Cell(r.readChoice), Cell(r.judged ? Number(r.actual) : QStringLiteral("not judged")),
                 Cell(Number(r.lowerLimit) + QStringLiteral(" – ") + Number(r.upperLimit)), Cell(Number(r.delay)),
                 Cell(r.shorted), Cell(r.linkError ? r.pass + QStringLiteral(", link error") : r.pass, verdict),
                 Cell(r.date.toString(Qt::ISODate) + QLatin1Char(' ') + r.time.toString(QStringLiteral("HH:mm:ss"))),
                 Cell(r.trace.serial), Cell(r.trace.operatorName), Cell(r.trace.station), Cell(r.trace.tableFile)});
  }
  html += QStringLiteral("</table>");
  // total is the summary's record count; when the list was cut at the store limit, the records
  // left out are counted here.
  if (records.size() < total)
    html += QStringLiteral("<p>%1 further records are counted above but not listed.</p>").arg(total - records.size());
  return html;
}

}  // namespace

QImage GoNgHistogramImage(const GoNgStepStatistics& step, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  const Histogram& histogram = step.histogram;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Room below the axis for two rows of limit labels.
  const QRectF plot(60, 20, size.width() - 80, size.height() - 84);
  // At least 1, so empty or all-zero counts still scale without a division by zero.
  const qint64 highest = std::max<qint64>(1, histogram.counts.isEmpty() ? 1 : *std::max_element(histogram.counts.begin(), histogram.counts.end()));
  // Maps a value linearly from the histogram's from..to range onto the plot width; a limit outside
  // that range lands outside the plot.
  auto xOf = [&](double value) { return plot.left() + (value - histogram.from) / (histogram.to - histogram.from) * plot.width(); };
  const double barWidth = histogram.counts.isEmpty() ? 0 : plot.width() / histogram.counts.size();
  painter.setPen(QPen(QColor(40, 70, 140)));
  painter.setBrush(QColor(90, 130, 210));
  // Each bar gets an equal share of the plot width and rises from the axis in proportion to the
  // highest count.
  for (int b = 0; b < histogram.counts.size(); ++b) {
    const double height = plot.height() * double(histogram.counts[b]) / double(highest);
    painter.drawRect(QRectF(plot.left() + b * barWidth, plot.bottom() - height, barWidth, height));
  }
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  QFont font = painter.font();
  font.setPixelSize(16);
  painter.setFont(font);
  painter.drawText(QRectF(0, plot.top() - 10, plot.left() - 6, 20), Qt::AlignRight | Qt::AlignVCenter, QString::number(highest));
  painter.drawText(QRectF(0, plot.bottom() - 10, plot.left() - 6, 20), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  // The limits as red lines. The lower limit's label stands left of its line and the upper limit's
  // right of its own, so close limits never overprint; crossed limits take a row each.
  painter.setPen(QPen(QColor(220, 0, 0), 3, Qt::DashLine));
  const double lowerX = xOf(step.lowerLimit), upperX = xOf(step.upperLimit);
  for (double x : {lowerX, upperX}) painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  const QFontMetricsF metrics(font);
  const QString lowerText = QStringLiteral("LSL %1").arg(Number(step.lowerLimit));
  const QString upperText = QStringLiteral("USL %1").arg(Number(step.upperLimit));
  const double lowerWidth = metrics.horizontalAdvance(lowerText) + 4, upperWidth = metrics.horizontalAdvance(upperText) + 4;
  const double row = plot.bottom() + 6, height = metrics.height() + 2;
  // Both labels are clamped so that they stay inside the image.
  const double lowerLeft = std::clamp(lowerX - lowerWidth - 2, 0.0, size.width() - lowerWidth);
  const double upperLeft = std::clamp(upperX + 2, 0.0, size.width() - upperWidth);
  // A lower line at x 300 with an 80-wide label puts that label at 218 to 298. An upper line at
  // 290 puts its label at 292, which overlaps, so the upper label drops to the second row.
  const bool overlap = upperLeft < lowerLeft + lowerWidth;
  painter.drawText(QRectF(lowerLeft, row, lowerWidth, height), Qt::AlignRight | Qt::AlignVCenter, lowerText);
  painter.drawText(QRectF(upperLeft, overlap ? row + height : row, upperWidth, height), Qt::AlignLeft | Qt::AlignVCenter, upperText);
  return image;
}

ReportDocument GoNgReport(const QString& tableName, const GoNgSummary& summary, const QVector<GoNgRecord>& listed) {
  ReportDocument report;
  report.title = tableName + QStringLiteral(" GoNG DATA REPORT");
  report.html = QStringLiteral("<h1>%1</h1>").arg(report.title.toHtmlEscaped());
  report.html += PopulationSection(summary);
  report.html += YieldSection(summary.yield);
  report.html += StationsSection(summary);
  report.html += StepsSection(summary.tables, report);
  report.html += RecordsSection(listed, summary.population.records);
  return report;
}

bool BuildGoNgReport(GoNgStore& store, const QString& recorderName, const GoNgSearch& search,
                     ReportDocument& report, QString& error, const std::function<bool(int stage, int stages)>& progress) {
  GoNgSummary summary;
  // Progress is reported only while the summary is made; the listing pass reports none.
  if (!store.summarize(recorderName, search, summary, error, progress)) return false;
  QVector<GoNgRecord> listed;
  if (!store.forEach(
          recorderName, search,
          [&](const GoNgRecord& record) {
            listed << record;
            // Returning false ends forEach once the list is full; the summary above still counts
            // every record.
            return listed.size() < kMaxListedGoNgRecords;
          },
          error))
    return false;
  // The report's title names the recorder's database file.
  report = GoNgReport(recorderName + QStringLiteral(".db"), summary, listed);
  return true;
}

}  // namespace veldar
