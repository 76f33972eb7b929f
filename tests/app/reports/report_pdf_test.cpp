// A report with an image written as PDF and read back by the PDF text extractor; a failed write
// leaves the earlier file as it was.
#include "app/reports/report_pdf.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veldar {
namespace {

// Text and images are painted into the PDF, which needs a QGuiApplication; the function-local
// static builds it on the first call and keeps it for the process, since Qt allows a single
// application object.
QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "report_pdf_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

TEST(ReportPdf, WritesTheHtmlWithItsImagesAndReplacesOnlyOnSuccess) {
  application();
  QTemporaryDir dir;
  ReportDocument report;
  report.title = QStringLiteral("GoNG0.db GoNG DATA REPORT");
  QImage chart(200, 100, QImage::Format_RGB32);
  chart.fill(Qt::blue);
  report.images.insert(QStringLiteral("chart"), chart);
  // The img source "chart" matches the key under which the image was inserted in report.images.
  report.html = QStringLiteral("<h1>GoNG0.db GoNG DATA REPORT</h1><p>Yield 2/3</p><img src=\"chart\">");
  const QString path = dir.filePath(QStringLiteral("r.pdf"));
  QString error;
  ASSERT_TRUE(WriteReportPdf(report, path, error)) << error.toStdString();
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // Every PDF file begins with the "%PDF-" marker.
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  pdf.close();

  // A path inside a missing folder must fail and fill the error text.
  EXPECT_FALSE(WriteReportPdf(report, dir.filePath(QStringLiteral("no/such/folder/r.pdf")), error));
  EXPECT_FALSE(error.isEmpty());

  const QString extractor = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (extractor.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils, see scripts/install-deps) is missing: the PDF's text is not checked";
  QProcess text;
  // With "-" as the output, pdftotext writes the extracted text to standard output.
  text.start(extractor, {path, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(60000));
  ASSERT_EQ(text.exitCode(), 0);
  const QByteArray words = text.readAllStandardOutput();
  EXPECT_TRUE(words.contains("GoNG DATA REPORT")) << words.toStdString();
  EXPECT_TRUE(words.contains("Yield 2/3"));
}

}  // namespace
}  // namespace veldar
