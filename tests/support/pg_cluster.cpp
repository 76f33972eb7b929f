/*
 * Sets up a throwaway PostgreSQL cluster for tests and gives access to it. The constructor finds
 * the server programs, makes a temporary folder, starts a detached shell watcher, runs initdb and
 * then Start(); any failure on the way stores a reason in problem_ and returns early, leaving
 * running_ false. Every server command goes through Run() and AsServerUser(), so under root it
 * runs as the user postgres. Exec() opens a short-lived named Qt connection over the folder's Unix
 * socket for each call, and NewDatabase() uses it to create uniquely named databases and hand back
 * their URL from Url().
 */
#include "tests/support/pg_cluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

namespace veldar::testing {

namespace {

constexpr int kPort = 5432;  // only names the socket file inside the private folder

// An empty result means no usable programs were found. When VELDAR_PG_BIN is set, that folder is
// used only if it holds an executable pg_ctl, so setting it to an empty value turns the search
// off. Otherwise the subfolders of /usr/lib/postgresql are tried in reverse name order, and the
// first one whose bin folder has an executable pg_ctl wins.
QString ServerBin() {
  // VELDAR_PG_BIN names another folder of the server's programs (an empty one: none).
  if (qEnvironmentVariableIsSet("VELDAR_PG_BIN")) {
    const QString bin = qEnvironmentVariable("VELDAR_PG_BIN");
    return QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable() ? bin : QString();
  }
  const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                                                       QDir::Name | QDir::Reversed);
  for (const QString& version : versions) {
    const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
    if (QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable()) return bin;
  }
  return {};
}

}  // namespace

// A function-local static, so it is built on the first call with thread-safe initialisation and
// destroyed at normal program exit.
PgCluster& PgCluster::Shared() {
  static PgCluster cluster;
  return cluster;
}

PgCluster::PgCluster() {
  bin_ = ServerBin();
  if (bin_.isEmpty()) {
    problem_ = QStringLiteral("PostgreSQL's server programs are not installed (package postgresql)");
    return;
  }
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
    problem_ = QStringLiteral("Qt's PostgreSQL driver is not installed (package libqt6sql6-psql)");
    return;
  }
  // A short path: a Unix socket's path is limited to about 100 bytes.
  char pattern[] = "/tmp/veldar-pg-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder path afterwards.
  if (!mkdtemp(pattern)) {
    problem_ = QStringLiteral("Cannot make a temporary folder");
    return;
  }
  folder_ = QString::fromLocal8Bit(pattern);
  // The server refuses to run as root, so under root the folder is handed to postgres, which needs
  // to write the data folder and its socket there.
  if (geteuid() == 0) {
    const passwd* user = getpwnam("postgres");
    if (!user || chown(pattern, user->pw_uid, user->pw_gid) != 0) {
      problem_ = QStringLiteral("Running as root needs the user postgres to run the server");
      return;
    }
  }
  // Stops the server and removes the folder once this process is gone, however it ends.
  const QString stop = AsServerUser(bin_ + QStringLiteral("/pg_ctl"),
                                    {QStringLiteral("-D"), folder_ + QStringLiteral("/data"), QStringLiteral("-m"),
                                     QStringLiteral("immediate"), QStringLiteral("stop")})
                           .join(u' ');
  // The watcher checks every second whether this process still exists with kill -0. Once it is
  // gone, the watcher stops the server in immediate mode and deletes the folder. It is started
  // before initdb so that the folder is removed even if a later step fails.
  QProcess::startDetached(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                                                "%2 >/dev/null 2>&1; rm -rf '%3'")
                                                     .arg(getpid())
                                                     .arg(stop, folder_)});
  QString output;
  // trust authentication lets the tests connect without a password. --no-sync skips flushing to
  // disk, since the data is thrown away.
  if (!Run(AsServerUser(bin_ + QStringLiteral("/initdb"),
                        {QStringLiteral("-D"), folder_ + QStringLiteral("/data"), QStringLiteral("-A"), QStringLiteral("trust"),
                         QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--no-sync")}),
           output)) {
    problem_ = QStringLiteral("initdb failed: ") + output;
    return;
  }
  running_ = Start();
}

// Stop() returns at once when no server is running, so this is harmless after a failed
// construction.
PgCluster::~PgCluster() {
  Stop();
  if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

// Without root, the command is program followed by its arguments unchanged; with root, it is
// prefixed with "runuser -u postgres --".
QStringList PgCluster::AsServerUser(const QString& program, const QStringList& arguments) const {
  if (geteuid() != 0) return QStringList{program} + arguments;
  return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                     program} +
         arguments;
}

// stderr is merged into output, so failure messages carry the tool's own diagnostics. Success
// needs all three: the process finished within 120 s, it was not killed, and it exited with code
// 0.
bool PgCluster::Run(const QStringList& command, QString& output) const {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(command.first(), command.mid(1));
  const bool ran = process.waitForFinished(120000);
  output = QString::fromLocal8Bit(process.readAll());
  return ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// -k puts the socket in the folder and listen_addresses='' turns TCP off. The port only sets the
// socket's file name, and -w makes pg_ctl wait until the server accepts connections.
bool PgCluster::Start() {
  QString output;
  const bool started =
      Run(AsServerUser(bin_ + QStringLiteral("/pg_ctl"),
                       {QStringLiteral("-D"), folder_ + QStringLiteral("/data"), QStringLiteral("-o"),
                        QStringLiteral("-k %1 -c listen_addresses='' -p %2 -c fsync=off").arg(folder_).arg(kPort),
                        QStringLiteral("-l"), folder_ + QStringLiteral("/log"), QStringLiteral("-w"), QStringLiteral("start")}),
          output);
  if (!started) problem_ = QStringLiteral("pg_ctl start failed: ") + output;
  return started;
}

// Counts as a success when there is no folder or no postmaster.pid, because then no server is
// running. Fast mode with -w disconnects clients and waits for the shutdown to finish.
bool PgCluster::Stop() {
  if (folder_.isEmpty() || !QFileInfo::exists(folder_ + QStringLiteral("/data/postmaster.pid"))) return true;
  QString output;
  return Run(AsServerUser(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), folder_ + QStringLiteral("/data"),
                                                              QStringLiteral("-m"), QStringLiteral("fast"),
                                                              QStringLiteral("-w"), QStringLiteral("stop")}),
             output);
}

QString PgCluster::Url(const QString& database, const QString& user) const {
  return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4").arg(database, folder_).arg(kPort).arg(user);
}

// The connection name is fixed, so the connection is registered and removed within each call.
// `error` is left untouched when the SQL succeeds.
bool PgCluster::Exec(const QString& database, const QString& sql, QString& error) const {
  const QString name = QStringLiteral("pg-cluster-admin");
  bool done = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(folder_);
    db.setPort(kPort);
    db.setUserName(QStringLiteral("postgres"));
    db.setDatabaseName(database);
    if (!db.open()) {
      error = db.lastError().text();
    } else {
      QSqlQuery query(db);
      done = query.exec(sql);
      if (!done) error = query.lastError().text();
    }
    db.close();
  }
  // The inner block has already destroyed the QSqlDatabase handle, which Qt requires before
  // removeDatabase can drop the connection without a warning.
  QSqlDatabase::removeDatabase(name);
  return done;
}

QString PgCluster::NewDatabase() {
  // The process id and a per-instance counter keep names unique across processes and calls; for
  // example, the second call in process 4242 makes records_4242_2. An empty string is returned
  // when CREATE DATABASE fails.
  const QString name = QStringLiteral("records_%1_%2").arg(getpid()).arg(++databases_);
  QString error;
  if (!Exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name), error)) return {};
  return Url(name);
}

}  // namespace veldar::testing
