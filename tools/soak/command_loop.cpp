/*
 * Runs a list of command steps in child processes, one after another. Launch starts the step at
 * next_ and hooks its output, which gathers in out_ and err_ and restarts the quiet timer. The
 * finished signal reaches Ended, which logs, judges, picks the next step and schedules Launch
 * again through a single-shot timer owned by context_. Check, called from outside, kills a command
 * that stays quiet too long. Stop sets stopping_, which ends the cycle at the next Ended or
 * Launch.
 */
#include "tools/soak/command_loop.h"

#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>

namespace soak {
namespace {

// A safety read is asked again for about as long as a fault window lasts, and then some.
constexpr int kMostReadAttempts = 40;
// After a command that failed (a load gone for a while), the next starts after this pause.
constexpr int kRetryMs = 1000;

QString Shown(const QStringList& arguments) { return arguments.join(u' '); }

// The first lines of a sanitizer's report, for the summary.
QString Excerpt(const QByteArray& err) {
  // The excerpt starts 80 bytes before the later marker and runs 400 bytes: a marker at byte 500
  // gives bytes 420 to 819; with neither marker found, `at` is -1 and the excerpt starts at 0.
  const qsizetype at = std::max(err.indexOf("Sanitizer"), err.indexOf("runtime error:"));
  return QString::fromLocal8Bit(err.mid(std::max<qsizetype>(0, at - 80), 400)).simplified();
}

}  // namespace

CommandLoop::CommandLoop(QString name, QString program, QVector<Step> steps, Repeat repeat, int quietLimitMs,
                         QString logPath)
    : name_(std::move(name)), program_(std::move(program)), steps_(std::move(steps)), repeat_(repeat),
      quietLimitMs_(quietLimitMs), logPath_(std::move(logPath)) {}

CommandLoop::~CommandLoop() {
  // A wait of 0 kills a still-running command right after SIGINT, with no problem reported.
  if (process_) Stop(0);
}

qint64 CommandLoop::pid() const {
  return process_ && process_->state() == QProcess::Running ? process_->processId() : 0;
}

void CommandLoop::Start() {
  stopping_ = false;
  Launch();
}

void CommandLoop::Launch() {
  // A timer queued by Ended before Stop still fires; this keeps it from starting another command.
  if (stopping_) return;
  const Step& step = steps_[next_];
  process_ = std::make_unique<QProcess>();
  out_.clear();
  err_.clear();
  hung_ = false;
  QProcess* p = process_.get();
  // The process is the connection's context, so these handlers go away with it; any output counts
  // as a sign of life.
  QObject::connect(p, &QProcess::readyReadStandardOutput, p, [this, p] {
    out_ += p->readAllStandardOutput();
    quiet_.restart();
  });
  QObject::connect(p, &QProcess::readyReadStandardError, p, [this, p] {
    err_ += p->readAllStandardError();
    quiet_.restart();
  });
  QObject::connect(p, &QProcess::finished, p, [this](int code, QProcess::ExitStatus status) { Ended(code, status); });
  // A soak killed outright takes its commands with it (they stop as on Ctrl-C).
  p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  p->start(program_, step.arguments);
  // A command that cannot start is reported and dropped with no next Launch scheduled, so the loop
  // halts until Start is called again.
  if (!p->waitForStarted(10000)) {
    Problem(QStringLiteral("cannot start %1 %2: %3").arg(program_, Shown(step.arguments), p->errorString()));
    process_.reset();
    return;
  }
  ++started_;
  quiet_.start();
  if (onStart) onStart();
}

void CommandLoop::Stop(int waitMs) {
  stopping_ = true;
  if (!process_ || process_->state() != QProcess::Running) return;
  ::kill(pid_t(process_->processId()), SIGINT);
  // SIGINT, as from Ctrl-C, lets a loadctl child leave the load safe before ending; only a command
  // still running after waitMs is killed.
  if (!process_->waitForFinished(waitMs)) {
    if (waitMs > 0) Problem(QStringLiteral("%1 did not end within %2 s of Ctrl-C").arg(Shown(steps_[next_].arguments)).arg(waitMs / 1000));
    process_->kill();
    process_->waitForFinished(5000);
  }
}

void CommandLoop::Check() {
  if (!process_ || process_->state() != QProcess::Running) return;
  const qint64 quiet = quiet_.elapsed();
  longestQuietMs_ = std::max(longestQuietMs_, quiet);
  // hung_ prevents a second report and kill; Judge then does not also call the killed command a
  // crash.
  if (quiet > quietLimitMs_ && !hung_) {
    hung_ = true;
    Problem(QStringLiteral("%1 printed nothing for %2 s: hung (killed)").arg(Shown(steps_[next_].arguments)).arg(quiet / 1000));
    process_->kill();
  }
}

void CommandLoop::Ended(int exitCode, QProcess::ExitStatus status) {
  // The process object is deleted later: this runs inside one of its signals.
  QProcess* ended = process_.release();
  ended->deleteLater();
  // Output that arrived after the last readyRead signal is gathered too before judging.
  out_ += ended->readAllStandardOutput();
  err_ += ended->readAllStandardError();
  const Step step = steps_[next_];
  ++finished_;
  ++exits_[status == QProcess::CrashExit ? -1 : exitCode];
  lastOutput_ = out_;
  QFile log(logPath_);
  if (log.open(QIODevice::Append)) {
    const QString head = QStringLiteral("== %1 %2: %3\n")
                             .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), Shown(step.arguments),
                                  status == QProcess::CrashExit ? QStringLiteral("signal") : QStringLiteral("status %1").arg(exitCode));
    log.write(head.toUtf8() + out_ + err_);
  }
  Judge(step, exitCode, status, out_, err_);
  if (stopping_ || (repeat_ == Repeat::UntilSuccess && status == QProcess::NormalExit && exitCode == 0)) return;
  // A safety read that ended with a nonzero status is asked again, up to 40 times, without moving
  // next_; any other result resets the count and advances.
  const bool retryRead = step.safetyRead && exitCode != 0 && status == QProcess::NormalExit && readAttempts_ < kMostReadAttempts;
  if (retryRead) {
    ++readAttempts_;
  } else {
    readAttempts_ = 0;
    // With 3 steps, Always goes from step 2 back to 0, while UntilSuccess stays on step 2, the
    // last.
    next_ = repeat_ == Repeat::UntilSuccess ? std::min(next_ + 1, int(steps_.size()) - 1) : (next_ + 1) % int(steps_.size());
  }
  // A nonzero status waits 1 s before the next start; otherwise the next command starts on the
  // event loop's next turn.
  QTimer::singleShot(exitCode != 0 ? kRetryMs : 0, &context_, [this] { Launch(); });
}

void CommandLoop::Judge(const Step& step, int exitCode, QProcess::ExitStatus status, const QByteArray& out,
                        const QByteArray& err) {
  const QString shown = Shown(step.arguments);
  // Only the first matching case is reported, so a sanitizer report hides a crash or usage error
  // in the same command.
  if (err.contains("Sanitizer") || err.contains("runtime error:") || exitCode == kSanitizerExitCode) {
    Problem(QStringLiteral("%1: sanitizer report: %2").arg(shown, Excerpt(err)));
  } else if (status == QProcess::CrashExit && !hung_ && !stopping_) {
    Problem(QStringLiteral("%1 crashed").arg(shown));
  } else if (status == QProcess::NormalExit && exitCode == 2) {
    Problem(QStringLiteral("%1: usage error: %2").arg(shown, QString::fromLocal8Bit(err).simplified()));
  } else if (step.safetyRead && status == QProcess::NormalExit && exitCode == 0 &&
             !(out.contains("input: off") && out.contains("short: off"))) {
    // Judge runs before next_ moves, so next_ is still this read, and the step before it is
    // blamed: with next_ 0 of 3 steps, step 2 is blamed.
    const int before = (next_ + int(steps_.size()) - 1) % int(steps_.size());
    Problem(QStringLiteral("the load was not left safe after %1: %2")
                .arg(Shown(steps_[before].arguments), QString::fromLocal8Bit(out).simplified().left(200)));
  } else if (step.safetyRead && exitCode != 0 && readAttempts_ >= kMostReadAttempts) {
    // readAttempts_ is reset only after Judge, so reaching 40 here means the last retry has been
    // used.
    Problem(QStringLiteral("%1: the load did not answer %2 reads").arg(shown).arg(kMostReadAttempts));
  }
}

void CommandLoop::Problem(const QString& text) {
  problems_.append(name_ + QStringLiteral(": ") + text);
  std::fprintf(stderr, "soak: %s\n", qPrintable(problems_.back()));
}

}  // namespace soak
