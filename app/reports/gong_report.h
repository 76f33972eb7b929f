// The GO/NG records report: the table's name as its title, the yield over the units tested, per
// step of the table the spread of the measured values against the limits with a histogram, and
// the records themselves with each verdict coloured.
#pragma once

#include "app/gong/gong_records.h"
#include "app/gong/gong_statistics.h"
#include "app/reports/report_pdf.h"

#include <QImage>

namespace veldar {

// At most this many records are listed; the figures always cover them all.
inline constexpr int kMaxListedGoNgRecords = 5000;

// `tableName` is the listed table, e.g. "GoNG0.db".
ReportDocument GoNgReport(const QString& tableName, const QVector<GoNgRecord>& records);
// A histogram of the step's values with its lower and upper limits marked.
QImage GoNgHistogramImage(const GoNgStepStatistics& step, QSize size);

}  // namespace veldar
