/*
 * Turns a ReportDocument into a laid-out QTextDocument and from there into a PDF. LayOutReport
 * registers the report's images as resources before it parses the HTML. WriteReportPdf lays out a
 * fresh document onto an A4 PDF writer that writes into a QSaveFile, so the target is replaced
 * only when the file is committed.
 */
#include "app/reports/report_pdf.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace veldar {

void LayOutReport(const ReportDocument& report, QTextDocument& document) {
  // Clearing first lets the same document be filled again, for a repeated preview, without
  // carrying over the previous report's content.
  document.clear();
  // Resources first: the HTML's images are looked up while it is parsed.
  for (auto image = report.images.cbegin(); image != report.images.cend(); ++image)
    document.addResource(QTextDocument::ImageResource, QUrl(image.key()), image.value());
  document.setHtml(report.html);
  document.setMetaInformation(QTextDocument::DocumentTitle, report.title);
}

bool WriteReportPdf(const ReportDocument& report, const QString& path, QString& error) {
  // QSaveFile writes to a temporary file until commit, so a failed write leaves any existing file
  // at `path` untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  {
    // The writer is scoped so that it is gone, and no longer holds the file, by the time the file
    // is committed.
    QPdfWriter writer(&file);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Veldar"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    QTextDocument document;
    LayOutReport(report, document);
    document.print(&writer);
  }
  if (!file.commit()) {
    error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace veldar
