// The GO/NG records report: the table's name as its title, the population it covers, the yield over
// the units tested (and, over several stations, each station's yield beside the line's), per GO/NG
// table and step the spread of the judged values against the limits with a histogram and the count
// of steps not judged, naming the stations that ran it, and the records themselves with each
// verdict coloured.
#pragma once

#include "app/gong/gong_records.h"
#include "app/gong/gong_statistics.h"
#include "app/gong/gong_store.h"
#include "app/reports/report_pdf.h"

#include <QImage>

#include <functional>

namespace veldar {

// At most this many records are listed; the figures always cover them all.
inline constexpr int kMaxListedGoNgRecords = 5000;

// `tableName` is the listed table, e.g. "GoNG0.db"; `listed` the first records, at most
// kMaxListedGoNgRecords of `summary.population.records`.
ReportDocument GoNgReport(const QString& tableName, const GoNgSummary& summary, const QVector<GoNgRecord>& listed);
// Reads the figures and the listed records of the rows that match `search` and lays out the report.
// `progress` as for SummarizeGoNgRecords.
bool BuildGoNgReport(GoNgStore& store, const QString& recorderName, const GoNgSearch& search,
                     ReportDocument& report, QString& error, const std::function<bool(int stage, int stages)>& progress = {});
// A histogram of the step's judged values with its lower and upper limits marked.
QImage GoNgHistogramImage(const GoNgStepStatistics& step, QSize size);

}  // namespace veldar
