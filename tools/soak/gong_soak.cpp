/*
 * Drives GO/NG runs back to back against the load and afterwards checks the saved records against
 * what the runner reported. Run opens the records store, sets up PollHost, SafeExit and a
 * GoNgController fed by the poll's cycle and link hooks. For each run it waits in the host's event
 * loop for the runEnded hook, a deadline, or keepGoing turning false, and appends one ReportedRun
 * per finished run. CheckRecords reads runs_, so it belongs after Run. It groups the rows found by
 * serial and compares them with those reports.
 */
#include "tools/soak/gong_soak.h"

#include "app/core/program_directory.h"
#include "app/gong/gong_controller.h"
#include "app/gong/gong_records.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/poll_host.h"
#include "tools/loadctl/records_command.h"
#include "tools/loadctl/safe_exit.h"

#include <QDeadlineTimer>
#include <QMap>

#include <cstdio>
#include <optional>

namespace soak {
namespace {

// A run that has not ended this long after its steps' delays and judgement waits is hung.
constexpr int kRunSlackMs = 60000;
// A link down after a run waits this long to come back (a fault window is 10 s at most).
constexpr int kLinkBackMs = 120000;

}  // namespace

GoNgSoak::GoNgSoak(loadctl::Options options, QVector<veldar::GoNgStep> steps, QString tableFile)
    : options_(std::move(options)), steps_(std::move(steps)), tableFile_(std::move(tableFile)) {}

void GoNgSoak::Problem(const QString& text) {
  problems_.append(QStringLiteral("GO/NG: ") + text);
  std::fprintf(stderr, "soak: %s\n", qPrintable(problems_.back()));
}

void GoNgSoak::Run(const std::function<bool()>& keepGoing) {
  QString error;
  // The records are opened before the load is reached, so a failure here returns without
  // connecting.
  const std::unique_ptr<veldar::GoNgStore> records = loadctl::OpenGoNgRecords(options_, error);
  if (!records) return Problem(QStringLiteral("cannot open the records: ") + error);
  try {
    loadctl::PollHost host(options_);
    loadctl::SafeExit safeExit(host, options_);
    host.Connect();
    veldar::GoNgController runner(host.engine());
    runner.setSteps(steps_);
    // CheckRecords later searches the records by this same name.
    runner.naming().manualName = QString::fromLatin1(kRecorder);
    runner.setRecordsStore(records.get());
    veldar::HeadlessPoll& poll = host.poll();
    poll.setGoNgPanelShowing(true);
    poll.cycleEnded = [&] { runner.Evaluate(poll.lastReadings().reading); };
    poll.linkChanged = [&](bool up) {
      if (!up) runner.LinkDown();
    };
    std::optional<veldar::GoNgRunOutcome> outcome;
    veldar::GoNgController::Hooks hooks;
    hooks.runEnded = [&](const veldar::GoNgRunOutcome& ended) { outcome = ended; };
    runner.setHooks(hooks);
    double delays = 0;
    for (const veldar::GoNgStep& step : steps_) delays += step.Delay;
    // Upper bound of one run: e.g. 3 steps with delays of 0.5, 1 and 2 s give 3500 ms, plus three
    // judgement waits, plus 60 s.
    const int boundMs = int(delays * 1000) + int(steps_.size()) * veldar::GoNgController::kJudgeWaitMs + kRunSlackMs;
    const QString hash = veldar::GoNgTableHash(steps_);

    while (keepGoing()) {
      // The serial follows runs_.size(), which is the index SerialOf gets again in CheckRecords.
      const QString serial = SerialOf(runs_.size());
      runner.setTraceability({serial, QStringLiteral("soak"), QStringLiteral("soak"), tableFile_, hash});
      outcome.reset();
      if (!runner.Run()) {
        Problem(QStringLiteral("the runner refused a run: ") + runner.refusal());
        break;
      }
      const QDeadlineTimer deadline(boundMs);
      loadctl::PollHost::Outcome ended = loadctl::PollHost::Outcome::Refused;
      // A refused setting only leaves its step unjudged; a lost link ends the run as a link error.
      while (ended == loadctl::PollHost::Outcome::Refused)
        ended = host.RunUntil([&] { return outcome.has_value() || deadline.hasExpired() || !keepGoing(); });
      // When the link is lost before the run reported its end, the runner is told; if that yields
      // an outcome the run is kept, otherwise it is stopped below.
      if (ended == loadctl::PollHost::Outcome::LinkLost && !outcome) runner.LinkDown();
      if (!outcome) {
        runner.Stop();
        // Only an expired deadline is reported; keepGoing turning false ends the loop quietly.
        if (deadline.hasExpired()) Problem(QStringLiteral("run %1 did not end within %2 s").arg(serial).arg(boundMs / 1000));
        break;
      }
      runs_.append({outcome->passed, outcome->linkError, outcome->recorded});
      if (!outcome->recorded) Problem(QStringLiteral("run %1 was not recorded: %2").arg(serial, outcome->recordError));
      // After a run that ended with the link down, the next run waits up to 120 s for the link to
      // return.
      if (!poll.linkUp() && !host.Await([&] { return poll.linkUp() || !keepGoing(); }, kLinkBackMs)) {
        Problem(QStringLiteral("the link did not come back within %1 s").arg(kLinkBackMs / 1000));
        break;
      }
    }
    // Any status other than 0 from Finish means the load did not confirm the safe state.
    safeEndConfirmed_ = safeExit.Finish(0) == 0;
  } catch (const loadctl::LinkError& e) {
    Problem(QString::fromStdString(e.what()));
  }
}

void GoNgSoak::CheckRecords() {
  QVector<veldar::GoNgRecord> found;
  QString error;
  if (!veldar::SearchGoNgRecords(veldar::GoNgRecordsFolder(veldar::ProgramDirectory()), QString::fromLatin1(kRecorder), {},
                                 found, error))
    return Problem(QStringLiteral("cannot read the records: ") + error);
  QMap<QString, QVector<veldar::GoNgRecord>> bySerial;
  for (const veldar::GoNgRecord& record : found) bySerial[record.trace.serial].append(record);
  // Counts the distinct serials found, including any the runner never reported.
  recordedRuns_ = bySerial.size();
  for (qsizetype index = 0; index < runs_.size(); ++index) {
    const ReportedRun& run = runs_[index];
    const QString serial = SerialOf(index);
    // take removes the serial even for an unrecorded run, so only serials unknown to runs_ remain
    // for the final loop.
    const QVector<veldar::GoNgRecord> rows = bySerial.take(serial);
    if (!run.recorded) continue;
    if (rows.size() != steps_.size()) {
      Problem(QStringLiteral("run %1 has %2 record rows, not %3").arg(serial).arg(rows.size()).arg(steps_.size()));
      continue;
    }
    // allPass needs every row judged and "Pass"; linkError needs every row flagged, so one
    // unflagged row makes the run not a link error.
    bool allPass = true, linkError = true, oneRun = true;
    for (const veldar::GoNgRecord& row : rows) {
      allPass = allPass && row.judged && row.pass == QLatin1String("Pass");
      linkError = linkError && row.linkError;
      oneRun = oneRun && row.run == rows.front().run;
    }
    if (!oneRun) Problem(QStringLiteral("run %1 is recorded under several run numbers").arg(serial));
    // The pass verdict is compared only when the run was not a link error.
    if (linkError != run.linkError || (!run.linkError && allPass != run.passed))
      Problem(QStringLiteral("run %1 is recorded with another verdict than reported").arg(serial));
  }
  for (auto extra = bySerial.cbegin(); extra != bySerial.cend(); ++extra)
    Problem(QStringLiteral("records hold run %1, which the runner never reported").arg(extra.key()));
}

// Index 0 gives SOAK0000001: numbered from one and zero-padded to 7 digits.
QString GoNgSoak::SerialOf(qsizetype index) {
  return QStringLiteral("SOAK%1").arg(index + 1, 7, 10, QLatin1Char('0'));
}

int GoNgSoak::passed() const {
  int n = 0;
  // Link-error runs count as neither passed nor failed.
  for (const ReportedRun& r : runs_) n += r.passed && !r.linkError;
  return n;
}

int GoNgSoak::failed() const {
  int n = 0;
  for (const ReportedRun& r : runs_) n += !r.passed && !r.linkError;
  return n;
}

int GoNgSoak::linkErrors() const {
  int n = 0;
  for (const ReportedRun& r : runs_) n += r.linkError;
  return n;
}

}  // namespace soak
