// loadctl and the records stores: `gong yield` in each format and its refused command lines; a GO/NG
// run on the simulated load recorded to a PostgreSQL server (a private cluster) named by
// --records or VELDAR_RECORDS_URL, kept in the outbox while the server is down and said to be
// pending, and uploaded by `records sync` once it is back.
#include "app/gong/gong_store.h"
#include "tests/support/pg_cluster.h"
#include "tests/tools/loadctl/gong_run_rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veldar {
namespace {

// The output holds stderr apart from stdout, and an exitCode of -1 marks a run that did not end
// within two minutes.
struct Outcome {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// VELDAR_RECORDS_URL is removed from the inherited environment, so a value set in the shell cannot
// reach the child; only a non-empty recordsUrl puts it back.
Outcome RunLoadctl(const QStringList& arguments, const QString& recordsUrl = {}) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("VELDAR_RECORDS_URL"));
  if (!recordsUrl.isEmpty()) environment.insert(QStringLiteral("VELDAR_RECORDS_URL"), recordsUrl);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(LOADCTL_PATH), arguments);
  if (!process.waitForFinished(120000)) return {};
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// One run of a one-step table with limits 12.1 and 11.9, whose single reading of 12.0 carries the
// given pass flag, for the given serial and station, stamped `minute` minutes after 8:00.
QVector<GoNgRecord> Unit(const char* serial, const char* station, bool pass, int minute) {
  return GoNgRunRecords({GoNgStep{1, 12, false, 1, 12.1, 11.9, 1}}, {{12.0, pass}},
                        QDateTime(QDate(2026, 12, 12), QTime(8, minute)),
                        {QString::fromLatin1(serial), QStringLiteral("ann"), QString::fromLatin1(station), {}, {}});
}

TEST(LoadctlRecords, YieldInEachFormat) {
  QTemporaryDir dir;
  QString error;
  for (const auto& run : {Unit("U1", "A", false, 0), Unit("U1", "A", true, 1), Unit("U2", "B", true, 2)})
    ASSERT_TRUE(AppendGoNgRun(GoNgRecordsFolder(dir.path()), QStringLiteral("Line"), run, error)) << error.toStdString();
  const QStringList base = {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("gong"), QStringLiteral("yield")};
  const Outcome text = RunLoadctl(base);
  ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
  EXPECT_TRUE(text.out.contains("A\t2\t1\t1\t0\t0.0%\t1\t100.0%\t0\t2\t0\n")) << text.out.toStdString();
  const Outcome csv = RunLoadctl(base + QStringList{"--by", "day", "--format", "csv"});
  // All three runs fall on one day, so a single row holds them; its 0.5 matches the first-pass
  // yield checked below.
  EXPECT_TRUE(csv.out.contains("\"2026-12-12\",3,2,2,1,0.5,2,1,0,3,0\n")) << csv.out.toStdString();
  const Outcome json = RunLoadctl(base + QStringList{"--by", "recorder", "--format", "json", "--since", "2026-12-12"});
  const QJsonArray rows = QJsonDocument::fromJson(json.out).array();
  ASSERT_EQ(rows.size(), 1) << json.out.toStdString();
  EXPECT_EQ(rows[0].toObject().value(QStringLiteral("recorder")).toString(), QStringLiteral("Line"));
  // Of the two units, U1 failed its first run and U2 passed its only one, so 1 of 2 passed first
  // time: 0.5.
  EXPECT_EQ(rows[0].toObject().value(QStringLiteral("first_pass_yield")).toDouble(), 0.5);
  EXPECT_EQ(RunLoadctl(base + QStringList{"--since", "2026-12-13"}).out.count('\n'), 1);  // the heading alone
  // Each of these is refused with status 2: an unknown grouping, an unknown format, a date not in
  // year-month-day form, an unreadable date and a stray word.
  const struct {
    QStringList words;
  } refused[] = {{{"--by", "shift"}}, {{"--format", "xml"}}, {{"--since", "12/12/2026"}}, {{"--until", "abc"}}, {{"Line"}}};
  for (const auto& r : refused) EXPECT_EQ(RunLoadctl(base + r.words).exitCode, 2) << r.words.join(' ').toStdString();
  // The command line itself is accepted, but no server answers at that URL, so the command fails
  // with status 1 rather than 2.
  EXPECT_EQ(RunLoadctl({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--records"),
                 QStringLiteral("postgresql://u:pw@host/db"), QStringLiteral("gong"), QStringLiteral("yield")})
                .exitCode,
            1);
}

TEST(LoadctlRecords, RunWaitsInTheOutboxWhileTheServerIsDownAndSyncUploadsIt) {
  testing::PgCluster& cluster = testing::PgCluster::Shared();
  if (!cluster.available()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.problem().toStdString();
  const QString url = cluster.NewDatabase();
  GoNgRunRig rig;
  const QString table = rig.table({GoNgStep{2, 1.0, false, 2, 1.05, 0.95, 1}});
  // Recorded on the server, named on the command line.
  Outcome run = RunLoadctl(rig.run(table, {"--serial", "SN1"}, {"--records", url}));
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("pending")) << run.err.toStdString();
  // With the server stopped, the next run cannot upload, and its record stays in the outbox.
  ASSERT_TRUE(cluster.Stop());
  // The server down: the run is kept and said to be pending; the environment names the server.
  run = RunLoadctl(rig.run(table, {"--serial", "SN2"}), url);
  // The server is restarted before any check, so a failed check cannot leave it down for later
  // tests; the result is checked afterwards.
  const bool restarted = cluster.Start();
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("PASS, recorded in GoNG")) << run.out.toStdString();
  EXPECT_TRUE(run.err.contains("records pending: 1 run(s)")) << run.err.toStdString();
  ASSERT_TRUE(restarted);
  // QFileInfo::path gives the folder that holds the records folder, which records takes as its
  // data folder.
  const QStringList records = {QStringLiteral("--data-dir"), QFileInfo(rig.recordsFolder()).path(), QStringLiteral("records")};
  Outcome status = RunLoadctl(records + QStringList{"status"}, url);
  // status exits with 1 while any run is pending.
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_EQ(status.out, "pending: 1\n");
  Outcome sync = RunLoadctl(records + QStringList{"sync"}, url);
  EXPECT_EQ(sync.exitCode, 0) << sync.err.toStdString();
  EXPECT_EQ(sync.out, "uploaded: 1\npending: 0\n");
  QString error;
  QTemporaryDir elsewhere;
  // A new empty folder is used, so the serials below can only come from the server.
  const std::unique_ptr<GoNgStore> store = OpenGoNgStore(url, elsewhere.path(), true, error);
  ASSERT_TRUE(store) << error.toStdString();
  QStringList serials;
  // The comma expression appends the serial and returns true, so every record is visited.
  ASSERT_TRUE(store->forEach(QStringLiteral("GoNG"), {}, [&](const GoNgRecord& r) { return serials << r.trace.serial, true; },
                             error));
  EXPECT_EQ(serials, (QStringList{QStringLiteral("SN1"), QStringLiteral("SN2")}));
  EXPECT_TRUE(rig.recorded("GoNG").isEmpty());  // nothing went to the data folder's files
}

}  // namespace
}  // namespace veldar
