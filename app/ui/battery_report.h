// The discharge report of one run or of the runs picked: per run, the curves of voltage and current
// against charge and against time (with the time not watched cut out and marked), capacity,
// energy, internal resistance, grade, end condition and the settings used.
#pragma once

#include "app/battery/battery_curve.h"
#include "app/reports/report_pdf.h"

class QCustomPlot;

namespace veldar::ui {

// Graph 0 (voltage) spans its own values with a little room; graph 1 (current) runs from 0 to a
// quarter above its highest value, so that the two curves never lie on each other.
void FitBatteryAxes(QCustomPlot& plot);

struct BatteryRunReport {
  BatteryRunInfo info;
  BatteryCurve curve;
};

// The curves of one run against charge (`byCharge`) or against time: voltage and current, cut
// where the run was not watched, each such time marked.
QImage BatteryCurveImage(const BatteryCurve& curve, bool byCharge);

ReportDocument BatteryReport(const QString& recorderName, const QVector<BatteryRunReport>& runs);

}  // namespace veldar::ui
