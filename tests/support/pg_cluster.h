// A private PostgreSQL cluster for tests: initdb into a temporary folder, the server on a Unix
// socket in that folder with TCP off, run as the user "postgres" when the tests run as root (the
// server refuses root). A watcher process stops the server and removes the folder when the test
// process ends in any way, a kill included; the destructor does it at once. Without the server's
// programs, available() is false and says why.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace veldar::testing {

class PgCluster {
 public:
  PgCluster();
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // The cluster of this test process, started at the first call.
  static PgCluster& Shared();

  bool available() const { return running_; }
  const QString& problem() const { return problem_; }

  // A new empty database, as a records URL for the superuser.
  QString NewDatabase();
  // A records URL of `database` for `user`.
  QString Url(const QString& database, const QString& user = QStringLiteral("postgres")) const;
  // Runs SQL as the superuser in `database`; false with the reason in `error`.
  bool Exec(const QString& database, const QString& sql, QString& error) const;

  // Stops the server (clients then find it unreachable) and starts it again on the same data.
  bool Stop();
  bool Start();

 private:
  bool Run(const QStringList& command, QString& output) const;
  QStringList AsServerUser(const QString& program, const QStringList& arguments) const;

  QString bin_;
  QString folder_;
  bool running_ = false;
  QString problem_;
  int databases_ = 0;
};

}  // namespace veldar::testing
