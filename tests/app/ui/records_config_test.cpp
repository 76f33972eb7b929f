// The window's records on the offscreen platform, against a private PostgreSQL cluster: the Config
// dialog's "Test connection" says in plain words what happened with each kind of URL, and the
// status bar says runs are pending while the server is down, until the background upload has
// taken them.
#include "app/battery/battery_settings.h"
#include "app/battery/battery_store.h"
#include "app/core/poll_options.h"
#include "app/gong/gong_store.h"
#include "app/records/pg_database.h"
#include "app/records/recorder_name.h"
#include "app/records/records_location.h"
#include "app/ui/form_config_sys.h"
#include "app/ui/window_records.h"
#include "tests/support/pg_cluster.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace veldar::ui {
namespace {

// Each case has its application, gone before the program's exit (its exit routines need the SQL
// module's statics).
struct Application {
  int argc = 1;
  char name[20] = "records_config_test";
  char* argv[2] = {name, nullptr};
  QApplication app{argc, argv};
};

// Processes events until `done` or 30 s have passed.
bool WaitFor(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(30000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

TEST(RecordsConfig, TestConnectionSaysWhatHappened) {
  const Application application;
  testing::PgCluster& cluster = testing::PgCluster::Shared();
  if (!cluster.available()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.problem().toStdString();
  const QTemporaryDir empty;  // a socket folder where no server listens
  const struct {
    QString url;
    const char* says;
  } cases[] = {
      {QString(), "The records are kept in the SQLite files of the data folder."},
      {QStringLiteral("postgresql://station:secret@dbhost/line1"), "The records URL must not carry a password"},
      {QStringLiteral("postgresql://station@dbhost/line1?password=secret"), "The records URL must not carry a password"},
      {QStringLiteral("mysql://dbhost/line1"), "\"mysql://dbhost/line1\" is not a PostgreSQL URL"},
      {cluster.NewDatabase(), "Connected to PostgreSQL "},
      {cluster.Url(QStringLiteral("nowhere")), "The records database does not exist on the server."},
      {QStringLiteral("postgresql:///line1?host=%1&port=5432").arg(empty.path()), "The records server cannot be reached."},
  };
  TLoadSource language(QStringLiteral(VELDAR_BUILT_DATA_DIR), 0x0409);
  TFormConfigSys dialog(language, nullptr);
  for (const auto& c : cases) {
    dialog.findChild<QLineEdit*>(QStringLiteral("EditRecordsUrl"))->setText(c.url);
    dialog.findChild<QPushButton*>(QStringLiteral("ButtonTestRecords"))->click();
    EXPECT_TRUE(dialog.recordsTestResult().startsWith(QLatin1String(c.says)))
        << c.url.toStdString() << ": " << dialog.recordsTestResult().toStdString();
  }
}

TEST(RecordsWindow, StatusBarSaysRunsArePendingUntilTheUploadTakesThem) {
  const Application application;
  testing::PgCluster& cluster = testing::PgCluster::Shared();
  if (!cluster.available()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.problem().toStdString();
  const QString url = cluster.NewDatabase();
  QTemporaryDir data;
  ASSERT_TRUE(SaveRecordsUrlSetting(QDir(data.path()).filePath(PollOptionsFileName()), url));
  ASSERT_TRUE(cluster.Stop());
  QMainWindow window;
  WindowRecords records(*window.statusBar(), data.path());
  auto* label = window.findChild<QLabel*>(QStringLiteral("StatusPanelRecords"));
  ASSERT_TRUE(label);
  QString error;
  const QVector<GoNgRecord> run =
      GoNgRunRecords({GoNgStep{1, 12, false, 1, 12.1, 11.9, 1}}, {{12.0, true}}, QDateTime::currentDateTime(), {});
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(records.goNg().appendRun(QStringLiteral("Line"), run, error)) << error.toStdString();
  EXPECT_LT(timer.elapsed(), 1000) << "the operator waits for nothing";
  // A discharge ended meanwhile waits in the same outbox; its file holds no mode, end condition or
  // settings (nulls, as a file written by hand may hold), which the server stores as empty texts.
  const QString batteryFolder = RecordsFolder(data.path(), QString::fromLatin1(kBatteryRecordsFolder));
  BatteryRecordsWriter discharge;
  BatteryRunInfo info;
  info.started = QDateTime::currentDateTime();
  ASSERT_TRUE(discharge.Open(RecordsFilePath(batteryFolder, QStringLiteral("Pack1")), error, url)) << error.toStdString();
  ASSERT_TRUE(discharge.BeginRun(info, info.started, error)) << error.toStdString();
  for (int n = 0; n < 3; ++n) discharge.Append({info.started.addSecs(n), 12.5, 2.0, QStringLiteral("0.0010"), 0.0125});
  ASSERT_TRUE(discharge.EndRun(info, QString::fromLatin1(kLinkLostEnd), error)) << error.toStdString();
  EXPECT_TRUE(WaitFor([&] { return label->text() == QStringLiteral("Records pending: 2"); }))
      << label->text().toStdString();
  EXPECT_TRUE(label->toolTip().startsWith(QLatin1String(kPgUnreachable))) << label->toolTip().toStdString();
  ASSERT_TRUE(cluster.Start());
  // The upload waits a while after an unreachable server; then the runs go and the word with them.
  EXPECT_TRUE(WaitFor([&] { return label->text().isEmpty(); })) << label->text().toStdString() << ": " << label->toolTip().toStdString();
  qint64 rows = 0;
  ASSERT_TRUE(records.goNg().count(QStringLiteral("Line"), {}, rows, error)) << error.toStdString();
  EXPECT_EQ(rows, 1);
  const std::unique_ptr<BatteryStore> battery = OpenBatteryStore(url, batteryFolder, error);
  ASSERT_TRUE(battery && battery->count(QStringLiteral("Pack1"), {}, rows, error)) << error.toStdString();
  EXPECT_EQ(rows, 3);
}

}  // namespace
}  // namespace veldar::ui
