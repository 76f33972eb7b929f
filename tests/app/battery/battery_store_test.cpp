// The battery records contract, run against each store: the records files of a data folder and a
// PostgreSQL server (a private cluster of this test process), the runs written by the station's
// records writer either way. A run recorded, lost, continued and ended, read back field by field;
// the viewer's date and time searches and its pages; Delete and Delete Table; the same exports,
// resistance tables and report curves from each store. On the server alone: a run key stored once, a server stopped
// when runs end, and a station role that records and continues runs but may not delete. Without PostgreSQL installed its cases are skipped and say why.
#include "app/battery/battery_store.h"
#include "app/battery/battery_settings.h"
#include "app/battery/battery_upload.h"
#include "app/records/pg_database.h"
#include "app/records/recorder_name.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/store_kinds.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

// Texts as text in the failures' messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace veldar {
namespace {

using testing::PgCluster;

using testing::Store;
using testing::StoreName;

const QDateTime kMorning(QDate(2026, 12, 10), QTime(9, 15, 30, 250));
const QDateTime kEvening(QDate(2026, 12, 11), QTime(18, 5, 0));

// Sample `n` of a run, taken at `at`, with values that read back exactly only if every digit is kept.
BatterySample SampleAt(const QDateTime& at, int n) {
  return {at, 12.6 - n * 0.013 + (n % 4) * 5e-05, n % 5 == 0 ? 1e6 : 0.30000000000000004,
          QString::number(n * 0.0125, 'f', 4), n * 1.0000000000000002};
}

// A resistance measurement after sample `n`, with values that read back exactly only if every
// digit is kept.
ResistanceReading ReadingAt(const QDateTime& at, int n) {
  return {at.addMSecs(125), 250LL * (n + 1), n * 0.0125 + 5e-05,
          {0.0523 + n * 1e-05, 0.05 - n * 1e-06, n % 2 == 0 ? 1e6 : 0.30000000000000004}};
}

// What a store must give back for one run.
struct Expected {
  BatteryRunInfo info;
  QVector<BatterySample> samples;
};

// Records runs through the station's writer into the records folder of a data folder; with a
// server's URL each ended run is queued for it.
class Station {
 public:
  Station(QString folder, QString url) : folder_(std::move(folder)), url_(std::move(url)) {}

  // A run of `count` samples from `start` that ends with `reason`.
  Expected Record(const QString& recorder, const QDateTime& start, int count, const QString& reason) {
    Expected run;
    run.info.started = start;
    run.info.mode = QStringLiteral("CC");
    run.info.endCondition = QStringLiteral("Voltage");
    run.info.settings = QStringLiteral("current=2.5\nminimum=10.5");
    return Continue(recorder, run, start, 0, count, reason);
  }

  // Samples `from` to `from + count - 1` of `run`, a quarter second apart from `now`, with a
  // resistance measurement after every fourth; a run with a number is continued after the gap up
  // to `now`.
  Expected Continue(const QString& recorder, Expected run, const QDateTime& now, int from, int count, const QString& reason) {
    BatteryRecordsWriter writer;
    QString error;
    EXPECT_TRUE(writer.Open(RecordsFilePath(folder_, recorder), error, url_)) << error.toStdString();
    EXPECT_TRUE(writer.BeginRun(run.info, now, error)) << error.toStdString();
    for (int n = from; n < from + count; ++n) {
      run.samples << SampleAt(now.addMSecs(250LL * (n - from)), n);
      writer.Append(run.samples.back());
      if (n % 4 == 3) {
        run.info.resistanceSeries << ReadingAt(run.samples.back().at, n);
        writer.AppendResistance(run.info.resistanceSeries.back());
      }
    }
    run.info.totals = {run.samples.back().ampereHours.toDouble(), run.samples.back().wattHours, 250LL * (from + count)};
    run.info.listPosition = 1;
    run.info.internalResistance = 0.0523;
    run.info.resistanceSpread = std::make_pair(0.05, 0.30000000000000004);
    run.info.startVoltage = 12.6;
    EXPECT_TRUE(writer.EndRun(run.info, reason, error)) << error.toStdString();
    return run;
  }

 private:
  QString folder_;
  QString url_;
};

// A fresh store of the kind under test, its data folder and a station recording into it.
class BatteryStoreTest : public testing::StoreKindTest {
 protected:
  void SetUp() override {
    StoreKindTest::SetUp();
    if (!Ready()) return;
    QString error;
    store_ = OpenBatteryStore(url_, folder(), error);
    ASSERT_TRUE(store_) << error.toStdString();
  }

  QString folder() const { return QDir(dataDir_.path()).filePath(QLatin1String(kBatteryRecordsFolder)); }
  Station station() const { return Station(folder(), url_); }

  void Sync() {
    QString error;
    EXPECT_TRUE(store_->sync(error)) << error.toStdString();
    EXPECT_EQ(store_->pendingRuns(), 0);
  }

  QVector<BatteryRecordRow> Rows(const QString& recorder, const RecordsFilter& filter = {}) {
    QVector<BatteryRecordRow> rows;
    QString error;
    EXPECT_TRUE(store_->page(recorder, filter, 0, 100000, rows, error)) << error.toStdString();
    return rows;
  }

  qint64 Count(const QString& recorder, const RecordsFilter& filter = {}) {
    qint64 count = -1;
    QString error;
    EXPECT_TRUE(store_->count(recorder, filter, count, error)) << error.toStdString();
    return count;
  }

  std::unique_ptr<BatteryStore> store_;
};

TEST_P(BatteryStoreTest, RunLostContinuedAndEndedIsReadBackFieldByField) {
  const QString recorder = QStringLiteral("Pack 7");
  Expected first = station().Record(recorder, kMorning, 12, QStringLiteral("minimum voltage reached"));
  Expected second = station().Record(recorder, kEvening, 8, QString::fromLatin1(kLinkLostEnd));
  Sync();  // the lost run is on the server before it is continued
  second = station().Continue(recorder, second, kEvening.addSecs(60), 8, 5, QStringLiteral("time limit reached"));
  Sync();

  QString error;
  QVector<BatteryRunInfo> runs;
  ASSERT_TRUE(store_->runs(recorder, runs, error)) << error.toStdString();
  ASSERT_EQ(runs.size(), 2);
  const Expected* expected[] = {&first, &second};
  qint64 key = 0;
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    const BatteryRunInfo& want = expected[r]->info;
    const BatteryRunInfo& got = runs[r];
    EXPECT_EQ(got.run, r + 1);
    EXPECT_EQ(got.runKey, want.runKey);
    EXPECT_FALSE(got.runKey.isNull());
    EXPECT_EQ(got.started, want.started);
    EXPECT_EQ(got.mode, want.mode);
    EXPECT_EQ(got.endCondition, want.endCondition);
    EXPECT_EQ(got.settings, want.settings);
    EXPECT_EQ(got.totals.ampereHours, want.totals.ampereHours);
    EXPECT_EQ(got.totals.wattHours, want.totals.wattHours);
    EXPECT_EQ(got.totals.elapsedMs, want.totals.elapsedMs);
    EXPECT_EQ(got.listPosition, want.listPosition);
    EXPECT_EQ(got.ended, want.ended);
    EXPECT_EQ(got.internalResistance, want.internalResistance);
    EXPECT_EQ(got.resistanceSpread, want.resistanceSpread);
    EXPECT_EQ(got.startVoltage, want.startVoltage);
    ASSERT_EQ(got.resistanceSeries.size(), want.resistanceSeries.size());
    EXPECT_EQ(got.resistanceSeries.size(), 3);  // the continued run: two before it was lost, one after
    for (int m = 0; m < got.resistanceSeries.size(); ++m) {
      SCOPED_TRACE(m);
      const ResistanceReading& g = got.resistanceSeries[m];
      const ResistanceReading& w = want.resistanceSeries[m];
      EXPECT_EQ(g.at, w.at);
      EXPECT_EQ(g.elapsedMs, w.elapsedMs);
      EXPECT_EQ(g.ampereHours, w.ampereHours);
      EXPECT_EQ(g.estimate.ohms, w.estimate.ohms);
      EXPECT_EQ(g.estimate.lowOhms, w.estimate.lowOhms);
      EXPECT_EQ(g.estimate.highOhms, w.estimate.highOhms);
    }
    ASSERT_EQ(got.gaps.size(), r);  // the continued run was not watched from its last sample to its continuation
    if (r == 1) {
      EXPECT_EQ(got.gaps[0].from, expected[r]->samples[7].at);
      EXPECT_EQ(got.gaps[0].until, kEvening.addSecs(60));
    }
  }
  EXPECT_EQ(runs[1].ended, QStringLiteral("time limit reached"));

  const QVector<BatteryRecordRow> rows = Rows(recorder);
  ASSERT_EQ(rows.size(), 25);
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const BatterySample& want = i < 12 ? first.samples[i] : second.samples[i - 12];
    EXPECT_GT(rows[i].key, key);
    key = rows[i].key;
    EXPECT_EQ(rows[i].date, want.at.date());
    EXPECT_EQ(rows[i].time, want.at.time());
    EXPECT_EQ(rows[i].volts, want.volts);
    EXPECT_EQ(rows[i].amps, want.amps);
    EXPECT_EQ(rows[i].ampereHours, want.ampereHours);
    EXPECT_EQ(rows[i].wattHours, want.wattHours);
    EXPECT_EQ(rows[i].run, i < 12 ? 1 : 2);
  }
  QStringList names;
  ASSERT_TRUE(store_->recorderNames(names, error));
  EXPECT_EQ(names, QStringList{recorder});
}

TEST_P(BatteryStoreTest, SearchesByDateAndTimeAndPages) {
  const QString recorder = QStringLiteral("Pack1");
  station().Record(recorder, kMorning, 40, QStringLiteral("minimum voltage reached"));  // 09:15:30.250 to 09:15:40.000
  station().Record(recorder, kEvening, 20, QStringLiteral("minimum voltage reached"));  // 18:05:00.000 to 18:05:04.750
  Sync();
  const QDate day1 = kMorning.date(), day2 = kEvening.date();
  const struct {
    const char* name;
    RecordsFilter filter;
    qint64 rows;
  } cases[] = {
      {"everything", {}, 60},
      {"the first day", {true, day1, day1, false, {}, {}}, 40},
      {"both days", {true, day1, day2, false, {}, {}}, 60},
      {"a day before", {true, day1.addDays(-1), day1.addDays(-1), false, {}, {}}, 0},
      {"the evening", {false, {}, {}, true, QTime(18, 0), QTime(18, 10)}, 20},
      // The upper bound takes in the whole of its second.
      {"up to 09:15:33", {false, {}, {}, true, QTime(9, 15, 31), QTime(9, 15, 33)}, 12},
      {"the first day's evening", {true, day1, day1, true, QTime(18, 0), QTime(18, 10)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Count(recorder, c.filter), c.rows);
    EXPECT_EQ(Rows(recorder, c.filter).size(), c.rows);
  }
  // Pages follow the order the samples were taken.
  const QVector<BatteryRecordRow> all = Rows(recorder);
  QVector<BatteryRecordRow> page;
  QString error;
  ASSERT_TRUE(store_->page(recorder, {}, 35, 10, page, error)) << error.toStdString();
  ASSERT_EQ(page.size(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(page[i].key, all[35 + i].key);
  EXPECT_EQ(page[4].run, 1);
  EXPECT_EQ(page[5].run, 2);
}

TEST_P(BatteryStoreTest, DeleteTakesTheSearchedRowsAndDeleteTableTheRecorder) {
  station().Record(QStringLiteral("Pack1"), kMorning, 10, QStringLiteral("minimum voltage reached"));
  station().Record(QStringLiteral("Pack1"), kEvening, 6, QStringLiteral("minimum voltage reached"));
  station().Record(QStringLiteral("Pack2"), kMorning, 4, QStringLiteral("minimum voltage reached"));
  Sync();
  QString error;
  ASSERT_TRUE(store_->mayDelete(error)) << error.toStdString();
  ASSERT_TRUE(store_->deleteRecords(QStringLiteral("Pack1"), {true, kMorning.date(), kMorning.date(), false, {}, {}}, error))
      << error.toStdString();
  EXPECT_EQ(Count(QStringLiteral("Pack1")), 6);
  EXPECT_EQ(Rows(QStringLiteral("Pack1")).first().date, kEvening.date());
  EXPECT_EQ(Count(QStringLiteral("Pack2")), 4);  // another recorder's rows of that day stay

  ASSERT_TRUE(store_->deleteTable(QStringLiteral("Pack1"), error)) << error.toStdString();
  QStringList names;
  ASSERT_TRUE(store_->recorderNames(names, error));
  EXPECT_EQ(names, QStringList{QStringLiteral("Pack2")});
  EXPECT_EQ(Count(QStringLiteral("Pack2")), 4);
}

INSTANTIATE_TEST_SUITE_P(Stores, BatteryStoreTest, ::testing::Values(Store::SQLite, Store::PostgreSQL), StoreName);

// The exports and the report's curves of the same runs, the same from each store.
TEST(BatteryStores, ExportsAndReportCurvesAreTheSameFromEachStore) {
  PgCluster& cluster = PgCluster::Shared();
  if (!cluster.available()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.problem().toStdString();
  QTemporaryDir dirs[2];
  const QString urls[] = {QString(), cluster.NewDatabase()};
  std::unique_ptr<BatteryStore> stores[2];
  QByteArray exports[2][2];
  ExportTable resistance[2][2];  // the whole table's and the evening's
  QVector<BatteryCurve> curves[2];
  QString error;
  for (int s = 0; s < 2; ++s) {
    const QString folder = QDir(dirs[s].path()).filePath(QLatin1String(kBatteryRecordsFolder));
    Station station(folder, urls[s]);
    station.Record(QStringLiteral("Pack1"), kMorning, 300, QStringLiteral("minimum voltage reached"));
    Expected lost = station.Record(QStringLiteral("Pack1"), kEvening, 150, QString::fromLatin1(kLinkLostEnd));
    station.Continue(QStringLiteral("Pack1"), lost, kEvening.addSecs(120), 150, 200, QStringLiteral("time limit reached"));
    stores[s] = OpenBatteryStore(urls[s], folder, error);
    ASSERT_TRUE(stores[s] && stores[s]->sync(error)) << error.toStdString();
    const RecordsFilter evening{false, {}, {}, true, QTime(18, 0), QTime(23, 0)};
    for (int format = 0; format < 2; ++format) {
      QBuffer buffer(&exports[s][format]);
      buffer.open(QIODevice::WriteOnly);
      const std::unique_ptr<BatteryExportRows> rows = stores[s]->exportRows(QStringLiteral("Pack1"), evening, error);
      ASSERT_TRUE(rows) << error.toStdString();
      ASSERT_TRUE(format == 0 ? WriteCsv(*rows, buffer, error) : WriteTabText(*rows, buffer, error)) << error.toStdString();
    }
    for (int f = 0; f < 2; ++f)
      ASSERT_TRUE(stores[s]->resistanceTable(QStringLiteral("Pack1"), f == 0 ? RecordsFilter{} : evening, resistance[s][f], error))
          << error.toStdString();
    QVector<BatteryRunInfo> runs;
    ASSERT_TRUE(stores[s]->runs(QStringLiteral("Pack1"), runs, error)) << error.toStdString();
    for (const BatteryRunInfo& run : runs) {
      BatteryCurve curve;
      ASSERT_TRUE(stores[s]->curve(QStringLiteral("Pack1"), run, 40, 9, curve, error)) << error.toStdString();
      curves[s] << curve;
    }
  }
  for (int format = 0; format < 2; ++format) {
    EXPECT_GT(exports[0][format].count('\n'), 350) << format;
    EXPECT_EQ(exports[0][format], exports[1][format]) << format;
  }
  // 75 measurements in the morning's run, 87 in the evening's (37 before it was lost, 50 after).
  const int measured[] = {162, 87};
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const ExportTable& file = resistance[0][f];
    const ExportTable& server = resistance[1][f];
    ASSERT_EQ(file.rows.size(), measured[f]);
    EXPECT_EQ(file.rows.front().front(), f == 0 ? 1 : 2);
    EXPECT_EQ(file.rows.back().front(), 2);
    ASSERT_EQ(server.columns.size(), file.columns.size());
    for (int c = 0; c < file.columns.size(); ++c) {
      EXPECT_EQ(server.columns[c].title, file.columns[c].title);
      EXPECT_EQ(server.columns[c].kind, file.columns[c].kind);
    }
    ASSERT_EQ(server.rows.size(), file.rows.size());
    for (int r = 0; r < file.rows.size(); ++r) EXPECT_EQ(server.rows[r], file.rows[r]) << r;
  }
  ASSERT_EQ(curves[0].size(), 2);
  ASSERT_EQ(curves[1].size(), 2);
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    const BatteryCurve& file = curves[0][r];
    const BatteryCurve& server = curves[1][r];
    EXPECT_EQ(file.samples, r == 0 ? 300 : 350);
    EXPECT_EQ(server.samples, file.samples);
    ASSERT_EQ(file.stretches.size(), r + 1);  // the continued run's curve is cut at its gap
    ASSERT_EQ(server.stretches.size(), file.stretches.size());
    for (int s = 0; s < file.stretches.size(); ++s) {
      ASSERT_EQ(server.stretches[s].size(), file.stretches[s].size());
      EXPECT_GT(file.stretches[s].size(), 10);
      for (int b = 0; b < file.stretches[s].size(); ++b) {
        const CurveBucket& f = file.stretches[s][b];
        const CurveBucket& g = server.stretches[s][b];
        EXPECT_EQ(std::tie(f.samples, f.ahLow, f.ahHigh, f.secondsLow, f.secondsHigh, f.voltsLow, f.voltsHigh, f.ampsLow, f.ampsHigh),
                  std::tie(g.samples, g.ahLow, g.ahHigh, g.secondsLow, g.secondsHigh, g.voltsLow, g.voltsHigh, g.ampsLow, g.ampsHigh))
            << s << ' ' << b;
      }
    }
    ASSERT_EQ(server.listed.size(), file.listed.size());
    EXPECT_GE(file.listed.size(), 9);
    for (int i = 0; i < file.listed.size(); ++i)
      EXPECT_EQ(BatteryExportRow(server.listed[i]), BatteryExportRow(file.listed[i])) << i;
  }
}

// A server's store on a private cluster, for the cases of the server alone.
class BatteryServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PgCluster& cluster = PgCluster::Shared();
    if (!cluster.available()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.problem().toStdString();
    url_ = cluster.NewDatabase();
    folder_ = QDir(dir_.path()).filePath(QLatin1String(kBatteryRecordsFolder));
    QString error;
    store_ = OpenBatteryStore(url_, folder_, error);
    ASSERT_TRUE(store_) << error.toStdString();
  }
  void TearDown() override {
    if (PgCluster::Shared().available()) PgCluster::Shared().Start();  // when a case left it stopped
  }

  qint64 Samples() {
    qint64 count = -1;
    QString error;
    EXPECT_TRUE(store_->count(QStringLiteral("Pack1"), {}, count, error)) << error.toStdString();
    return count;
  }

  QTemporaryDir dir_;
  QString url_;
  QString folder_;
  std::unique_ptr<BatteryStore> store_;
};

TEST_F(BatteryServerTest, RunKeyUploadedTwiceIsStoredOnce) {
  const Expected run = Station(folder_, {}).Record(QStringLiteral("Pack1"), kMorning, 30, QStringLiteral("minimum voltage reached"));
  const QJsonObject where{{QStringLiteral("file"), RecordsFilePath(folder_, QStringLiteral("Pack1"))}, {QStringLiteral("run"), 1}};
  const OutboxEntry entry{0, run.info.runKey, QLatin1String(kBatteryOutboxKind), QStringLiteral("Pack1"),
                          QJsonDocument(where).toJson(QJsonDocument::Compact)};
  PgDatabase db;
  QString error;
  ASSERT_TRUE(db.Open(url_, error)) << error.toStdString();
  bool stored = false;
  ASSERT_TRUE(UploadBatteryRun(db.db(), entry, stored, error)) << error.toStdString();
  EXPECT_TRUE(stored);
  ASSERT_TRUE(UploadBatteryRun(db.db(), entry, stored, error)) << error.toStdString();
  EXPECT_FALSE(stored);
  EXPECT_EQ(Samples(), 30);
  QVector<BatteryRunInfo> runs;
  ASSERT_TRUE(store_->runs(QStringLiteral("Pack1"), runs, error));
  EXPECT_EQ(runs.size(), 1);
}

TEST_F(BatteryServerTest, ServerStoppedWhenRunsEndTheyWaitInTheOutboxAndUploadOnceItIsBack) {
  Station station(folder_, url_);
  ASSERT_TRUE(PgCluster::Shared().Stop());
  station.Record(QStringLiteral("Pack1"), kMorning, 20, QStringLiteral("minimum voltage reached"));
  station.Record(QStringLiteral("Pack1"), kEvening, 10, QString::fromLatin1(kLinkLostEnd));
  EXPECT_EQ(store_->pendingRuns(), 2);
  QString error;
  EXPECT_FALSE(store_->sync(error));
  EXPECT_TRUE(error.startsWith(QLatin1String(kPgUnreachable))) << error.toStdString();
  EXPECT_EQ(store_->pendingRuns(), 2);

  ASSERT_TRUE(PgCluster::Shared().Start());
  ASSERT_TRUE(store_->sync(error)) << error.toStdString();
  EXPECT_EQ(store_->pendingRuns(), 0);
  ASSERT_TRUE(store_->sync(error)) << error.toStdString();
  EXPECT_EQ(Samples(), 30);
  QVector<BatteryRunInfo> runs;
  ASSERT_TRUE(store_->runs(QStringLiteral("Pack1"), runs, error));
  ASSERT_EQ(runs.size(), 2);
  // Oldest first: the run numbers follow the order the runs ended.
  EXPECT_EQ(runs[0].started, kMorning);
  EXPECT_EQ(runs[1].ended, QString::fromLatin1(kLinkLostEnd));
}

TEST_F(BatteryServerTest, StationRoleUploadsAndContinuesRunsButMayNotDelete) {
  QString error;
  QVector<BatteryRunInfo> runs;
  ASSERT_TRUE(store_->runs(QStringLiteral("Pack1"), runs, error)) << error.toStdString();  // the schema is made
  // The roles as the README gives them.
  QFile readme(QStringLiteral(VELDAR_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  const qsizetype from = text.indexOf(QLatin1String("```sql\n"), text.indexOf(QLatin1String("## Records")));
  ASSERT_GT(from, 0);
  const QString roles = text.mid(from + 7, text.indexOf(QLatin1String("```"), from + 7) - from - 7);
  const QString database = url_.section(u'/', 3).section(u'?', 0, 0);
  ASSERT_TRUE(PgCluster::Shared().Exec(database, roles, error)) << error.toStdString();

  const QString stationUrl = PgCluster::Shared().Url(database, QStringLiteral("veldar_station"));
  const std::unique_ptr<BatteryStore> station = OpenBatteryStore(stationUrl, folder_, error);
  ASSERT_TRUE(station) << error.toStdString();
  Station rig(folder_, stationUrl);
  const Expected lost = rig.Record(QStringLiteral("Pack1"), kMorning, 10, QString::fromLatin1(kLinkLostEnd));
  EXPECT_TRUE(station->sync(error)) << "the station role may insert runs: " << error.toStdString();
  rig.Continue(QStringLiteral("Pack1"), lost, kMorning.addSecs(30), 10, 4, QStringLiteral("minimum voltage reached"));
  EXPECT_TRUE(station->sync(error)) << "the station role may bring its run up to date: " << error.toStdString();
  EXPECT_EQ(station->pendingRuns(), 0);

  ASSERT_TRUE(store_->runs(QStringLiteral("Pack1"), runs, error)) << error.toStdString();
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].ended, QStringLiteral("minimum voltage reached"));
  EXPECT_EQ(runs[0].gaps.size(), 1);
  EXPECT_EQ(Samples(), 14);

  QString why;
  EXPECT_FALSE(station->mayDelete(why));
  EXPECT_EQ(why, QStringLiteral("This login may not delete records on the records server."));
  EXPECT_FALSE(station->deleteTable(QStringLiteral("Pack1"), error));
  EXPECT_TRUE(error.startsWith(QLatin1String("The records server refused: this role may not do that."))) << error.toStdString();
  EXPECT_EQ(Samples(), 14);
}

}  // namespace
}  // namespace veldar
