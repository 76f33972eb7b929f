// loadctl's GO/NG records commands on a real records file: the export in each format, the PDF
// report, and command lines it must refuse.
#include "app/gong/gong_records.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veldar {
namespace {

struct Result {
  int exitCode = -1;
  QByteArray out;
};

Result Loadctl(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(LOADCTL_PATH), arguments);
  if (!process.waitForFinished(120000)) return {};
  return {process.exitCode(), process.readAllStandardOutput()};
}

class LoadctlGoNgRecords : public ::testing::Test {
 protected:
  LoadctlGoNgRecords() {
    const QVector<GoNgStep> steps = {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 1}, GoNgStep{1, 12, true, 1, 12.5, 11.5, 1}};
    QString error;
    for (int run = 0; run < 2; ++run) {
      const QVector<GoNgRecord> rows =
          GoNgRunRecords(steps, {{1.0 + run * 0.01, true}, {12.0, run == 1}}, QDateTime(QDate(2026, 12, 12), QTime(8, 0, run)),
                         {QStringLiteral("SN%1").arg(run), QStringLiteral("ann"), QStringLiteral("bench"),
                          QStringLiteral("psu.gng"), QStringLiteral("ff")});
      EXPECT_TRUE(AppendGoNgRun(GoNgRecordsFolder(dir_.path()), QStringLiteral("Line"), rows, error)) << error.toStdString();
    }
  }
  QStringList command(const QStringList& words) const { return QStringList{QStringLiteral("--data-dir"), dir_.path()} + words; }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir_;
};

TEST_F(LoadctlGoNgRecords, ExportsEveryFormatAndWritesTheReport) {
  for (const char* format : {"txt", "csv", "xlsx"}) {
    const QString out = path(format);
    const Result result = Loadctl(command({"gong", "export", "Line", "--format", format, "--out", out}));
    EXPECT_EQ(result.exitCode, 0) << format;
    EXPECT_TRUE(result.out.contains("records: 4")) << format;
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << format;
    const QByteArray bytes = file.readAll();
    if (QByteArray(format) == "xlsx") EXPECT_TRUE(bytes.startsWith("PK"));
    else EXPECT_EQ(bytes.count("\r\n"), 5) << format;
  }
  const QString pdf = path("report.pdf");
  ASSERT_EQ(Loadctl(command({"gong", "report", "Line", "--out", pdf})).exitCode, 0);
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5) == "%PDF-");
  const QString extractor = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (extractor.isEmpty()) return;
  QProcess text;
  text.start(extractor, {pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(60000));
  const QByteArray words = text.readAllStandardOutput();
  EXPECT_TRUE(words.contains("Line.db GoNG DATA REPORT"));
  EXPECT_TRUE(words.contains("First-pass yield"));
}

TEST_F(LoadctlGoNgRecords, RefusesBadCommandLinesAndNames) {
  const struct {
    QStringList words;
    int exitCode;
  } cases[] = {
      {{"gong", "export", "Line", "--format", "ods", "--out", "x"}, 2},
      {{"gong", "export", "Line", "--format", "csv"}, 2},
      {{"gong", "report", "Line"}, 2},
      {{"gong", "export", "../Line", "--format", "csv", "--out", "x"}, 1},
      {{"gong", "report", "Missing", "--out", "x.pdf"}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Loadctl(command(c.words)).exitCode, c.exitCode) << c.words.join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(path("x.pdf")));
}

}  // namespace
}  // namespace veldar
