// One of the project's commands run in a child process again and again while a soak lasts (or until
// it succeeds, for a command that runs the whole time and is resumed after a fault), watched for crashes, sanitizer reports, usage errors and
// hangs. A step may be a read of the load that must show it safe after the step before it.
#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace soak {

// The exit status the soak's children give for a sanitizer report.
inline constexpr int kSanitizerExitCode = 86;

class CommandLoop {
 public:
  struct Step {
    QStringList arguments;
    // A `read` of the load: its answer must show the input and short off; when the load does not
    // answer (a fault window) it is asked again.
    bool safetyRead = false;
  };

  enum class Repeat {
    Always,       // the steps in turn until stopped
    UntilSuccess  // the last step again until a command ends with status 0
  };

  // `quietLimitMs`: the longest a command may go without printing anything before it counts as hung.
  // Every command's output is appended to `logPath`.
  CommandLoop(QString name, QString program, QVector<Step> steps, Repeat repeat, int quietLimitMs, QString logPath);
  ~CommandLoop();
  CommandLoop(const CommandLoop&) = delete;
  CommandLoop& operator=(const CommandLoop&) = delete;

  void Start();
  // Stops the running command as Ctrl-C does and waits for it, at most `waitMs`, then kills it.
  void Stop(int waitMs);
  // Looks for a hung command; called every few seconds.
  void Check();

  const QString& name() const { return name_; }
  qint64 pid() const;  // 0 while no command runs
  int started() const { return started_; }
  int finished() const { return finished_; }
  const QMap<int, int>& exits() const { return exits_; }  // finished commands by exit status (-1: a signal)
  const QStringList& problems() const { return problems_; }
  const QByteArray& lastOutput() const { return lastOutput_; }  // standard output of the last finished command
  qint64 longestQuietMs() const { return longestQuietMs_; }
  // Called when a new command process has started (its figures begin anew).
  std::function<void()> onStart;

 private:
  void Launch();
  void Ended(int exitCode, QProcess::ExitStatus status);
  void Judge(const Step& step, int exitCode, QProcess::ExitStatus status, const QByteArray& out, const QByteArray& err);
  void Problem(const QString& text);

  QString name_;
  QString program_;
  QVector<Step> steps_;
  Repeat repeat_;
  int quietLimitMs_;
  QString logPath_;
  QObject context_;  // owns the timers that start the next command
  std::unique_ptr<QProcess> process_;
  QByteArray out_, err_;
  QElapsedTimer quiet_;
  qint64 longestQuietMs_ = 0;
  int next_ = 0;          // the step to run next
  int readAttempts_ = 0;  // of the present safety read
  int started_ = 0;
  int finished_ = 0;
  bool stopping_ = false;
  bool hung_ = false;
  QMap<int, int> exits_;
  QStringList problems_;
  QByteArray lastOutput_;
};

}  // namespace soak
