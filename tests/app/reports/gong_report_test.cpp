// The GO/NG report of a recorder holding two GO/NG tables run at two stations and a run whose link
// was lost, written as PDF and read back as text: the population it covers, each station's yield
// beside the line's, a block of steps per table naming its stations, the step that was not judged
// counted apart and kept out of the figures, and the records with their run.
// With VELDAR_SHOT_DIR set, its pages are also rendered there as PNG for looking at.
#include "app/reports/gong_report.h"

#include "app/gong/gong_store_sqlite.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veldar {
namespace {

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "gong_report_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

QByteArray Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return process.readAllStandardOutput();
}

TEST(GoNgReport, TwoTablesAndALostRunAreReportedApart) {
  application();
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("GoNGTable"));
  // Close limits, so the two limit labels of a histogram stand side by side.
  const QVector<GoNgStep> board = {GoNgStep{2, 1.5, false, 1, 12.02, 12.0, 0.5}, GoNgStep{1, 5, true, 2, 2.1, 1.9, 0.5}};
  const QVector<GoNgStep> psu = {GoNgStep{4, 24, false, 4, 25, 23, 1}};
  const QDateTime at(QDate(2026, 12, 12), QTime(10, 0, 0));
  QString error;
  const auto record = [&](const QVector<GoNgStep>& steps, const QVector<GoNgStepResult>& results, const char* serial,
                          const char* file, int day, bool linkError = false, const char* station = "bench-1") {
    ASSERT_TRUE(AppendGoNgRun(folder, QStringLiteral("Line"),
                              GoNgRunRecords(steps, results, at.addDays(day),
                                             {QString::fromLatin1(serial), QStringLiteral("ann"), QString::fromLatin1(station),
                                              QString::fromLatin1(file), GoNgTableHash(steps)},
                                             linkError),
                              error))
        << error.toStdString();
  };
  record(board, {{12.01, true}, {2.0, true}}, "B-1", "board.gng", 0);
  record(board, {{12.015, true}, {}}, "B-2", "board.gng", 0, true);  // the link was lost in step 2
  record(board, {{12.005, true}, {2.05, true}}, "B-2", "board.gng", 1);
  record(psu, {{24.2, true}}, "P-1", "psu.gng", 1, false, "bench-2");

  ReportDocument report;
  SqliteGoNgStore store(folder);
  ASSERT_TRUE(BuildGoNgReport(store, QStringLiteral("Line"), {}, report, error)) << error.toStdString();
  const QString path = dir.filePath(QStringLiteral("line.pdf"));
  ASSERT_TRUE(WriteReportPdf(report, path, error)) << error.toStdString();

  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils, see scripts/install-deps) is missing: the PDF is not checked";
  const QString words = QString::fromUtf8(Output(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")})).simplified();
  EXPECT_TRUE(words.contains(QStringLiteral(
      "Covers 7 records of 4 runs of 3 units at 2 stations, with 2 GO/NG tables, dated 2026-12-12 to 2026-12-13")))
      << words.toStdString();
  EXPECT_TRUE(words.contains(QStringLiteral("Table board.gng"))) << words.toStdString();
  EXPECT_TRUE(words.contains(QStringLiteral("3 runs at bench-1"))) << words.toStdString();
  EXPECT_TRUE(words.contains(QStringLiteral("Table psu.gng")));
  EXPECT_TRUE(words.contains(QStringLiteral("1 runs at bench-2"))) << words.toStdString();
  // Each station's runs passed, link errors, units, first-pass and final yields and records, then the line's.
  EXPECT_TRUE(words.contains(QStringLiteral("bench-1 2 / 2 (100.0 %) 1 2 2 / 2 (100.0 %) 2 / 2 (100.0 %) 6")))
      << words.toStdString();
  EXPECT_TRUE(words.contains(QStringLiteral("bench-2 1 / 1 (100.0 %) 0 1 1 / 1 (100.0 %) 1 / 1 (100.0 %) 1")));
  EXPECT_TRUE(words.contains(QStringLiteral("Line total 3 / 3 (100.0 %) 1 3 3 / 3 (100.0 %) 3 / 3 (100.0 %) 7")));
  EXPECT_TRUE(words.contains(QStringLiteral("(not judged: 1)")));
  // The run whose link was lost is no verdict on its unit: it is counted apart, out of the yield.
  EXPECT_TRUE(words.contains(QStringLiteral("Runs passed 3 / 3 (100.0 %)"))) << words.toStdString();
  EXPECT_TRUE(words.contains(QStringLiteral("Link errors (to retest, not in the yield) 1"))) << words.toStdString();
  EXPECT_TRUE(words.contains(QStringLiteral("No Pass, link error"))) << words.toStdString();
  // Step 2 of board.gng: two judged values, 2 and 2.05, mean 2.025; the lost one is not a 0.
  EXPECT_TRUE(words.contains(QStringLiteral("1.9 2.1 2 1 2.025"))) << words.toStdString();

  const QString shots = qEnvironmentVariable("VELDAR_SHOT_DIR");
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (!shots.isEmpty() && !pdftoppm.isEmpty())
    Output(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), path, shots + QStringLiteral("/gong-report")});
}

}  // namespace
}  // namespace veldar
