// The GO/NG records contract, run against each store: the SQLite files of a data folder and a
// PostgreSQL server (a private cluster of this test process). A run recorded and read back field
// by field; the viewer's searches; Delete and Delete Table; the same exports and report from each
// store; eight processes recording at once. On the server alone: a run key stored once, the
// server stopped with runs in the outbox, a kill in the middle of the upload, and a station role
// refused a delete. Without PostgreSQL installed its cases are skipped and say why.
#include "app/core/text_helpers.h"
#include "app/gong/gong_store.h"
#include "app/gong/gong_upload.h"
#include "app/records/pg_database.h"
#include "app/reports/gong_report.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/store_kinds.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace veldar {
namespace {

using testing::PgCluster;

using testing::Store;
using testing::StoreName;

// A step table whose values read back exactly only if every digit is kept.
QVector<GoNgStep> OddSteps() {
  // Modes come out of order (2, 1, 3) and the values are awkward to round-trip:
  // 0.30000000000000004 differs from 0.3 only in its seventeenth significant digit, and 5e-05, 1e6
  // and 123456.789 need exponent or long decimal forms, so a store that keeps fewer digits reads
  // back a different double.
  return {GoNgStep{2, 5e-05, true, 2, 1e6, -1, 0.1}, GoNgStep{1, 0.30000000000000004, false, 1, 12.1, 11.9, 1.0},
          GoNgStep{3, 123456.789, false, 3, 0, -0.0, 2.5}};
}

// Builds one run of three records, one per step of OddSteps. The third reading is left
// default-constructed, and the trace is serial, operator "ann", station, table file "psu.gng" and
// hash "ab12".
QVector<GoNgRecord> RunAt(const QDateTime& at, const QString& serial, const QString& station = QStringLiteral("bench-2"),
                          bool linkError = false) {
  // 1.0000000000000002 is the double just above 1.0, so it only compares equal if every digit of
  // the reading survives the store.
  return GoNgRunRecords(OddSteps(), {{1.0000000000000002, true}, {-3.5e-07, false}, {}}, at,
                        {serial, QStringLiteral("ann"), station, QStringLiteral("psu.gng"), QStringLiteral("ab12")},
                        linkError);
}

// The two runs fall on consecutive days, at morning and evening, so date and time ranges can each
// pick out one of them. The nonzero second 30 lets a search end exactly on a run's time.
const QDateTime kMorning(QDate(2026, 12, 10), QTime(9, 15, 30));
const QDateTime kEvening(QDate(2026, 12, 11), QTime(18, 5, 0));

// A fresh store of the kind under test, and its data folder.
class GoNgStoreTest : public testing::StoreKindTest {
 protected:
  // When Ready() is false the case goes no further and store_ stays null. Otherwise the store
  // opens with true, where the offline store of LineFiguresFollowTheTestingOrderNotTheUploads
  // passes false to only queue.
  void SetUp() override {
    StoreKindTest::SetUp();
    if (!Ready()) return;
    QString error;
    store_ = OpenGoNgStore(url_, dataDir_.path(), true, error);
    ASSERT_TRUE(store_) << error.toStdString();
  }

  // Opens another store on the same url and data folder as store_, with the same flag.
  std::unique_ptr<GoNgStore> Open(QString& error) { return OpenGoNgStore(url_, dataDir_.path(), true, error); }

  // Collects every record of the recorder that matches the search. The comma expression appends
  // the record and then returns true, which asks forEach for the next one. A failing forEach is
  // only an EXPECT, so the caller gets whatever was gathered.
  QVector<GoNgRecord> All(const QString& recorder, const GoNgSearch& search = {}) {
    QVector<GoNgRecord> found;
    QString error;
    EXPECT_TRUE(store_->forEach(recorder, search, [&](const GoNgRecord& r) { return found << r, true; }, error))
        << error.toStdString();
    return found;
  }

  std::unique_ptr<GoNgStore> store_;
};

// Two runs of three steps each must come back as six records in recording order: run 1's steps,
// then run 2's.
TEST_P(GoNgStoreTest, RunIsReadBackFieldByField) {
  QString error;
  const QVector<GoNgRecord> first = RunAt(kMorning, QStringLiteral("SN1")), second = RunAt(kEvening, QStringLiteral("SN2"));
  ASSERT_TRUE(store_->appendRun(QStringLiteral("GoNG0"), first, error)) << error.toStdString();
  ASSERT_TRUE(store_->appendRun(QStringLiteral("GoNG0"), second, error)) << error.toStdString();
  // Both appends succeeded against a reachable store, so nothing may be left waiting in the
  // outbox.
  EXPECT_EQ(store_->pendingRuns(), 0);
  const QVector<GoNgRecord> found = All(QStringLiteral("GoNG0"));
  ASSERT_EQ(found.size(), 6);
  for (int i = 0; i < found.size(); ++i) {
    // Record i is step i % 3 of the first run for i < 3, else of the second; for example, i = 4 is
    // step 1 of the second run.
    const GoNgRecord& want = (i < 3 ? first : second)[i % 3];
    const GoNgRecord& got = found[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got.mode, want.mode);
    EXPECT_EQ(got.setting, want.setting);
    EXPECT_EQ(got.actual, want.actual);
    EXPECT_EQ(got.readChoice, want.readChoice);
    EXPECT_EQ(got.upperLimit, want.upperLimit);
    EXPECT_EQ(got.lowerLimit, want.lowerLimit);
    EXPECT_EQ(got.delay, want.delay);
    EXPECT_EQ(got.shorted, want.shorted);
    EXPECT_EQ(got.pass, want.pass);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.trace.serial, want.trace.serial);
    EXPECT_EQ(got.trace.operatorName, want.trace.operatorName);
    EXPECT_EQ(got.trace.station, want.trace.station);
    EXPECT_EQ(got.trace.tableFile, want.trace.tableFile);
    EXPECT_EQ(got.trace.tableHash, want.trace.tableHash);
    // Run numbers are per recorder and start at 1, so the second append is run 2.
    EXPECT_EQ(got.run, i < 3 ? 1 : 2);
    EXPECT_EQ(got.step, want.step);
    EXPECT_EQ(got.judged, want.judged);
    EXPECT_EQ(got.linkError, want.linkError);
  }
  QStringList names;
  // Only a recorder that holds records is named, so one name comes back.
  ASSERT_TRUE(store_->recorderNames(names, error));
  EXPECT_EQ(names, QStringList{QStringLiteral("GoNG0")});
}

TEST_P(GoNgStoreTest, SearchesFindTheirRowsAndDeletesRemoveThem) {
  QString error;
  // GoNG0 gets SN1 at bench-2 in the morning and SN2 at bench-3 in the evening, three rows each.
  // "Other" gets SN9, three more rows that no GoNG0 search may see.
  ASSERT_TRUE(store_->appendRun(QStringLiteral("GoNG0"), RunAt(kMorning, QStringLiteral("SN1")), error));
  ASSERT_TRUE(store_->appendRun(QStringLiteral("GoNG0"), RunAt(kEvening, QStringLiteral("SN2"), QStringLiteral("bench-3")), error));
  ASSERT_TRUE(store_->appendRun(QStringLiteral("Other"), RunAt(kMorning, QStringLiteral("SN9")), error));
  // Each helper takes an existing search as its last argument, so times(..., dates(...)) sets both
  // ranges on one search.
  const auto dates = [](QDate from, QDate to, GoNgSearch search = {}) {
    search.dates = std::pair{from, to};
    return search;
  };
  const auto times = [](QTime from, QTime to, GoNgSearch search = {}) {
    search.times = std::pair{from, to};
    return search;
  };
  // An empty text field does not filter, as "an operator" shows: only the operator is given and
  // all six rows match.
  const auto texts = [](const char* serial, const char* operatorName = "", const char* station = "", const char* file = "") {
    GoNgSearch search;
    search.serial = QString::fromUtf8(serial);
    search.operatorName = QString::fromUtf8(operatorName);
    search.station = QString::fromUtf8(station);
    search.tableFile = QString::fromUtf8(file);
    return search;
  };
  const struct {
    const char* what;
    GoNgSearch search;
    int rows;
  } searches[] = {
      {"no range", {}, 6},
      {"the first day", dates(QDate(2026, 12, 10), QDate(2026, 12, 10)), 3},
      {"evening times", times(QTime(17, 0), QTime(23, 59, 59)), 3},
      {"both days, morning times", times(QTime(9, 0), QTime(9, 30), dates(QDate(2026, 12, 1), QDate(2026, 12, 31))), 3},
      {"a time range ending on the run's second", times(QTime(9, 0), QTime(9, 15, 30)), 3},
      {"no match", dates(QDate(2027, 1, 1), QDate(2027, 1, 2)), 0},
      {"a serial number", texts("SN2"), 3},
      {"a serial number with SQL in it", texts("SN2' OR '1'='1"), 0},
      {"another recorder's serial", texts("SN9"), 0},
      {"an operator", texts("", "ann"), 6},
      {"another operator", texts("", "bob"), 0},
      {"a station", texts("", "", "bench-3"), 3},
      {"a table file", texts("", "", "", "psu.gng"), 6},
      {"serial and station that do not meet", texts("SN1", "", "bench-3"), 0},
  };
  // The same search must give one row count from count(), forEach and page(). page(..., 1, 2, ...)
  // skips one row and takes at most two, so 6 or 3 rows give 2 and 0 rows give clamp(-1, 0, 2) =
  // 0.
  for (const auto& s : searches) {
    qint64 count = -1;
    ASSERT_TRUE(store_->count(QStringLiteral("GoNG0"), s.search, count, error)) << s.what << error.toStdString();
    EXPECT_EQ(count, s.rows) << s.what;
    EXPECT_EQ(All(QStringLiteral("GoNG0"), s.search).size(), s.rows) << s.what;
    QVector<GoNgRecord> page;
    ASSERT_TRUE(store_->page(QStringLiteral("GoNG0"), s.search, 1, 2, page, error)) << s.what;
    EXPECT_EQ(page.size(), std::clamp(s.rows - 1, 0, 2)) << s.what;
  }

  // Deleting by the first day's range removes only the morning run's three rows of GoNG0.
  int deleted = 0;
  ASSERT_TRUE(store_->deleteRecords(QStringLiteral("GoNG0"), dates(QDate(2026, 12, 10), QDate(2026, 12, 10)), deleted, error))
      << error.toStdString();
  EXPECT_EQ(deleted, 3);
  const QVector<GoNgRecord> left = All(QStringLiteral("GoNG0"));
  ASSERT_EQ(left.size(), 3);
  EXPECT_EQ(left.front().trace.serial, QStringLiteral("SN2"));
  EXPECT_EQ(All(QStringLiteral("Other")).size(), 3);  // another recorder's rows stay
  // Dropping the recorder's table takes its name out of recorderNames but leaves the other
  // recorder intact.
  ASSERT_TRUE(store_->deleteTable(QStringLiteral("GoNG0"), error)) << error.toStdString();
  QStringList names;
  ASSERT_TRUE(store_->recorderNames(names, error));
  EXPECT_EQ(names, QStringList{QStringLiteral("Other")});
  EXPECT_EQ(All(QStringLiteral("Other")).size(), 3);
}

TEST_P(GoNgStoreTest, YieldIsCountedPerGroup) {
  QString error;
  // Station A: U1 fails then passes, U2 passes, a run lost to the link; station B: U3 fails.
  const auto run = [&](const char* serial, const char* station, bool pass, int minute, bool linkError = false) {
    // Each run is one step judged against 11.9..12.1, timed minute minutes after kMorning on the
    // Line recorder.
    ASSERT_TRUE(store_->appendRun(QStringLiteral("Line"),
                                  GoNgRunRecords({GoNgStep{1, 12, false, 1, 12.1, 11.9, 1}}, {{12.0, pass}},
                                                 kMorning.addSecs(60 * minute),
                                                 {QString::fromLatin1(serial), {}, QString::fromLatin1(station), {}, {}},
                                                 linkError),
                                  error))
        << error.toStdString();
  };
  run("U1", "A", false, 0);
  run("U1", "A", true, 1);
  run("U2", "A", true, 2);
  run("U2", "A", false, 3, true);
  run("U3", "B", false, 4);
  QVector<GoNgYieldRow> rows;
  // With no date bounds, one row per station comes back, A before B.
  ASSERT_TRUE(store_->yield(GoNgYieldBy::Station, {}, {}, rows, error)) << error.toStdString();
  ASSERT_EQ(rows.size(), 2);
  const GoNgYieldRow& a = rows[0];
  EXPECT_EQ(a.group, QStringLiteral("A"));
  // Station A has four runs, but the link-error run is counted apart: runs 3, linkErrorRuns 1.
  // Steps is 4, so the link-error run's step is still counted there.
  EXPECT_EQ(a.runs, 3);
  EXPECT_EQ(a.linkErrorRuns, 1);
  EXPECT_EQ(a.passedRuns, 2);
  EXPECT_EQ(a.units, 2);
  // U1's first run failed and U2's passed, so one first-pass unit. U1's last run passed, and U2's
  // last counted run passed because the later link-error run is left out, so two final-pass units.
  EXPECT_EQ(a.firstPassUnits, 1);
  EXPECT_EQ(a.finalPassUnits, 2);
  EXPECT_EQ(a.steps, 4);
  EXPECT_EQ(rows[1].group, QStringLiteral("B"));
  EXPECT_EQ(rows[1].finalPassUnits, 0);
  // Starting the day grouping on the day after every run leaves nothing to count.
  ASSERT_TRUE(store_->yield(GoNgYieldBy::Day, kMorning.date().addDays(1), {}, rows, error));
  EXPECT_TRUE(rows.isEmpty());
}

// The figures of a report over several stations: each station's own yield (a unit's first and
// last runs there), the line's over the stations picked, and the stations each table was run at.
TEST_P(GoNgStoreTest, SummaryCoversTheStationsPicked) {
  // Shared by the runs below and incremented on each, so the runs are one minute apart in the
  // order they are written.
  QString error;
  int minute = 0;
  const auto run = [&](const char* serial, const char* station, bool pass, bool linkError = false) {
    ASSERT_TRUE(store_->appendRun(QStringLiteral("Line"),
                                  GoNgRunRecords({GoNgStep{1, 12, false, 1, 12.1, 11.9, 1}}, {{pass ? 12.0 : 12.5, pass}},
                                                 kMorning.addSecs(60 * minute++),
                                                 {QString::fromLatin1(serial), {}, QString::fromUtf8(station),
                                                  QStringLiteral("psu.gng"), QStringLiteral("ab12")},
                                                 linkError),
                                  error))
        << error.toStdString();
  };
  // U1 fails at A and passes at B; U3 passes at B, then fails there; a quote in a station's name.
  run("U1", "A", false);
  run("U2", "A", true);
  run("U4", "A", false, true);
  run("U1", "B", true);
  run("U3", "B", true);
  run("U3", "B", false);
  run("U5", "C'1", true);
  // One expected row of summary.stations: the station name, its yield and its record count.
  struct Expected {
    const char* station;
    GoNgYield yield;  // runs, link-error runs, passed runs, units, first-pass units, final-pass units
    // Records counts rows, link-error runs included: A has 3 rows over 2 counted runs.
    qint64 records;
  };
  // Line figures over A and B: U1 fails at A first, so it is no first-pass unit but is a
  // final-pass unit (passed at B). U3's last run fails, so it is not a final-pass unit. U4 has
  // only a link-error run, so it counts as no unit: 3 units, 2 first-pass, 2 final-pass.
  const struct {
    const char* what;
    QStringList stations;
    std::vector<Expected> perStation;
    GoNgYield line;
  } cases[] = {
      {"two of three stations",
       {QStringLiteral("A"), QStringLiteral("B")},
       {{"A", {2, 1, 1, 2, 1, 1}, 3}, {"B", {3, 0, 2, 2, 2, 1}, 3}},
       {5, 1, 3, 3, 2, 2}},
      {"every station",
       {},
       {{"A", {2, 1, 1, 2, 1, 1}, 3}, {"B", {3, 0, 2, 2, 2, 1}, 3}, {"C'1", {1, 0, 1, 1, 1, 1}, 1}},
       {6, 1, 4, 4, 3, 3}},
      {"one station, by a name with a quote", {QStringLiteral("C'1")}, {{"C'1", {1, 0, 1, 1, 1, 1}, 1}}, {1, 0, 1, 1, 1, 1}},
      {"a station without runs", {QStringLiteral("D")}, {}, {}},
  };
  // Compares the six yield fields that Expected lists; steps is not among them.
  const auto same = [](const GoNgYield& a, const GoNgYield& b) {
    return a.runs == b.runs && a.linkErrorRuns == b.linkErrorRuns && a.passedRuns == b.passedRuns && a.units == b.units &&
           a.firstPassUnits == b.firstPassUnits && a.finalPassUnits == b.finalPassUnits;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GoNgSearch search;
    search.stations = c.stations;
    GoNgSummary summary;
    // The picked stations come from search.stations; an empty list means every station.
    ASSERT_TRUE(store_->summarize(QStringLiteral("Line"), search, summary, error, {})) << error.toStdString();
    // Station D has no runs, so no per-station row appears for it.
    ASSERT_EQ(summary.stations.size(), qsizetype(c.perStation.size()));
    QStringList names;
    for (std::size_t k = 0; k < c.perStation.size(); ++k) {
      const GoNgStationYield& got = summary.stations[qsizetype(k)];
      EXPECT_EQ(got.station, QString::fromUtf8(c.perStation[k].station));
      EXPECT_TRUE(same(got.yield, c.perStation[k].yield)) << c.perStation[k].station;
      EXPECT_EQ(got.records, c.perStation[k].records) << c.perStation[k].station;
      names << got.station;
    }
    EXPECT_TRUE(same(summary.yield, c.line));
    if (c.perStation.empty()) {
      EXPECT_TRUE(summary.tables.isEmpty());
    } else {
      // Every run used psu.gng, so one table row, whose station list must match the per-station
      // rows in the same order.
      ASSERT_EQ(summary.tables.size(), 1);
      EXPECT_EQ(summary.tables[0].stations, names);
    }
  }
}

// The child of the concurrency case: records runs as one station until the deadline.
TEST(GoNgStoreChild, RecordsAsOneStation) {
  // The child runs only when its parent sets VELDAR_STORE_CHILD; in a plain test run it skips.
  const QString station = qEnvironmentVariable("VELDAR_STORE_CHILD");
  if (station.isEmpty()) GTEST_SKIP() << "run by EightProcessesRecordEveryRunOnce";
  QString error;
  const std::unique_ptr<GoNgStore> store =
      OpenGoNgStore(qEnvironmentVariable("VELDAR_STORE_URL"), qEnvironmentVariable("VELDAR_STORE_DIR"), true, error);
  ASSERT_TRUE(store) << error.toStdString();
  // VELDAR_STORE_MS is the parent's duration in milliseconds.
  const QDateTime until = QDateTime::currentDateTime().addMSecs(qEnvironmentVariable("VELDAR_STORE_MS").toInt());
  for (int n = 0; QDateTime::currentDateTime() < until; ++n) {
    // Serial "<station>-<n>" and a time n seconds after kMorning make each run of each child
    // distinct.
    ASSERT_TRUE(store->appendRun(QStringLiteral("Line"), RunAt(kMorning.addSecs(n), station + u'-' + QString::number(n), station), error))
        << error.toStdString();
    // Printed only after appendRun succeeded; the parent takes the last such line as the child's
    // count.
    std::printf("recorded %d\n", n + 1);
  }
  // Every run was uploaded at once, so the child ends with an empty outbox.
  EXPECT_EQ(store->pendingRuns(), 0);
}

TEST_P(GoNgStoreTest, EightProcessesRecordEveryRunOnce) {
  // VELDAR_STORE_SECONDS overrides the default run of 30 s.
  const int ms = qEnvironmentVariableIsSet("VELDAR_STORE_SECONDS") ? qEnvironmentVariable("VELDAR_STORE_SECONDS").toInt() * 1000
                                                                   : 30000;
  std::vector<std::unique_ptr<QProcess>> children;
  std::vector<std::unique_ptr<QTemporaryDir>> stationDirs;
  for (int k = 0; k < 8; ++k) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELDAR_STORE_CHILD"), QStringLiteral("st%1").arg(k));
    environment.insert(QStringLiteral("VELDAR_STORE_URL"), url_);
    // Each station has its own data folder (and outbox); the SQLite store's folder is shared.
    stationDirs.push_back(std::make_unique<QTemporaryDir>());
    // With SQLite all eight children write into this test's data folder, which is the store under
    // test. With PostgreSQL each child gets a folder of its own and they meet only on the server.
    environment.insert(QStringLiteral("VELDAR_STORE_DIR"),
                       GetParam() == Store::SQLite ? dataDir_.path() : stationDirs.back()->path());
    environment.insert(QStringLiteral("VELDAR_STORE_MS"), QString::number(ms));
    child->setProcessEnvironment(environment);
    child->setProcessChannelMode(QProcess::MergedChannels);
    // Re-runs this same test binary (found through Linux's /proc/self/exe), filtered down to the
    // child case.
    child->start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                 {QStringLiteral("--gtest_filter=GoNgStoreChild.RecordsAsOneStation")});
    ASSERT_TRUE(child->waitForStarted(20000));
    children.push_back(std::move(child));
  }
  QMap<QString, int> recorded;  // by station: runs the child said it recorded
  for (int k = 0; k < 8; ++k) {
    QProcess& child = *children[k];
    // Allows the children's recording time plus two minutes for start-up and teardown.
    ASSERT_TRUE(child.waitForFinished(ms + 120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Takes the number after the last "recorded " (nine characters); a child that printed nothing
    // counts 0 and then fails EXPECT_GT.
    const qsizetype at = output.lastIndexOf(QLatin1String("recorded "));
    recorded[QStringLiteral("st%1").arg(k)] = at < 0 ? 0 : output.mid(at + 9).section(u'\n', 0, 0).toInt();
  }
  QMap<QString, int> runs;  // by serial: rows found
  QSet<qint64> numbers;
  // Counts rows per serial and collects the distinct run numbers across all children.
  for (const GoNgRecord& r : All(QStringLiteral("Line"))) {
    ++runs[r.trace.serial];
    numbers.insert(r.run);
  }
  int total = 0;
  for (auto station = recorded.cbegin(); station != recorded.cend(); ++station) {
    EXPECT_GT(station.value(), 0) << station.key().toStdString();
    for (int n = 0; n < station.value(); ++n)
      EXPECT_EQ(runs.value(station.key() + u'-' + QString::number(n)), 3) << station.key().toStdString() << " run " << n;
    total += station.value();
  }
  // Every serial found must be one a child reported, so no run appears twice or out of nowhere.
  EXPECT_EQ(runs.size(), total);  // nothing recorded twice or made up
  // Run numbers handed out by concurrent writers must never collide.
  EXPECT_EQ(numbers.size(), total);  // every run has a number of its own
  std::printf("%d runs by 8 processes in %d s\n", total, ms / 1000);
}

// Every TEST_P above runs once on SQLite and once on PostgreSQL, named by StoreName.
INSTANTIATE_TEST_SUITE_P(Stores, GoNgStoreTest, ::testing::Values(Store::SQLite, Store::PostgreSQL), StoreName);

// Exports and the report of the same runs, byte for byte the same from each store.
TEST(GoNgStores, ExportsAndReportAreTheSameFromEachStore) {
  // Gone before the program's exit: its exit routines need the SQL module's statics.
  int argc = 1;
  // argc and argv must stay valid while the application object exists, since QGuiApplication keeps
  // a reference to argc.
  char name[] = "gong_store_test";
  char* argv[] = {name, nullptr};
  const QGuiApplication app(argc, argv);
  // Needs both stores at once, so it cannot be parameterised and skips as a whole without
  // PostgreSQL.
  PgCluster& cluster = PgCluster::Shared();
  if (!cluster.available()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.problem().toStdString();
  QTemporaryDir dir;
  QString error;
  // An empty url opens the SQLite store in dir, and the cluster's fresh database opens the server
  // store. Both use the same data folder.
  std::unique_ptr<GoNgStore> stores[] = {OpenGoNgStore({}, dir.path(), true, error),
                                         OpenGoNgStore(cluster.NewDatabase(), dir.path(), true, error)};
  ASSERT_TRUE(stores[0] && stores[1]) << error.toStdString();
  for (auto& store : stores) {
    for (int day = 0; day < 3; ++day) {
      // Per day: a morning run alternating SN0, SN1, SN0, and an evening SN7 run at station b
      // marked as a link error. Both stores get identical input.
      ASSERT_TRUE(store->appendRun(QStringLiteral("Line"), RunAt(kMorning.addDays(day), QStringLiteral("SN%1").arg(day % 2)), error));
      ASSERT_TRUE(store->appendRun(QStringLiteral("Line"), RunAt(kEvening.addDays(day), QStringLiteral("SN7"), QStringLiteral("b"), true), error));
    }
  }
  QByteArray outputs[2][3];
  GoNgSearch search;
  // Only the first two days, so the export must honour the date range the same way in both stores.
  search.dates = std::pair{kMorning.date(), kMorning.date().addDays(1)};
  for (int s = 0; s < 2; ++s) {
    for (int format = 0; format < 2; ++format) {
      QBuffer buffer(&outputs[s][format]);
      buffer.open(QIODevice::WriteOnly);
      // A fresh cursor per format: the rows are read through once per export.
      GoNgExportRows rows(stores[s]->cursor(QStringLiteral("Line"), search, error));
      ASSERT_TRUE(format == 0 ? WriteCsv(rows, buffer, error) : WriteTabText(rows, buffer, error)) << error.toStdString();
    }
    ReportDocument report;
    ASSERT_TRUE(BuildGoNgReport(*stores[s], QStringLiteral("Line"), search, report, error)) << error.toStdString();
    // Slot 2 holds the HTML report, next to the CSV in slot 0 and the tab text in slot 1.
    outputs[s][2] = report.html.toUtf8();
  }
  for (int format = 0; format < 3; ++format) {
    // A size floor so that two empty or near-empty outputs cannot pass the equality check.
    EXPECT_GT(outputs[0][format].size(), 200) << format;
    EXPECT_EQ(outputs[0][format], outputs[1][format]) << format;
  }
}

// Run keys follow the clock, so that a day's runs lie together in the server's indexes.
TEST(RunKeys, AreVersionSevenUuidsInTheOrderTheyAreMade) {
  // The 2 ms sleep puts each key in a later millisecond, so the time prefix of a version 7 UUID
  // must rise.
  QVector<QByteArray> keys;
  for (int i = 0; i < 3; ++i) {
    keys << NewRunKey().toRfc4122();
    QThread::msleep(2);
  }
  for (const QByteArray& key : keys) {
    // The high nibble of byte 6 holds the UUID version and the top two bits of byte 8 hold the
    // variant, 10 in binary.
    EXPECT_EQ(quint8(key[6]) >> 4, 7);
    EXPECT_EQ(quint8(key[8]) >> 6, 2);  // the variant of RFC 4122
  }
  // QByteArray compares bytewise, so the keys' byte order must follow creation order.
  EXPECT_LT(keys[0], keys[1]);
  EXPECT_LT(keys[1], keys[2]);
  // Two keys made in the same millisecond must still differ.
  EXPECT_NE(NewRunKey(), NewRunKey());
}

// A server's store on a private cluster, for the cases of the server alone.
class GoNgServerTest : public ::testing::Test {
 protected:
  // Each case gets a new database on the shared cluster and a store with its own data folder.
  void SetUp() override {
    PgCluster& cluster = PgCluster::Shared();
    if (!cluster.available()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.problem().toStdString();
    url_ = cluster.NewDatabase();
    QString error;
    store_ = OpenGoNgStore(url_, dir_.path(), true, error);
    ASSERT_TRUE(store_) << error.toStdString();
  }
  void TearDown() override {
    // Restarts the cluster after cases that stop it, so later cases find it running.
    if (PgCluster::Shared().available()) PgCluster::Shared().Start();  // when a case left it stopped
  }

  // How many times each serial number's run is stored.
  QMap<QString, int> RunsBySerial() {
    QMap<QString, int> runs;
    QString error;
    EXPECT_TRUE(store_->forEach(QStringLiteral("Line"), {}, [&](const GoNgRecord& r) {
      // Counts only step 1 rows, so each stored run counts once rather than once per step.
      if (r.step == 1) ++runs[r.trace.serial];
      return true;
    }, error)) << error.toStdString();
    return runs;
  }

  QTemporaryDir dir_;
  QString url_;
  std::unique_ptr<GoNgStore> store_;
};

// Uploads the same payload twice under one key straight through the database connection, bypassing
// the store.
TEST_F(GoNgServerTest, RunKeyUploadedTwiceIsStoredOnce) {
  PgDatabase db;
  QString error;
  ASSERT_TRUE(db.Open(url_, error)) << error.toStdString();
  const QUuid key = QUuid::createUuid();
  const QByteArray payload = GoNgRunPayload(RunAt(kMorning, QStringLiteral("SN1")));
  bool stored = false;
  ASSERT_TRUE(UploadGoNgRun(db.db(), key, QStringLiteral("Line"), payload, stored, error)) << error.toStdString();
  EXPECT_TRUE(stored);
  ASSERT_TRUE(UploadGoNgRun(db.db(), key, QStringLiteral("Line"), payload, stored, error)) << error.toStdString();
  // The second upload still succeeds, but stored is false: the key was already there.
  EXPECT_FALSE(stored);
  EXPECT_EQ(RunsBySerial(), (QMap<QString, int>{{QStringLiteral("SN1"), 1}}));
  qint64 rows = 0;
  ASSERT_TRUE(store_->count(QStringLiteral("Line"), {}, rows, error));
  // One run of three steps is stored, not six rows.
  EXPECT_EQ(rows, 3);
}

TEST_F(GoNgServerTest, ServerDownRunsWaitInTheOutboxAndDrainOnceItIsBack) {
  QString error;
  // Goes straight to the running server, so A never enters the outbox.
  ASSERT_TRUE(store_->appendRun(QStringLiteral("Line"), RunAt(kMorning, QStringLiteral("A")), error));
  ASSERT_TRUE(PgCluster::Shared().Stop());
  QElapsedTimer timer;
  timer.start();
  for (const char* serial : {"B", "C", "D"})
    ASSERT_TRUE(store_->appendRun(QStringLiteral("Line"), RunAt(kMorning, QString::fromLatin1(serial)), error))
        << error.toStdString();
  // Only B, C and D wait; A was already uploaded.
  EXPECT_EQ(store_->pendingRuns(), 3);
  EXPECT_FALSE(store_->sync(error));
  // The failure must be reported with the kPgUnreachable prefix rather than some other error.
  EXPECT_TRUE(error.startsWith(QLatin1String(kPgUnreachable))) << error.toStdString();
  std::printf("three runs queued with the server down in %lld ms\n", static_cast<long long>(timer.elapsed()));
  ASSERT_TRUE(PgCluster::Shared().Start());
  // After the restart the queued runs drain in one sync.
  ASSERT_TRUE(store_->sync(error)) << error.toStdString();
  EXPECT_EQ(store_->pendingRuns(), 0);
  const QMap<QString, int> runs = RunsBySerial();
  EXPECT_EQ(runs, (QMap<QString, int>{{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}}));
  // Oldest first: the run numbers follow the order of recording.
  QVector<qint64> order;
  // The return value is not checked here; the order comparison below shows any shortfall.
  store_->forEach(QStringLiteral("Line"), {}, [&](const GoNgRecord& r) {
    if (r.step == 1) order << r.trace.serial.at(0).unicode();
    return true;
  }, error);
  // Run numbers follow recording order, so the drained B, C and D come after A and in their own
  // order.
  EXPECT_EQ(order, (QVector<qint64>{'A', 'B', 'C', 'D'}));
}

// The child of the kill case: uploads the outbox of its data folder.
TEST(GoNgServerChild, SyncsTheOutbox) {
  // Set only by the kill case, so a plain test run skips this child.
  const QString url = qEnvironmentVariable("VELDAR_SYNC_URL");
  if (url.isEmpty()) GTEST_SKIP() << "run by KillDuringUploadStoresEveryRunExactlyOnce";
  QString error;
  const std::unique_ptr<GoNgStore> store = OpenGoNgStore(url, qEnvironmentVariable("VELDAR_SYNC_DIR"), true, error);
  ASSERT_TRUE(store && store->sync(error)) << error.toStdString();
}

TEST_F(GoNgServerTest, KillDuringUploadStoresEveryRunExactlyOnce) {
  // Enough queued runs that an upload takes long enough to be killed partway.
  constexpr int kRuns = 300;
  QString error;
  // With the server stopped every run is queued, so the outbox holds all 300.
  ASSERT_TRUE(PgCluster::Shared().Stop());
  for (int n = 0; n < kRuns; ++n)
    ASSERT_TRUE(store_->appendRun(QStringLiteral("Line"), RunAt(kMorning, QStringLiteral("U%1").arg(n)), error));
  ASSERT_TRUE(PgCluster::Shared().Start());
  // Kill uploads after a growing while, until one of them finishes the outbox on its own.
  int kills = 0;
  // The wait starts at 30 ms and grows by 40 ms each round (30, 70, ..., 4990), so there are at
  // most 125 attempts. The loop stops early once a child empties the outbox.
  for (int wait = 30; store_->pendingRuns() > 0 && wait < 5000; wait += 40) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELDAR_SYNC_URL"), url_);
    environment.insert(QStringLiteral("VELDAR_SYNC_DIR"), dir_.path());
    child.setProcessEnvironment(environment);
    child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                {QStringLiteral("--gtest_filter=GoNgServerChild.SyncsTheOutbox")});
    ASSERT_TRUE(child.waitForStarted(20000));
    // A child not done within the wait is killed with SIGKILL, which gives it no chance to clean
    // up.
    if (!child.waitForFinished(wait)) {
      ::kill(pid_t(child.processId()), SIGKILL);
      ++kills;
      child.waitForFinished(20000);
    }
  }
  // At least one upload must really have been cut short, or the case proves nothing.
  EXPECT_GT(kills, 0);
  // The parent uploads whatever the killed children left behind.
  ASSERT_TRUE(store_->sync(error)) << error.toStdString();
  const QMap<QString, int> runs = RunsBySerial();
  EXPECT_EQ(runs.size(), kRuns);
  // Each of the 300 serials must appear exactly once: no run lost and none duplicated by a resumed
  // upload.
  for (auto run = runs.cbegin(); run != runs.cend(); ++run) EXPECT_EQ(run.value(), 1) << run.key().toStdString();
  std::printf("%d uploads killed midway\n", kills);
}

// A unit failed at a station that was offline, then passed at another that uploaded at once: its
// first run is the one tested first, whichever reached the server first.
TEST_F(GoNgServerTest, LineFiguresFollowTheTestingOrderNotTheUploads) {
  QString error;
  QTemporaryDir offlineDir;
  // This store only queues, so U1's failing run at A waits until its explicit sync.
  const std::unique_ptr<GoNgStore> offline = OpenGoNgStore(url_, offlineDir.path(), false, error);  // queues only
  ASSERT_TRUE(offline) << error.toStdString();
  const auto run = [&](GoNgStore& store, const char* station, bool pass, int minute) {
    ASSERT_TRUE(store.appendRun(QStringLiteral("Line"),
                                GoNgRunRecords({GoNgStep{1, 12, false, 1, 12.1, 11.9, 1}}, {{pass ? 12.0 : 12.5, pass}},
                                               kMorning.addSecs(60 * minute),
                                               {QStringLiteral("U1"), {}, QString::fromLatin1(station), {}, {}}),
                                error))
        << error.toStdString();
  };
  run(*offline, "A", false, 0);
  // U1's passing run at B, ten minutes later, reaches the server first.
  run(*store_, "B", true, 10);
  // The earlier-tested failure now arrives after the later pass.
  ASSERT_TRUE(offline->sync(error)) << error.toStdString();
  GoNgSummary summary;
  ASSERT_TRUE(store_->summarize(QStringLiteral("Line"), {}, summary, error, {})) << error.toStdString();
  EXPECT_EQ(summary.yield.units, 1);
  // U1's first run by test time failed, so there are no first-pass units even though the pass was
  // stored first.
  EXPECT_EQ(summary.yield.firstPassUnits, 0);
  EXPECT_EQ(summary.yield.finalPassUnits, 1);
}

TEST_F(GoNgServerTest, StationRoleMayRecordButNotDelete) {
  QString error;
  const QString database = url_.section(u'/', 3).section(u'?', 0, 0);
  // The first append makes the schema the roles grant on.
  ASSERT_TRUE(store_->appendRun(QStringLiteral("Line"), RunAt(kMorning, QStringLiteral("A")), error));  // the schema is made
  // The roles as the README gives them.
  QFile readme(QStringLiteral(VELDAR_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  // Finds the first ```sql fence after the "## Records" heading; 7 is the length of "```sql\n".
  const qsizetype from = text.indexOf(QLatin1String("```sql\n"), text.indexOf(QLatin1String("## Records")));
  ASSERT_GT(from, 0);
  // Takes the text up to the closing fence, without the fence itself.
  const QString roles = text.mid(from + 7, text.indexOf(QLatin1String("```"), from + 7) - from - 7);
  // Runs the README's statements in the test database with the cluster's own login.
  ASSERT_TRUE(PgCluster::Shared().Exec(database, roles, error)) << error.toStdString();
  QTemporaryDir stationDir;
  const std::unique_ptr<GoNgStore> station =
      OpenGoNgStore(PgCluster::Shared().Url(database, QStringLiteral("veldar_station")), stationDir.path(), true, error);
  ASSERT_TRUE(station) << error.toStdString();
  ASSERT_TRUE(station->appendRun(QStringLiteral("Line"), RunAt(kMorning, QStringLiteral("B")), error));
  QString why;
  EXPECT_TRUE(station->sync(why)) << "the station role may insert runs: " << why.toStdString();
  EXPECT_EQ(station->pendingRuns(), 0);
  // The store reports the missing delete right before any delete is tried.
  EXPECT_FALSE(station->mayDelete(why));
  EXPECT_EQ(why, QStringLiteral("This login may not delete records on the records server."));
  int deleted = 0;
  EXPECT_FALSE(station->deleteTable(QStringLiteral("Line"), error));
  // A refused delete must carry the server-refusal wording.
  EXPECT_TRUE(error.startsWith(QLatin1String("The records server refused: this role may not do that."))) << error.toStdString();
  EXPECT_EQ(deleted, 0);
  // Both runs remain, so the refused delete removed nothing.
  EXPECT_EQ(RunsBySerial(), (QMap<QString, int>{{"A", 1}, {"B", 1}}));
}

}  // namespace
}  // namespace veldar
