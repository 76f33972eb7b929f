/*
 * Runs the `gong` subcommands of loadctl. `run` drives a GO/NG step table on the load through
 * GoNgController and records each run; `export`, `report` and `yield` only read the records store.
 * GoNgCommand picks the handler from the first argument. Each handler parses its words, opens the
 * store through Records, and returns kDone, kFailed or kLinkError, throwing UsageError for a wrong
 * command line. In Run the poll host's callbacks feed readings and link changes to the controller,
 * its hooks print step lines and capture the outcome, and RunUntil keeps polling until that
 * outcome arrives.
 */
#include "tools/loadctl/gong_commands.h"

#include "app/core/program_directory.h"
#include "app/core/text_helpers.h"
#include "app/gong/gong_controller.h"
#include "app/gong/gong_step_rules.h"
#include "app/gong/gong_table_file.h"
#include "app/records/recorder_name.h"
#include "app/records/table_export.h"
#include "app/reports/gong_report.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/poll_host.h"
#include "tools/loadctl/records_command.h"
#include "tools/loadctl/safe_exit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QSysInfo>

#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace loadctl {
namespace {

// The exit statuses GoNgCommand promises: 0 all passed or the file was written, 1 a failure, 3
// only link errors.
constexpr int kDone = 0, kFailed = 1, kLinkError = 3;

// The words after the subcommand: its one subject (a file or a recorder name) and the options in
// `allowed`.
NamedArguments ParseWords(const Options& options, std::initializer_list<const char*> allowed) {
  const NamedArguments words = SplitNamedArguments(options.arguments, 1, allowed, kGoNgUsage);
  // Exactly one subject word is required, so both a missing and a second subject give the usage
  // text.
  if (words.words.size() != 1) throw UsageError(std::string("usage:\n") + kGoNgUsage);
  return words;
}

int Fail(const QString& error) {
  // Prints to stderr and returns kFailed, so callers can end with `return Fail(...)`.
  std::fprintf(stderr, "loadctl: %s\n", qPrintable(error));
  return kFailed;
}

// The records store, or the failure's message.
std::unique_ptr<veldar::GoNgStore> Records(const Options& options) {
  QString error;
  std::unique_ptr<veldar::GoNgStore> store = OpenGoNgRecords(options, error);
  // The message is printed here, so callers that get null just return kFailed without printing it
  // again.
  if (!store) Fail(error);
  return store;
}

// "step 2: CV 30 -> V 23.98 [29.5, 30.5] FAIL"
void PrintStep(std::FILE* out, const veldar::GoNgStep& step, const veldar::GoNgStepResult& result, int number) {
  // An absent reading prints as "-"; present values use 'g' with 6 digits, so 23.98 stays "23.98"
  // and 30 prints as "30".
  const QString reading = result.actual ? QString::number(*result.actual, 'g', 6) : QStringLiteral("-");
  // `passed` is an optional: empty means the step was not judged, true PASS, false FAIL.
  const char* verdict = !result.passed ? "NOT JUDGED" : *result.passed ? "PASS" : "FAIL";
  std::fprintf(out, "step %d: %s %s%s -> %s %s [%s, %s] %s\n", number, qPrintable(veldar::GoNgModeName(step.Mode)),
               qPrintable(QString::number(step.Setting, 'g', 6)), step.Short ? " short" : "",
               qPrintable(veldar::GoNgReadChoiceName(step.ReadChoice)), qPrintable(reading),
               qPrintable(QString::number(step.LowerLimit, 'g', 6)), qPrintable(QString::number(step.UpperLimit, 'g', 6)),
               verdict);
  // Flushed per line so each step shows as the run goes, even when `out` is a pipe or file.
  std::fflush(out);
}

// The station named on the command line, else the window's station setting, else the host name.
QString Station(const NamedArguments& words) {
  if (const std::optional<std::string> named = words.value("--station")) return QString::fromStdString(*named);
  // With no --station, the QSettings key GoNg/station is read, defaulting to the machine's host
  // name.
  return QSettings().value(QStringLiteral("GoNg/station"), QSysInfo::machineHostName()).toString();
}

int Repeats(const NamedArguments& words) {
  const std::string text = words.value("--repeat").value_or("1");
  int repeat = 0;
  // The whole text must be digits: "3x" stops at 'x' and is refused, "0" and "2000000" fail the
  // range, and a value too large for int makes from_chars report an error. An absent option counts
  // as "1".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), repeat);
  if (error != std::errc() || end != text.data() + text.size() || repeat < 1 || repeat > 1000000)
    throw UsageError("--repeat needs a whole number from 1 to 1000000");
  return repeat;
}

int Run(const Options& options, std::FILE* out) {
  const NamedArguments words = ParseWords(options, {"--recorder", "--serial", "--operator", "--station", "--repeat"});
  const int repeats = Repeats(words);
  veldar::GoNgNaming naming;
  // The default name "GoNG" passes the same name check as a given one.
  naming.manualName = QString::fromStdString(words.value("--recorder").value_or("GoNG"));
  QString error;
  if (!veldar::CheckRecorderName(naming.manualName, error)) throw UsageError("--recorder: " + error.toStdString());
  // The serial is checked before any file, store or port is touched.
  if (words.value("--serial").value_or("").size() > std::size_t(veldar::kMaxGoNgSerialLength))
    throw UsageError("--serial: at most " + std::to_string(veldar::kMaxGoNgSerialLength) + " characters");

  const QString path = QString::fromStdString(words.words.front());
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
  // Reads one byte past the largest table a file can hold (a 4-byte head plus kMaxGoNgFileSteps
  // steps), so a longer file does not reach the parser looking exactly full-size.
  const QByteArray bytes = file.read(4 + qint64(veldar::kMaxGoNgFileSteps) * veldar::kGoNgFileStepSize + 1);
  QVector<veldar::GoNgStep> steps;
  if (!veldar::ParseGoNgTable(bytes, steps, error)) return Fail(error);
  // A table that parses but holds no steps is refused, since there would be nothing to run.
  if (steps.isEmpty()) return Fail(QStringLiteral("%1 holds no steps.").arg(path));

  // Runs waiting from earlier commands go first, so that the server keeps the stations' order.
  const std::unique_ptr<veldar::GoNgStore> records = Records(options);
  if (!records) return kFailed;
  // A failed sync only warns; those runs stay pending and this run still goes ahead.
  if (records->pendingRuns() > 0 && !records->sync(error)) std::fprintf(stderr, "loadctl: %s\n", qPrintable(error));

  PollHost host(options);
  SafeExit safeExit(host, options);
  host.Connect();
  // Every step's setting passes the window's setpoint check before the run sends anything.
  for (int i = 0; i < steps.size(); ++i) {
    // The first step whose setting the engine rejects ends the command, numbered from 1, before
    // anything is sent to the load.
    const QString problem = host.engine().checkSetpoint(veldar::GoNgLoadMode(steps[i]), steps[i].Setting);
    if (!problem.isEmpty()) return Fail(QStringLiteral("Step %1: %2").arg(i + 1).arg(problem));
  }
  veldar::GoNgController runner(host.engine());
  runner.setSteps(steps);
  runner.naming() = naming;
  runner.setRecordsStore(records.get());
  // The traceability fields: serial, operator, station, the table's file name without its folder,
  // and a hash of the parsed steps.
  runner.setTraceability({QString::fromStdString(words.value("--serial").value_or("")),
                          QString::fromStdString(words.value("--operator").value_or("")), Station(words),
                          QFileInfo(path).fileName(), veldar::GoNgTableHash(steps)});
  veldar::HeadlessPoll& poll = host.poll();
  poll.setGoNgPanelShowing(true);
  // Every poll cycle hands its latest reading to Evaluate, which is how the controller judges the
  // current step.
  poll.cycleEnded = [&] { runner.Evaluate(poll.lastReadings().reading); };
  poll.linkChanged = [&](bool up) {
    // Only a drop is passed on; the link coming back needs no call here.
    if (!up) runner.LinkDown();
  };
  std::optional<veldar::GoNgRunOutcome> outcome;
  veldar::GoNgController::Hooks hooks;
  // A step's line goes out when it is over: when the next one starts, or with the run's end.
  hooks.stepStarted = [&](int step) {
    // stepStarted gets a 0-based index, so stepStarted(2) prints steps[1] as "step 2". The last
    // step never gets a following start, so its line is printed after the run, below.
    if (step > 0) PrintStep(out, steps[step - 1], runner.results()[step - 1], step);
  };
  // Setting `outcome` is what ends the RunUntil wait in the loop below.
  hooks.runEnded = [&](const veldar::GoNgRunOutcome& ended) { outcome = ended; };
  runner.setHooks(hooks);

  bool failed = false, linkError = false;
  for (int run = 1; run <= repeats; ++run) {
    // Cleared so each repeat waits for its own outcome, not the previous run's.
    outcome.reset();
    runner.Run();
    PollHost::Outcome host_outcome = PollHost::Outcome::Refused;
    // A refused setting only leaves its step unjudged; the runner goes on.
    while (host_outcome == PollHost::Outcome::Refused) host_outcome = host.RunUntil([&] { return outcome.has_value(); });
    if (host_outcome == PollHost::Outcome::Stopped) {
      // A stop abandons the run unrecorded and ends the command with status 1, skipping the
      // remaining repeats.
      runner.Stop();
      std::fprintf(stderr, "loadctl: stopped, run %d not recorded\n", run);
      SayPending(*records);
      return kFailed;
    }
    // With the link lost and no outcome yet, the controller is told; the lines below read
    // `outcome`, so they count on that call having ended the run through runEnded.
    if (host_outcome == PollHost::Outcome::LinkLost && !outcome) runner.LinkDown();
    // The step the run ended in: the last one, or the one in progress when it ended early.
    const int last = outcome->lastStep;
    PrintStep(out, steps[last], runner.results()[last], last + 1);
    std::fprintf(out, "run %d: %s, recorded in %s\n", run,
                 outcome->linkError ? "ERROR (link error: retest the unit)" : outcome->passed ? "PASS" : "FAIL",
                 outcome->recorded ? qPrintable(outcome->recorderName) : qPrintable(QStringLiteral("nothing: ") + outcome->recordError));
    std::fflush(out);
    linkError = linkError || outcome->linkError;
    // A run counts as failed when it was not recorded, or when it neither passed nor ended in a
    // link error. For example, passed false with linkError true only sets linkError, giving status
    // 3 unless another run failed, because `failed` wins in the final choice.
    failed = failed || !outcome->recorded || !(outcome->passed || outcome->linkError);
    // A link that stays down leaves nothing to test.
    if (outcome->linkError && !host.poll().linkUp()) break;
  }
  SayPending(*records);
  return safeExit.Finish(failed ? kFailed : linkError ? kLinkError : kDone);
}

int Export(const Options& options, std::FILE* out) {
  const NamedArguments words = ParseWords(options, {"--format", "--out"});
  const std::string format = words.value("--format").value_or("");
  const std::optional<std::string> target = words.value("--out");
  // Both a known --format and --out are required; anything else gives the usage text.
  if ((format != "csv" && format != "xlsx" && format != "txt") || !target)
    throw UsageError(std::string("usage:\n") + kGoNgUsage);
  const QString name = QString::fromStdString(words.words.front());
  // The rows stream from the records store into the export, one at a time.
  const std::unique_ptr<veldar::GoNgStore> records = Records(options);
  if (!records) return kFailed;
  QString error;
  // The empty search selects the named records with no station filter.
  std::unique_ptr<veldar::GoNgCursor> cursor = records->cursor(name, {}, error);
  if (!cursor) return Fail(error);
  veldar::GoNgExportRows rows(std::move(cursor));
  const QString path = QString::fromStdString(*target);
  if (format == "xlsx") {
    if (!veldar::WriteXlsx(rows, name, path, error)) return Fail(error);
  } else {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    const bool written = format == "csv" ? veldar::WriteCsv(rows, file, error) : veldar::WriteTabText(rows, file, error);
    if (!written) return Fail(error);
    if (!file.commit()) return Fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  }
  qint64 count = 0;
  // The printed count comes from a separate count query on the store, made after the file is
  // written.
  if (!records->count(name, {}, count, error)) return Fail(error);
  std::fprintf(out, "records: %lld\nfile: %s\n", static_cast<long long>(count), qPrintable(path));
  return kDone;
}

// The report over the runs of the stations named by `--station A,B` (none: every station).
int Report(const Options& options, std::FILE* out) {
  const NamedArguments words = ParseWords(options, {"--out", "--station"});
  const std::optional<std::string> target = words.value("--out");
  if (!target) throw UsageError(std::string("usage:\n") + kGoNgUsage);
  const QString name = QString::fromStdString(words.words.front());
  veldar::GoNgSearch search;
  if (const std::optional<std::string> stations = words.value("--station")) {
    // Names are trimmed and empty pieces dropped, so "A, ,B" gives A and B, while "," leaves none
    // and is a usage error.
    for (const QString& station : QString::fromStdString(*stations).split(u','))
      if (!station.trimmed().isEmpty()) search.stations << station.trimmed();
    if (search.stations.isEmpty()) throw UsageError("--station needs one or more station names, separated by commas");
  }
  const std::unique_ptr<veldar::GoNgStore> records = Records(options);
  if (!records) return kFailed;
  veldar::ReportDocument report;
  qint64 count = 0;
  QString error;
  // The report and the count use the same search, so the printed count matches the report's
  // stations; either failure ends with its error.
  if (!veldar::BuildGoNgReport(*records, name, search, report, error) || !records->count(name, search, count, error))
    return Fail(error);
  const QString path = QString::fromStdString(*target);
  if (!veldar::WriteReportPdf(report, path, error)) return Fail(error);
  std::fprintf(out, "records: %lld\nfile: %s\n", static_cast<long long>(count), qPrintable(path));
  return kDone;
}

QDate DateArgument(const NamedArguments& words, const char* name) {
  const std::optional<std::string> text = words.value(name);
  // An absent date yields a null QDate; a given one must parse as ISO YYYY-MM-DD.
  if (!text) return {};
  const QDate date = QDate::fromString(QString::fromStdString(*text), Qt::ISODate);
  if (!date.isValid()) throw UsageError(std::string(name) + " needs a date as YYYY-MM-DD: " + *text);
  return date;
}

// A fraction for csv and json, e.g. 45 of 50 formats 0.9; with no units it is an empty string.
QString Ratio(qint64 part, qint64 whole) { return whole > 0 ? veldar::FormatDecimal(double(part) / double(whole)) : QString(); }
QString Percent(qint64 part, qint64 whole) {
  // The text form of the same yield: 45 of 50 gives "90.0%", and no units gives "-".
  return whole > 0 ? QString::number(100.0 * double(part) / double(whole), 'f', 1) + u'%' : QStringLiteral("-");
}

// The yield per group: runs, passed runs, units, first-pass and final yields over units, runs
// that ended in a link error, steps and steps not judged.
int Yield(const Options& options, std::FILE* out) {
  const NamedArguments words =
      SplitNamedArguments(options.arguments, 1, {"--by", "--since", "--until", "--format"}, kGoNgUsage);
  // Unlike the other verbs, yield takes no subject, so any positional word is a usage error.
  if (!words.words.empty()) throw UsageError(std::string("usage:\n") + kGoNgUsage);
  static const std::map<std::string, veldar::GoNgYieldBy> kBy = {
      {"station", veldar::GoNgYieldBy::Station}, {"table", veldar::GoNgYieldBy::Table},
      {"day", veldar::GoNgYieldBy::Day},         {"operator", veldar::GoNgYieldBy::Operator},
      {"recorder", veldar::GoNgYieldBy::Recorder}};
  // Grouping defaults to station and output to text.
  const std::string by = words.value("--by").value_or("station");
  const std::string format = words.value("--format").value_or("text");
  if (!kBy.count(by)) throw UsageError("--by takes station, table, day, operator or recorder");
  if (format != "text" && format != "csv" && format != "json") throw UsageError("--format takes text, csv or json");
  const QDate since = DateArgument(words, "--since"), until = DateArgument(words, "--until");
  const std::unique_ptr<veldar::GoNgStore> records = Records(options);
  if (!records) return kFailed;
  QVector<veldar::GoNgYieldRow> rows;
  QString error;
  if (!records->yield(kBy.at(by), since, until, rows, error)) return Fail(error);
  // The first heading is the --by word itself, e.g. "day", so the group column is named after the
  // grouping.
  const QStringList heads = {QString::fromStdString(by), "runs", "passed runs", "units", "first-pass units",
                             "first-pass yield", "final-pass units", "final yield", "link-error runs", "steps",
                             "not-judged steps"};
  QJsonArray json;
  if (format == "csv") std::fprintf(out, "%s\n", qPrintable(heads.join(u',')));
  if (format == "text") std::fprintf(out, "%s\n", qPrintable(heads.join(QStringLiteral("\t"))));
  for (const veldar::GoNgYieldRow& r : rows) {
    // Text shows the yields as percentages; csv and json carry them as fractions.
    const QStringList cells = {r.group, QString::number(r.runs), QString::number(r.passedRuns), QString::number(r.units),
                               QString::number(r.firstPassUnits),
                               format == "text" ? Percent(r.firstPassUnits, r.units) : Ratio(r.firstPassUnits, r.units),
                               QString::number(r.finalPassUnits),
                               format == "text" ? Percent(r.finalPassUnits, r.units) : Ratio(r.finalPassUnits, r.units),
                               QString::number(r.linkErrorRuns), QString::number(r.steps),
                               QString::number(r.notJudgedSteps)};
    if (format == "json") {
      QJsonObject object;
      for (int c = 0; c < heads.size(); ++c)
        object.insert(QString(heads[c]).replace(u' ', u'_').replace(u'-', u'_'),
                      c == 0 || cells[c].isEmpty() ? QJsonValue(cells[c]) : QJsonValue(cells[c].toDouble()));
      json.append(object);
    } else if (format == "csv") {
      QStringList quoted = cells;
      // Only the group cell is quoted, with inner quotes doubled (My "A" becomes "My ""A"""),
      // since the numeric cells hold no commas or quotes.
      quoted[0] = u'"' + QString(cells[0]).replace(u'"', QStringLiteral("\"\"")) + u'"';
      std::fprintf(out, "%s\n", qPrintable(quoted.join(u',')));
    } else {
      std::fprintf(out, "%s\n", qPrintable(cells.join(QStringLiteral("\t"))));
    }
  }
  // JSON has no heading line: the whole array is printed once after every row is built.
  if (format == "json") std::fprintf(out, "%s\n", QJsonDocument(json).toJson(QJsonDocument::Indented).constData());
  return kDone;
}

}  // namespace

int GoNgCommand(const Options& options, std::FILE* out) {
  // The verb is the first argument; an empty argument list or an unknown verb gives the usage
  // text.
  const std::string verb = options.arguments.empty() ? "" : options.arguments.front();
  if (verb == "run") return Run(options, out);
  if (verb == "export") return Export(options, out);
  if (verb == "report") return Report(options, out);
  if (verb == "yield") return Yield(options, out);
  throw UsageError(std::string("usage:\n") + kGoNgUsage);
}

}  // namespace loadctl
