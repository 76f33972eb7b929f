// The battery records as other programs and readers take them: the typed export table of a set
// of rows, and the discharge report (curves of voltage against charge and against time, capacity,
// energy, internal resistance, grade, end condition and the settings used).
#pragma once

#include "app/battery/battery_records_query.h"
#include "app/records/table_export.h"
#include "app/reports/report_pdf.h"

#include <optional>

class QCustomPlot;

namespace veldar::ui {

// Graph 0 (voltage) spans its own values with a little room; graph 1 (current) runs from 0 to a
// quarter above its highest value, so that the two curves never lie on each other.
void FitBatteryAxes(QCustomPlot& plot);

ExportTable BatteryExportTable(const QVector<BatteryRecordRow>& rows);

// `run` is the run the rows belong to (the last one when several), when its record exists.
ReportDocument BatteryReport(const QString& recorderName, const QVector<BatteryRecordRow>& rows,
                             const std::optional<BatteryRunInfo>& run);

}  // namespace veldar::ui
