/*
 * Shows a report in a modal print preview, laying it out into a fresh QTextDocument whenever the
 * dialog asks for pages.
 */
#include "app/ui/report_preview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace veldar::ui {

void PreviewReport(QWidget* parent, const ReportDocument& report) {
  QPrintPreviewDialog preview(parent);
  preview.setWindowTitle(report.title);
  // Capturing by reference holds because exec() blocks while the report is still alive.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&report](QPrinter* printer) {
    QTextDocument document;
    LayOutReport(report, document);
    document.print(printer);
  });
  preview.exec();
}

}  // namespace veldar::ui
