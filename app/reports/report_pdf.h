// Reports are HTML (Qt rich text) documents laid out on A4 pages and written as PDF. Charts are
// drawn into images beforehand and referenced from the HTML as <img src="name">.
#pragma once

#include <QImage>
#include <QMap>
#include <QString>

class QTextDocument;

namespace veldar {

struct ReportDocument {
  QString title;                 // the PDF's title
  QString html;                  // the body
  QMap<QString, QImage> images;  // by the name the HTML uses in <img src="...">
};

// Fills `document` (for a print preview, or printing) with the report, its images as resources.
void LayOutReport(const ReportDocument& report, QTextDocument& document);
// Writes the report to a new PDF renamed over `path`. False with the reason in `error`.
bool WriteReportPdf(const ReportDocument& report, const QString& path, QString& error);

}  // namespace veldar
