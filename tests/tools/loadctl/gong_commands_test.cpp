// loadctl's GO/NG commands: tables run on the simulated load over a real pseudo-terminal and
// recorded as the window records them, the export in each format, the PDF report, and command
// lines it must refuse.
#include "app/gong/gong_statistics.h"
#include "tests/tools/loadctl/gong_run_rig.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace veldar {
namespace {

// Appends two runs of two steps to the recorder "Line", giving four records in all. The second
// step passes only in the second run, and the runs start one second apart.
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
  // Every loadctl call gets --data-dir, so it reads and writes only this fixture's temporary
  // folder.
  QStringList command(const QStringList& words) const { return QStringList{QStringLiteral("--data-dir"), dir_.path()} + words; }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir_;
};

TEST_F(LoadctlGoNgRecords, ExportsEveryFormatAndWritesTheReport) {
  for (const char* format : {"txt", "csv", "xlsx"}) {
    const QString out = path(format);
    const LoadctlResult result = Loadctl(command({"gong", "export", "Line", "--format", format, "--out", out}));
    EXPECT_EQ(result.exitCode, 0) << format;
    EXPECT_TRUE(result.out.contains("records: 4")) << format;
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << format;
    const QByteArray bytes = file.readAll();
    // An xlsx file is a zip archive, which starts with "PK". The text formats must hold five CRLF
    // line ends for the four records.
    if (QByteArray(format) == "xlsx") EXPECT_TRUE(bytes.startsWith("PK"));
    else EXPECT_EQ(bytes.count("\r\n"), 5) << format;
  }
  const QString pdf = path("report.pdf");
  ASSERT_EQ(Loadctl(command({"gong", "report", "Line", "--out", pdf})).exitCode, 0);
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5) == "%PDF-");
  const QString extractor = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  // pdftotext is optional: without it, the test ends here after the "%PDF-" check. The "-"
  // argument sends the text to standard output.
  if (extractor.isEmpty()) return;
  QProcess text;
  text.start(extractor, {pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(60000));
  const QByteArray words = text.readAllStandardOutput();
  EXPECT_TRUE(words.contains("Line.db GoNG DATA REPORT"));
  EXPECT_TRUE(words.contains("First-pass yield"));
}

// --station takes a comma-separated list. Unknown names are ignored, and a list matching nobody
// still exits 0, reporting zero records.
TEST_F(LoadctlGoNgRecords, ReportCoversTheStationsNamed) {
  const struct {
    const char* stations;
    const char* records;
  } cases[] = {{"bench", "records: 4\n"}, {"nobody, bench", "records: 4\n"}, {"nobody", "records: 0\n"}};
  for (const auto& c : cases) {
    const LoadctlResult result =
        Loadctl(command({"gong", "report", "Line", "--out", path("stations.pdf"), "--station", c.stations}));
    EXPECT_EQ(result.exitCode, 0) << c.stations;
    EXPECT_TRUE(result.out.contains(c.records)) << c.stations << ": " << result.out.toStdString();
  }
}

// Exit 2 marks a malformed command line: an unknown format, a missing --out, or a station list of
// blanks only. Exit 1 marks a well-formed command that fails: a name that leaves the folder, or a
// missing recorder.
TEST_F(LoadctlGoNgRecords, RefusesBadCommandLinesAndNames) {
  const struct {
    QStringList words;
    int exitCode;
  } cases[] = {
      {{"gong", "export", "Line", "--format", "ods", "--out", "x"}, 2},
      {{"gong", "export", "Line", "--format", "csv"}, 2},
      {{"gong", "report", "Line"}, 2},
      {{"gong", "report", "Line", "--out", "x.pdf", "--station", " , "}, 2},
      {{"gong", "export", "../Line", "--format", "csv", "--out", "x"}, 1},
      {{"gong", "report", "Missing", "--out", "x.pdf"}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Loadctl(command(c.words)).exitCode, c.exitCode) << c.words.join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(path("x.pdf")));
}

class LoadctlGoNgRun : public ::testing::Test, public GoNgRunRig {};

TEST_F(LoadctlGoNgRun, RunsTheTablePrintsEachStepAndRecordsTheRuns) {
  // CC 1 A read as current passes; CV 30 V from the 24 V supply fails.
  const QVector<GoNgStep> steps = {GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 0.1}, GoNgStep{1, 30, false, 1, 30.5, 29.5, 0.1}};
  // With --repeat 2, each step prints twice, giving two PASS and two FAIL lines. Two runs of two
  // steps give four records.
  const LoadctlResult failed = Loadctl(run(table(steps), {"--recorder", "Line 3", "--serial", "SN7", "--operator", "ann", "--repeat", "2"}));
  EXPECT_EQ(failed.exitCode, 1) << failed.out.toStdString();
  EXPECT_EQ(failed.out.count("step 1: CC 1 -> I "), 2) << failed.out.toStdString();
  EXPECT_EQ(failed.out.count("] PASS\n"), 2);
  EXPECT_EQ(failed.out.count("] FAIL\n"), 2);
  EXPECT_EQ(failed.out.count("run 2: FAIL, recorded in Line 3"), 1);
  const QVector<GoNgRecord> records = recorded("Line 3");
  ASSERT_EQ(records.size(), 4);
  // Record 1 is the first run's CV step, the one that fails against the 24 V supply.
  EXPECT_EQ(records[1].pass, QStringLiteral("No Pass"));
  EXPECT_EQ(records[3].trace.serial, QStringLiteral("SN7"));
  EXPECT_EQ(records[3].trace.tableFile, QStringLiteral("psu.gng"));
  // The trace keeps the table's hash as 64 characters.
  EXPECT_EQ(records[3].trace.tableHash.size(), 64);

  // Without --recorder, the run goes to the recorder "GoNG".
  const LoadctlResult passed = Loadctl(run(table({steps[0]})));
  EXPECT_EQ(passed.exitCode, 0) << passed.out.toStdString();
  EXPECT_EQ(recorded("GoNG").size(), 1);
}

// The load falls silent once step 2 has started: the watchdog fires, the run ends in step 2 as a
// link error (its own exit status), the line names step 2, and the records say so and keep the run
// out of the yield.
TEST_F(LoadctlGoNgRun, ALinkLostInAStepEndsTheRunThereAsALinkError) {
  const GoNgStep step{2, 1.0, false, 2, 1.05, 0.95, 0.1};
  QVector<GoNgStep> steps = {step, step, step};
  // The long delay keeps step 2 running while the simulator is frozen.
  steps[1].Delay = 60;
  QProcess loadctl;
  loadctl.start(QStringLiteral(LOADCTL_PATH), run(table(steps), {"--repeat", "3"}));
  ASSERT_TRUE(loadctl.waitForStarted());
  QByteArray out;
  const QDeadlineTimer started(60000);
  // Output is gathered until step 1 prints, bounded by the 60 s deadline and by loadctl exiting.
  while (!out.contains("step 1:") && !started.hasExpired() && loadctl.state() == QProcess::Running) {
    loadctl.waitForReadyRead(100);
    out += loadctl.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("step 1:")) << out.toStdString();
  // SIGSTOP freezes the simulator, so the load stops answering while its port stays open.
  ASSERT_EQ(::kill(pid_t(sim_.processId()), SIGSTOP), 0);
  // Once the run has ended as a link error, the load comes back for the safe stop.
  while (!out.contains("run 1:") && !started.hasExpired() && loadctl.state() == QProcess::Running) {
    loadctl.waitForReadyRead(100);
    out += loadctl.readAllStandardOutput();
  }
  ::kill(pid_t(sim_.processId()), SIGCONT);
  ASSERT_TRUE(loadctl.waitForFinished(60000));
  out += loadctl.readAllStandardOutput();
  // Exit 3 sets a link error apart from a failed unit, which exits 1.
  EXPECT_EQ(loadctl.exitCode(), 3) << out.toStdString() << loadctl.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("step 1: CC 1 -> I ")) << out.toStdString();
  // The leading newline makes sure step 2 starts its own line.
  EXPECT_TRUE(out.contains("\nstep 2: CC 1 -> I ")) << out.toStdString();
  EXPECT_FALSE(out.contains("step 3:")) << out.toStdString();
  EXPECT_TRUE(out.contains("run 1: ERROR (link error: retest the unit), recorded in GoNG\n")) << out.toStdString();
  EXPECT_FALSE(out.contains("run 2:"));  // the link stays down: nothing more to test

  const QVector<GoNgRecord> records = recorded("GoNG");
  // Every record of the run is marked as a link error. Record 2, the step that never ran, is not
  // judged.
  ASSERT_EQ(records.size(), 3);
  for (const GoNgRecord& record : records) EXPECT_TRUE(record.linkError);
  EXPECT_FALSE(records[2].judged);
  GoNgSummary summary;
  QString error;
  ASSERT_TRUE(SummarizeGoNgRecords(recordsFolder(), QStringLiteral("GoNG"), {}, summary, error)) << error.toStdString();
  // The run counts only as a link error: no runs or units enter the yield.
  EXPECT_EQ(summary.yield.linkErrorRuns, 1);
  EXPECT_EQ(summary.yield.runs, 0);
  EXPECT_EQ(summary.yield.units, 0);
  const QString csv = dir_.filePath(QStringLiteral("records.csv"));
  ASSERT_EQ(Loadctl({"--data-dir", dir_.path(), "gong", "export", "GoNG", "--format", "csv", "--out", csv}).exitCode, 0);
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  // The CSV header's last column is "Link Error", and the first data row holds "Yes" there.
  EXPECT_TRUE(lines[0].trimmed().endsWith("Link Error")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].trimmed().endsWith("Yes")) << lines[1].toStdString();
}

TEST_F(LoadctlGoNgRun, RefusesBadTablesAndOptions) {
  QFile hostile(dir_.filePath(QStringLiteral("bad.gng")));
  ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
  // A file of bytes that is no valid table: it and a missing file exit 1, while bad options exit
  // 2.
  hostile.write(QByteArray::fromHex("ffffff7f0102"));
  hostile.close();
  const QString good = table({GoNgStep{}});
  const struct {
    QStringList arguments;
    int exitCode;
  } cases[] = {
      {run(hostile.fileName()), 1},
      {run(dir_.filePath(QStringLiteral("missing.gng"))), 1},
      {run(good, {"--recorder", "../../etc/x"}), 2},
      {run(good, {"--repeat", "0"}), 2},
      {run(good, {"--colour", "red"}), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Loadctl(c.arguments).exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
  // None of the refused commands left a record in the default recorder.
  EXPECT_TRUE(recorded("GoNG").isEmpty());
}

}  // namespace
}  // namespace veldar
