// GO/NG records in real SQLite files: a run appended in the fixed field order with the
// traceability after it, searched by date and time ranges and deleted; older tables without the
// traceability columns; names that leave the folder or carry SQL refused; and a writer killed in
// the middle of its runs leaving every committed run readable.
#include "app/gong/gong_records.h"
#include "app/records/records_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace veldar {
namespace {

// The first step is stored with Mode "CC" and Short "Yes", as the checks below read back.
QVector<GoNgStep> TwoSteps() {
  return {GoNgStep{2, 1.5, true, 2, 1.6, 1.4, 0.5}, GoNgStep{1, 12.0, false, 1, 12.1, 11.9, 1.0}};
}

// Each run judges only its first step, at 1.52 and passing. The empty second result makes an
// unjudged step, stored with Actual 0, "No Pass" and Judged "No". The traceability values are the
// ones the text searches below match on.
QVector<GoNgRecord> RunAt(const QDateTime& at, const QString& serial = QStringLiteral("SN1")) {
  return GoNgRunRecords(TwoSteps(), {{1.52, true}, {}}, at,
                        {serial, QStringLiteral("ann"), QStringLiteral("bench-2"), QStringLiteral("psu.gng"),
                         QStringLiteral("ab12")});
}

// The milliseconds are not stored, so the record keeps "09:15:30". The two runs fall on
// consecutive days at far-apart hours, so date ranges and time ranges can each tell them apart.
const QDateTime kMorning(QDate(2026, 12, 10), QTime(9, 15, 30, 250));
const QDateTime kEvening(QDate(2026, 12, 11), QTime(18, 5, 0));

TEST(GoNgRecords, RunIsStoredInFieldOrderAndFoundByDateAndTime) {
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(AppendGoNgRun(dir.path(), QStringLiteral("GoNG0"), RunAt(kMorning), error)) << error.toStdString();
  ASSERT_TRUE(AppendGoNgRun(dir.path(), QStringLiteral("GoNG0"), RunAt(kEvening, QStringLiteral("SN2")), error));
  {
    // The block ends this connection's scope before the searches and deletes below reach the same
    // file.
    RecordsDatabase db;
    ASSERT_TRUE(db.Open(dir.filePath(QStringLiteral("GoNG0.db")), error));
    QSqlQuery query(db.db());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM \"GoNG0\" ORDER BY rowid")));
    ASSERT_TRUE(query.next());
    QStringList names;
    for (int i = 0; i < query.record().count(); ++i) names << query.record().fieldName(i);
    // Eleven measurement fields come first, then five traceability fields, then Run, Step, Judged
    // and Link Error, so indexes 16 to 19 are those last four.
    EXPECT_EQ(names.join(u'|'), QStringLiteral("Mode|Setting|Actual|Read Choice|Upper Limit|Lower Limit|Delay|Short|Pass|"
                                               "CurrentDate|CurrentTime|Serial|Operator|Station|Table File|Table Hash|"
                                               "Run|Step|Judged|Link Error"));
    EXPECT_EQ(query.value(16).toLongLong(), 1);  // the run's number
    EXPECT_EQ(query.value(17).toInt(), 1);
    EXPECT_EQ(query.value(18).toString(), QStringLiteral("Yes"));
    EXPECT_EQ(query.value(19).toString(), QStringLiteral("No"));
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("CC"));
    EXPECT_EQ(query.value(2).toDouble(), 1.52);
    EXPECT_EQ(query.value(7).toString(), QStringLiteral("Yes"));
    EXPECT_EQ(query.value(8).toString(), QStringLiteral("Pass"));
    EXPECT_EQ(query.value(9).toString(), QStringLiteral("2026-12-10"));
    EXPECT_EQ(query.value(10).toString(), QStringLiteral("09:15:30"));
    ASSERT_TRUE(query.next());  // the unjudged step
    EXPECT_EQ(query.value(2).toDouble(), 0.0);
    EXPECT_EQ(query.value(8).toString(), QStringLiteral("No Pass"));
    EXPECT_EQ(query.value(16).toLongLong(), 1);
    EXPECT_EQ(query.value(17).toInt(), 2);
    EXPECT_EQ(query.value(18).toString(), QStringLiteral("No"));
    EXPECT_EQ(query.value(10).toString(), QStringLiteral("09:15:30"));  // one time for the run
  }
  // These build a GoNgSearch. dates and texts start from an empty search, while times adds a time
  // range to the search it is given, so the ranges combine.
  const auto dates = [](QDate from, QDate to) {
    GoNgSearch search;
    search.dates = std::pair{from, to};
    return search;
  };
  const auto times = [](GoNgSearch search, QTime from, QTime to) {
    search.times = std::pair{from, to};
    return search;
  };
  const auto texts = [](const char* serial, const char* operatorName = "", const char* station = "", const char* file = "") {
    GoNgSearch search;
    search.serial = QString::fromUtf8(serial);
    search.operatorName = QString::fromUtf8(operatorName);
    search.station = QString::fromUtf8(station);
    search.tableFile = QString::fromUtf8(file);
    return search;
  };
  // Two runs of two steps make four rows, and a run's rows share its date and time, so every match
  // comes in pairs. The serial carrying a quote must match nothing rather than all four rows.
  // Empty texts restrict nothing, and every text that is given must match.
  const struct {
    const char* what;
    GoNgSearch search;
    int rows;
  } searches[] = {
      {"no range", {}, 4},
      {"the first day", dates(QDate(2026, 12, 10), QDate(2026, 12, 10)), 2},
      {"evening times", times({}, QTime(17, 0), QTime(23, 59, 59)), 2},
      {"both days, morning times", times(dates(QDate(2026, 12, 1), QDate(2026, 12, 31)), QTime(9, 0), QTime(9, 30)), 2},
      {"no match", dates(QDate(2027, 1, 1), QDate(2027, 1, 2)), 0},
      {"a serial number", texts("SN2"), 2},
      {"a serial number with SQL in it", texts("SN2' OR '1'='1"), 0},
      {"an operator", texts("", "ann"), 4},
      {"another operator", texts("", "bob"), 0},
      {"a station", texts("", "", "bench-2"), 4},
      {"a table file", texts("", "", "", "psu.gng"), 4},
      {"serial and table file", texts("SN1", "", "", "psu.gng"), 2},
  };
  for (const auto& s : searches) {
    QVector<GoNgRecord> found;
    ASSERT_TRUE(SearchGoNgRecords(dir.path(), QStringLiteral("GoNG0"), s.search, found, error)) << s.what;
    EXPECT_EQ(found.size(), s.rows) << s.what;
  }
  // With no range, rows come back in the order stored: index 2 is the first step of the evening
  // run, and index 3 is its unjudged step.
  QVector<GoNgRecord> all;
  ASSERT_TRUE(SearchGoNgRecords(dir.path(), QStringLiteral("GoNG0"), {}, all, error));
  EXPECT_EQ(all[2].trace.serial, QStringLiteral("SN2"));
  EXPECT_EQ(all[2].trace.tableFile, QStringLiteral("psu.gng"));
  EXPECT_EQ(all[2].time, QTime(18, 5, 0));
  EXPECT_EQ(all[2].run, 2);
  EXPECT_FALSE(all[3].judged);

  // deleted counts the rows removed: 2 for the first day, then the remaining 2 with no range.
  int deleted = 0;
  ASSERT_TRUE(DeleteGoNgRecords(dir.path(), QStringLiteral("GoNG0"), dates(QDate(2026, 12, 10), QDate(2026, 12, 10)),
                                deleted, error));
  EXPECT_EQ(deleted, 2);
  ASSERT_TRUE(DeleteGoNgRecords(dir.path(), QStringLiteral("GoNG0"), {}, deleted, error));
  EXPECT_EQ(deleted, 2);
  // Dropping the table leaves no file behind in the folder.
  ASSERT_TRUE(DeleteGoNgTable(dir.path(), QStringLiteral("GoNG0"), error));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(SearchGoNgRecords(dir.path(), QStringLiteral("GoNG0"), {}, all, error));  // not created by a search
}

TEST(GoNgRecords, OlderTableWithoutTraceabilityStillOpensAndGrows) {
  QTemporaryDir dir;
  QString error;
  {
    RecordsDatabase db;
    ASSERT_TRUE(db.Open(dir.filePath(QStringLiteral("Old.db")), error));
    QSqlQuery query(db.db());
    // This is a table in the layout without traceability: eleven columns and no column to number
    // runs by.
    ASSERT_TRUE(query.exec(QStringLiteral(
        "CREATE TABLE \"Old\" (\"Mode\" VARCHAR(20), \"Setting\" DOUBLE, \"Actual\" DOUBLE, \"Read Choice\" VARCHAR(20), "
        "\"Upper Limit\" DOUBLE, \"Lower Limit\" DOUBLE, \"Delay\" DOUBLE, \"Short\" VARCHAR(20), \"Pass\" VARCHAR(20), "
        "\"CurrentDate\" DATE, \"CurrentTime\" TIME)")));
    // Two runs of two steps as they were told apart then: by date and time.
    for (const char* time : {"08:00:00", "08:00:00", "08:00:05", "08:00:05"})
      ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO \"Old\" VALUES ('CV', 5, 5.01, 'V', 5.1, 4.9, 1, 'No', 'Pass',"
                                            " '2025-01-02', '%1')").arg(QLatin1String(time))));
  }
  QVector<GoNgRecord> found;
  ASSERT_TRUE(SearchGoNgRecords(dir.path(), QStringLiteral("Old"), {}, found, error)) << error.toStdString();
  ASSERT_EQ(found.size(), 4);
  EXPECT_EQ(found[0].actual, 5.01);
  EXPECT_TRUE(found[0].trace.serial.isEmpty());
  EXPECT_TRUE(found[0].judged);
  EXPECT_FALSE(found[0].linkError);
  // Without a Run column, rows that share a date and time form one run: the two 08:00:00 rows are
  // run 1 and the two 08:00:05 rows are run 2.
  const QVector<std::pair<qint64, int>> numbered = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(std::pair(found[r].run, found[r].step), numbered[r]) << r;
  // Appending to the old table must still work and continue the numbering at run 3, with the new
  // run's operator readable.
  ASSERT_TRUE(AppendGoNgRun(dir.path(), QStringLiteral("Old"), RunAt(kMorning), error)) << error.toStdString();
  ASSERT_TRUE(SearchGoNgRecords(dir.path(), QStringLiteral("Old"), {}, found, error));
  ASSERT_EQ(found.size(), 6);
  EXPECT_EQ(found[4].trace.operatorName, QStringLiteral("ann"));
  EXPECT_EQ(found[4].run, 3);
}

TEST(GoNgRecords, RunsInOneSecondKeepTheirOwnNumbers) {
  QTemporaryDir dir;
  QString error;
  for (int run = 0; run < 3; ++run)
    ASSERT_TRUE(AppendGoNgRun(dir.path(), QStringLiteral("Fast"), RunAt(kMorning), error)) << error.toStdString();
  QVector<GoNgRecord> found;
  ASSERT_TRUE(SearchGoNgRecords(dir.path(), QStringLiteral("Fast"), {}, found, error));
  ASSERT_EQ(found.size(), 6);
  // Three runs stamped with the same instant are still numbered apart: row 5 is run 5/2+1 = 3,
  // step 5%2+1 = 2.
  for (int r = 0; r < 6; ++r) EXPECT_EQ(std::pair(found[r].run, found[r].step), std::pair(qint64(r / 2 + 1), r % 2 + 1)) << r;
  // Every export names the run.
  const ExportTable table = GoNgExportTable(found);
  ASSERT_EQ(table.columns[16].title, QStringLiteral("Run"));
  EXPECT_EQ(table.rows[5][16].toLongLong(), 3);
}

TEST(GoNgRecords, NamesThatLeaveTheFolderOrCarrySqlAreRefused) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("GoNGTable"));
  // Parent and absolute paths, double and single quotes, a bare extension, an empty name and
  // SQLite's reserved sqlite_ prefix in either case must each fail with a message.
  for (const char* name : {"../escape", "/tmp/abs", "x\"; DROP TABLE \"GoNG\"; --", "a'b", ".db", "", "sqlite_master",
                           "SQLITE_x"}) {
    QString error;
    EXPECT_FALSE(AppendGoNgRun(folder, QString::fromUtf8(name), RunAt(kMorning), error)) << name;
    EXPECT_FALSE(error.isEmpty()) << name;
  }
  // Nothing was written outside the folder, and the folder holds no files if it exists at all.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.db"))));
  EXPECT_FALSE(QDir(folder).exists() && !QDir(folder).entryList(QDir::Files).isEmpty());
}

// The child half of the kill test: appends runs until it is killed.
TEST(GoNgRecords, ChildAppendsRunsUntilKilled) {
  // Only the parent test sets this variable, so without it this test skips and a normal test run
  // never starts the endless loop.
  const QByteArray folder = qgetenv("VELDAR_GONG_WRITER_FOLDER");
  if (folder.isEmpty()) GTEST_SKIP() << "run by KilledWriterLeavesEveryCommittedRun";
  QString error;
  // Each run is stamped one second later than the last, and the loop ends only by the kill or a
  // failed append.
  for (int second = 0;; ++second)
    ASSERT_TRUE(AppendGoNgRun(QString::fromLocal8Bit(folder), QStringLiteral("Line"),
                              RunAt(kMorning.addSecs(second)), error))
        << error.toStdString();
}

// Gives -1 when the search fails, for example before the child has created Line.db, which keeps
// the wait below going.
int CountRows(const QString& folder) {
  QVector<GoNgRecord> found;
  QString error;
  return SearchGoNgRecords(folder, QStringLiteral("Line"), {}, found, error) ? int(found.size()) : -1;
}

TEST(GoNgRecords, KilledWriterLeavesEveryCommittedRun) {
  QTemporaryDir dir;
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VELDAR_GONG_WRITER_FOLDER"), dir.path());
  child.setProcessEnvironment(environment);
  // The child is this same test binary, found through the Linux /proc link and run with a filter
  // that selects only the writer test.
  child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
              {QStringLiteral("--gtest_filter=GoNgRecords.ChildAppendsRunsUntilKilled")});
  ASSERT_TRUE(child.waitForStarted(20000));
  // Wait until it has committed a good number of runs, then kill it while it writes more.
  for (int i = 0; i < 2000 && CountRows(dir.path()) < 40; ++i) child.waitForFinished(10);
  // If the child has already ended, its output shows why.
  ASSERT_EQ(child.state(), QProcess::Running) << child.readAll().toStdString();
  // Rows counted before the kill were committed, so none of them may be lost afterwards.
  const int before = CountRows(dir.path());
  ::kill(pid_t(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(20000));
  const int after = CountRows(dir.path());
  EXPECT_GE(after, before);
  EXPECT_EQ(after % 2, 0);  // whole runs only
  RecordsDatabase db;
  QString error;
  ASSERT_TRUE(db.Open(dir.filePath(QStringLiteral("Line.db")), error));
  QSqlQuery check(db.db());
  // SQLite's integrity check answers with a single row reading "ok" when it finds no damage in the
  // file.
  ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
  EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
}

}  // namespace
}  // namespace veldar
