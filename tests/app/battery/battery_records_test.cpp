// The sampled records of a discharge in real SQLite files: one row per period whatever the wall
// clock does, and a run that continues after the process writing it was killed.
#include "tests/app/battery/battery_fixture.h"

#include "app/battery/battery_curve.h"
#include "app/battery/battery_records_query.h"
#include "app/battery/recorder_owner.h"
#include "app/battery/resistance_export.h"
#include "app/core/text_helpers.h"
#include "app/records/recorder_name.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <csignal>

namespace veldar {
namespace {

using testing::BatteryBench;
using testing::TestClock;

constexpr loadsim::BatteryCell kLargeBattery{10.0, 12.6, 10.5, 0.05};
constexpr char kChildPathVariable[] = "VELDAR_BATTERY_KILLED_RECORDS";

BatterySettings Sampled(const QString& folder, int periodMs) {
  BatterySettings s;
  s.endCondition = EndCondition::Time;
  s.minutes = 0;
  s.seconds = 10;
  s.sampling = true;
  s.samplePeriodMs = periodMs;
  s.recordsFolder = folder;
  return s;
}

struct Row {
  QTime time;
  double volts;
  QString ah;
  qint64 run;
};

std::vector<Row> Rows(const QString& path) {
  RecordsDatabase db;
  QString error;
  EXPECT_TRUE(db.Open(path, error)) << error.toStdString();
  QSqlQuery query(db.db());
  EXPECT_TRUE(query.exec(QStringLiteral("SELECT CurrentTime, Voltage, Ah, Run FROM BatteryRecords ORDER BY \"Key\"")));
  std::vector<Row> rows;
  while (query.next())
    rows.push_back({QTime::fromString(query.value(0).toString(), QStringLiteral("HH:mm:ss.zzz")), query.value(1).toDouble(),
                    query.value(2).toString(), query.value(3).toLongLong()});
  return rows;
}

// The wall clock is put forward an hour during a ten-second test. Each figure is checked against a
// clock of the test's own and against what the simulated battery gave, so a discharge that read the
// wall clock for its time end, its charge or its samples would show it.
TEST(BatteryRecords, AWallClockPutForwardMidTestChangesNeitherItsEndNorItsChargeNorItsSamples) {
  TestClock clock;
  clock.speed = 4;  // ten seconds of discharge in two and a half
  BatteryBench bench(kLargeBattery, clock.clock());
  BatteryController& battery = bench.battery();
  const QDateTime wallAtStart = QDateTime::currentDateTime();
  ASSERT_EQ(battery.Start(Sampled(bench.recordsFolder(), 1000), {{5.0, 1}}), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return bench.load().settings().inputOn; }));
  QElapsedTimer own;  // from the input going on, as the discharge counts
  own.start();
  ASSERT_TRUE(bench.waitFor([&] { return battery.totals().elapsedMs >= 4000; }));
  clock.wallJumpMs = 3600 * 1000;
  ASSERT_TRUE(bench.waitFor([&] { return !battery.running(); }));
  const double ranMs = static_cast<double>(own.elapsed()) * clock.speed;  // on the test's own clock
  ASSERT_TRUE(bench.waitFor([&] { return !bench.load().settings().inputOn; }));
  EXPECT_EQ(battery.lastEnd(), BatteryEnd::TimeLimit);
  EXPECT_GE(ranMs, 9500.0) << "ended early";
  EXPECT_LT(ranMs, 13000.0) << "ended late";
  // The battery ran in real time, the discharge's clock four times as fast.
  const double drawn = bench.load().source().DrawnAh() * clock.speed;
  EXPECT_NEAR(battery.totals().ampereHours, drawn, 0.05 * drawn);

  const std::vector<Row> rows = Rows(RecordsFilePath(bench.recordsFolder(), QStringLiteral("Sample1")));
  EXPECT_NEAR(static_cast<double>(rows.size()), ranMs / 1000.0, 1.5);
  ASSERT_FALSE(rows.empty());
  // Dated from the start on the wall clock as it was, an hour never added.
  EXPECT_LE(std::abs(wallAtStart.time().msecsTo(rows.front().time) - 1000), 1500);
  EXPECT_LT(wallAtStart.time().msecsTo(rows.back().time), 15000);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i].ah.toDouble(), rows[i - 1].ah.toDouble());
  EXPECT_NEAR(rows.back().volts, 12.35, 0.01);
  EXPECT_EQ(rows.back().ah.size(), 6);  // "0.0139": the capacity as shown, four decimals
}

// Run by the next test in a child process, which is killed once samples have been committed.
TEST(BatteryRecords, ChildProcessKilledDuringADischarge) {
  const QString path = qEnvironmentVariable(kChildPathVariable);
  if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of the resume test";
  BatteryBench bench(kLargeBattery);
  BatterySettings settings = Sampled(QFileInfo(path).absolutePath(), 10);
  settings.recorderName = QFileInfo(path).completeBaseName();
  settings.seconds = 0;
  settings.minutes = 10;
  ASSERT_EQ(bench.battery().Start(settings, {{5.0, 1}}), StartOutcome::Started);
  bench.settle(1000);
  std::raise(SIGKILL);
}

TEST(BatteryRecords, ADischargeKilledWithItsProcessContinuesWithItsTotals) {
  QTemporaryDir dir;
  const QString path = RecordsFilePath(dir.filePath(QStringLiteral("BatteryRecorder")), QStringLiteral("Killed"));
  testing::TestApplication();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kChildPathVariable), path);
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=BatteryRecords.ChildProcessKilledDuringADischarge")});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  const std::optional<BatteryRunInfo> interrupted = FindInterruptedRun(path);
  ASSERT_TRUE(interrupted.has_value());
  EXPECT_GT(interrupted->totals.ampereHours, 0.0);
  EXPECT_GT(interrupted->totals.elapsedMs, 0);
  const std::size_t rowsBefore = Rows(path).size();
  ASSERT_GT(rowsBefore, 0u);
  // Every committed sample is counted in the committed totals.
  EXPECT_LE(Rows(path).back().ah.toDouble(), interrupted->totals.ampereHours + 1e-4);

  BatteryBench bench(kLargeBattery);
  BatterySettings settings = Sampled(QFileInfo(path).absolutePath(), 100);
  settings.recorderName = QStringLiteral("Killed");
  settings.seconds = static_cast<int>(interrupted->totals.elapsedMs / 1000) + 1;
  ASSERT_EQ(bench.battery().Start(settings, {{5.0, 1}}, interrupted), StartOutcome::Started);
  ASSERT_TRUE(bench.waitFor([&] { return !bench.battery().running(); }));
  EXPECT_GT(bench.battery().totals().ampereHours, interrupted->totals.ampereHours);
  EXPECT_LT(bench.battery().totals().elapsedMs, interrupted->totals.elapsedMs + 5000);  // ended a second on
  const std::vector<Row> rows = Rows(path);
  EXPECT_GT(rows.size(), rowsBefore);
  EXPECT_EQ(rows.back().run, interrupted->run);  // the same run goes on
  EXPECT_FALSE(FindInterruptedRun(path).has_value());
}

constexpr char kHolderPathVariable[] = "VELDAR_BATTERY_HELD_RECORDS";

// Run by the next test in a child process: a discharge on COM1 that owns its records file until
// the child is killed.
TEST(BatteryRecords, ChildProcessHoldingADischarge) {
  const QString path = qEnvironmentVariable(kHolderPathVariable);
  if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of the two-process test";
  BatteryBench bench(kLargeBattery);
  BatterySettings settings = Sampled(QFileInfo(path).absolutePath(), 100);
  settings.recorderName = QFileInfo(path).completeBaseName();
  settings.minutes = 10;
  settings.port = QStringLiteral("COM1");
  ASSERT_EQ(bench.battery().Start(settings, {{5.0, 1}}), StartOutcome::Started);
  bench.settle(60000);
}

TEST(BatteryRecords, ASecondProcessLeavesAnOwnedRunAloneAndContinuesItOnlyOnceItsOwnerIsGone) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("BatteryRecorder"));
  const QString path = RecordsFilePath(folder, QStringLiteral("Line1"));
  testing::TestApplication();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kHolderPathVariable), path);
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=BatteryRecords.ChildProcessHoldingADischarge")});
  ASSERT_TRUE(child.waitForStarted());
  QDeadlineTimer deadline(30000);
  while (!(FindInterruptedRun(path) && FindInterruptedRun(path)->totals.ampereHours > 0) && !deadline.hasExpired())
    QThread::msleep(50);
  const QString holder = RecorderHolder(path);
  EXPECT_EQ(holder, QStringLiteral("process %1 on COM1").arg(child.processId()));

  // Another process on the same recorder: refused, and the live run is neither closed nor adopted.
  BatteryBench bench(kLargeBattery);
  BatterySettings settings = Sampled(folder, 100);
  settings.recorderName = QStringLiteral("Line1");
  settings.port = QStringLiteral("COM1");
  EXPECT_EQ(bench.battery().Start(settings, {{5.0, 1}}), StartOutcome::RecordsError);
  EXPECT_EQ(bench.battery().message(), QStringLiteral("Recorder Line1: the recorder is in use by a discharge of ") + holder);
  const std::optional<BatteryRunInfo> live = FindInterruptedRun(path);
  ASSERT_TRUE(live.has_value());
  EXPECT_EQ(bench.battery().Start(settings, {{5.0, 1}}, live), StartOutcome::RecordsError);
  EXPECT_TRUE(FindInterruptedRun(path)->ended.isEmpty());
  EXPECT_FALSE(bench.load().settings().inputOn);

  child.kill();  // the owner dies: the operating system drops its lock
  ASSERT_TRUE(child.waitForFinished(10000));
  EXPECT_TRUE(RecorderHolder(path).isEmpty());
  const std::optional<BatteryRunInfo> orphan = FindInterruptedRun(path);
  ASSERT_TRUE(orphan.has_value());
  // Continued only on the port and in the mode it ran.
  BatterySettings elsewhere = settings;
  elsewhere.port = QStringLiteral("COM4");
  EXPECT_EQ(bench.battery().Start(elsewhere, {{5.0, 1}}, orphan), StartOutcome::RecordsError);
  EXPECT_TRUE(bench.battery().message().contains(QStringLiteral("ran on COM1 in CC; it is not continued on COM4 in CC")))
      << bench.battery().message().toStdString();
  ASSERT_EQ(bench.battery().Start(settings, {{5.0, 1}}, orphan), StartOutcome::Started) << bench.battery().message().toStdString();
  ASSERT_TRUE(bench.waitFor([&] { return bench.battery().totals().ampereHours > orphan->totals.ampereHours; }));
  bench.battery().Stop();
  // The time nobody watched is recorded: from the owner's last sample to the continuation.
  RecordsDatabase db;
  QString error;
  ASSERT_TRUE(db.Open(path, error)) << error.toStdString();
  const QVector<BatteryRunInfo> runs = ReadBatteryRuns(db.db(), error);
  ASSERT_EQ(runs.size(), 1) << error.toStdString();
  const QVector<BatteryGap>& gaps = runs[0].gaps;
  ASSERT_EQ(gaps.size(), 1) << error.toStdString();
  EXPECT_TRUE(gaps[0].from.isValid());
  EXPECT_LT(gaps[0].from, gaps[0].until);
  EXPECT_LE(gaps[0].from.msecsTo(gaps[0].until), 30000);
}

// A resumed run whose samples lie on both sides of another run's, with one high and one low
// reading among tens of thousands: its curve stays within its buckets, keeps both readings, takes
// none of the other run's, and is cut where the run was not watched.
TEST(BatteryRecords, AReportCurveIsBoundedKeepsItsExtremesAndIsCutWhereTheRunWasNotWatched) {
  QTemporaryDir dir;
  BatteryRecordsWriter writer;
  QString error;
  ASSERT_TRUE(writer.Open(dir.filePath(QStringLiteral("Curve.db")), error)) << error.toStdString();
  const QDateTime t0(QDate(2026, 3, 1), QTime(8, 0));
  BatteryRunInfo resumed, other;
  resumed.started = other.started = t0;
  auto append = [&](BatteryRunInfo& run, int from, int count, double volts) {
    for (int i = from; i < from + count; ++i)
      writer.Append({t0.addMSecs(i), i == 12345 ? 20.0 : i == 61000 ? 1.0 : volts, 2.0,
                     QString::number(i * 2.0 / 3.6e6, 'f', 4), 0});
    ASSERT_TRUE(writer.Commit(run, error)) << error.toStdString();
  };
  ASSERT_TRUE(writer.BeginRun(resumed, t0, error)) << error.toStdString();
  append(resumed, 0, 50000, 12.0);
  ASSERT_TRUE(writer.BeginRun(other, t0, error)) << error.toStdString();
  append(other, 0, 1000, 99.0);
  ASSERT_TRUE(writer.BeginRun(resumed, t0.addSecs(60), error)) << error.toStdString();  // a minute not watched
  append(resumed, 60000, 30000, 11.0);

  const QVector<BatteryRunInfo> runs = ReadBatteryRuns(writer.db(), error);
  ASSERT_EQ(runs.size(), 2) << error.toStdString();
  BatteryCurve curve;
  ASSERT_TRUE(ReadBatteryCurve(writer.db(), runs[0], 100, 60, curve, error)) << error.toStdString();
  EXPECT_EQ(curve.samples, 80000);
  ASSERT_EQ(curve.stretches.size(), 2);
  EXPECT_LE(curve.stretches[0].size() + curve.stretches[1].size(), 102);
  double highest = 0, lowest = 1e9, lastAh = -1;
  for (const QVector<CurveBucket>& stretch : curve.stretches)
    for (const CurveBucket& b : stretch) {
      highest = std::max(highest, b.voltsHigh);
      lowest = std::min(lowest, b.voltsLow);
      EXPECT_GE(b.ahLow, lastAh);  // sorted by charge
      lastAh = b.ahLow;
    }
  EXPECT_EQ(highest, 20.0);
  EXPECT_EQ(lowest, 1.0);
  EXPECT_LT(curve.stretches[0].back().secondsHigh, 50.0);
  EXPECT_GE(curve.stretches[1].front().secondsLow, 60.0);
  EXPECT_GE(curve.listed.size(), 55);
  EXPECT_LE(curve.listed.size(), 65);
  for (const BatteryRecordRow& row : curve.listed) EXPECT_EQ(row.run, runs[0].run);
}

TEST(BatteryRecords, SearchAndDeleteTakeTheirDateAndTimeRanges) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Ranges.db"));
  BatteryRecordsWriter writer;
  QString error;
  ASSERT_TRUE(writer.Open(path, error)) << error.toStdString();
  BatteryRunInfo run;
  ASSERT_TRUE(writer.BeginRun(run, QDateTime::currentDateTime(), error)) << error.toStdString();
  const QDate day(2026, 3, 1);
  for (int d = 0; d < 3; ++d)
    for (int h : {8, 12, 16}) writer.Append({QDateTime(day.addDays(d), QTime(h, 0, 30)), 12.0, 1.0, QStringLiteral("0.1000"), 1.2});
  ASSERT_TRUE(writer.Commit(run, error)) << error.toStdString();

  struct Case {
    RecordsFilter filter;
    int rows;
  } cases[] = {
      {{}, 9},
      {{true, day.addDays(1), day.addDays(2), false, {}, {}}, 6},
      {{false, {}, {}, true, QTime(9, 0), QTime(16, 0, 30)}, 6},  // the upper second is taken whole
      {{true, day, day, true, QTime(12, 0), QTime(12, 0, 30)}, 1},
  };
  for (const Case& c : cases) {
    const auto rows = ReadBatteryRecords(writer.db(), c.filter, error);
    ASSERT_TRUE(rows.has_value()) << error.toStdString();
    EXPECT_EQ(rows->size(), c.rows) << FilterClause(c.filter, false).toStdString();
  }
  EXPECT_EQ(DeleteBatteryRecords(writer.db(), cases[3].filter, error), 1);
  EXPECT_EQ(ReadBatteryRecords(writer.db(), {}, error)->size(), 8);
}

// A file written before the internal resistance was measured during a discharge opens, keeps its
// runs and gets the measurements of its next run, each read back and exported as it was taken.
TEST(BatteryRecords, AnOlderFileTakesTheResistanceSeriesOfItsNextRunAndGivesItBackExactly) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Old.db"));
  {
    RecordsDatabase old;
    QString error;
    ASSERT_TRUE(old.Open(path, error)) << error.toStdString();
    QSqlQuery query(old.db());
    for (const char* statement :
         {"CREATE TABLE BatteryRecords (\"Key\" INTEGER PRIMARY KEY AUTOINCREMENT, CurrentDate TEXT, CurrentTime TEXT, "
          "Voltage REAL, CurrentCurrent REAL, Ah TEXT, Wh REAL, Run INTEGER)",
          "CREATE TABLE BatteryRuns (Run INTEGER PRIMARY KEY AUTOINCREMENT, Started TEXT, Mode TEXT, EndCondition TEXT, "
          "Settings TEXT, Ah REAL, Wh REAL, ElapsedMs INTEGER, ListPosition INTEGER, Ended TEXT, InternalResistance REAL, "
          "StartVoltage REAL)",
          "INSERT INTO BatteryRuns (Started, Mode, Ah, Ended) VALUES ('2026-03-01T08:00:00.000', 'CC', 1.5, "
          "'minimum voltage reached')"})
      ASSERT_TRUE(query.exec(QString::fromLatin1(statement))) << query.lastError().text().toStdString();
  }
  BatteryRecordsWriter writer;
  QString error;
  ASSERT_TRUE(writer.Open(path, error)) << error.toStdString();
  BatteryRunInfo run;
  ASSERT_TRUE(writer.BeginRun(run, QDateTime::currentDateTime(), error)) << error.toStdString();
  const QDateTime at(QDate(2026, 3, 2), QTime(9, 30, 15, 250));
  const QVector<ResistanceReading> taken = {{at, 360000, 0.123456789012345, {0.0501234567890123, 0.0493, 0.0512}},
                                            {at.addSecs(360), 720000, 0.25, {5e-05, 4e-05, 6e-05}}};
  for (const ResistanceReading& r : taken) writer.AppendResistance(r);
  ASSERT_TRUE(writer.Commit(run, error)) << error.toStdString();

  const QVector<BatteryRunInfo> runs = ReadBatteryRuns(writer.db(), error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0].totals.ampereHours, 1.5);
  EXPECT_TRUE(runs[0].resistanceSeries.isEmpty());
  ASSERT_EQ(runs[1].resistanceSeries.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const ResistanceReading& back = runs[1].resistanceSeries[i];
    EXPECT_EQ(back.at, taken[i].at);
    EXPECT_EQ(back.elapsedMs, taken[i].elapsedMs);
    EXPECT_EQ(back.ampereHours, taken[i].ampereHours);
    EXPECT_EQ(back.estimate.ohms, taken[i].estimate.ohms);
    EXPECT_EQ(back.estimate.lowOhms, taken[i].estimate.lowOhms);
    EXPECT_EQ(back.estimate.highOhms, taken[i].estimate.highOhms);
  }

  // Exported as text, every number reads back as the one measured.
  ExportTable table;
  ASSERT_TRUE(BatteryResistanceTable(writer.db(), {runs[0].run, runs[1].run}, table, error)) << error.toStdString();
  ASSERT_EQ(table.rows.size(), 2);
  QBuffer text;
  text.open(QIODevice::WriteOnly);
  ASSERT_TRUE(WriteTabText(table, text, error)) << error.toStdString();
  const QStringList lines = QString::fromUtf8(text.data()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Run\tTakenAt\tElapsedSeconds\tAh\tOhms\tLowestOhms\tHighestOhms"));
  const QStringList cells = lines[2].split(QLatin1Char('\t'));
  ASSERT_EQ(cells.size(), 7);
  EXPECT_EQ(ParseNumber(cells[2]), 720.0);
  EXPECT_EQ(ParseNumber(cells[4]), 5e-05);
  EXPECT_EQ(ParseNumber(lines[1].split(QLatin1Char('\t'))[4]), 0.0501234567890123);
  EXPECT_EQ(ResistanceExportPath(QStringLiteral("/tmp/pack.xlsx")), QStringLiteral("/tmp/pack-resistance.xlsx"));
}

}  // namespace
}  // namespace veldar
