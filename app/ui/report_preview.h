// A report shown in the print preview, from which it can be printed or saved.
#pragma once

#include "app/reports/report_pdf.h"

class QWidget;

namespace veldar::ui {

void PreviewReport(QWidget* parent, const ReportDocument& report);

}  // namespace veldar::ui
