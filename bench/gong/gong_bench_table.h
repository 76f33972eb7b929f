// The GO/NG benchmarks' records: runs of a ten-step table, and a table of 10^6 rows.
#pragma once

#include "app/gong/gong_records.h"

namespace veldar {

QVector<GoNgStep> TenSteps();
QVector<GoNgStepResult> TenResults();
extern const GoNgTraceability kBenchTrace;

// 100,000 runs of 10 steps, 100 runs a day over 1000 days, written in one transaction.
bool FillGoNgBenchTable(const QString& folder, const QString& name);

}  // namespace veldar
