/*
 * Parses the arguments of "battery run" into discharge settings and steps, then runs a discharge
 * on the battery controller over the poll host's link until it stops, printing progress at most
 * once a second and a summary at the end. RunBattery sets the folders and port, connects, checks
 * the levels against the engine, and feeds every reading to the controller. It then settles any
 * interrupted run on the recorder, starts, and loops on the host. After the loop it waits for the
 * discharge's last batch, uploads waiting runs and maps the end to an exit status: 1 for a load
 * cut-off or a failure, otherwise the safe exit's Finish(0).
 */
#include "tools/loadctl/battery_command.h"

#include "app/battery/battery_controller.h"
#include "app/battery/battery_grade.h"
#include "app/battery/battery_records.h"
#include "app/battery/minimum_voltage.h"
#include "app/battery/recorder_owner.h"
#include "app/battery/resistance_schedule.h"
#include "app/core/program_directory.h"
#include "app/core/text_helpers.h"
#include "app/power/sleep_inhibitor.h"
#include "app/records/recorder_name.h"
#include "app/sequencers/parameter_file.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/poll_host.h"
#include "tools/loadctl/records_command.h"
#include "tools/loadctl/safe_exit.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cmath>
#include <optional>

namespace loadctl {

// Each option named here is one ParseRun accepts; --safety is accepted as well but left out, since
// it is the default.
const char kBatteryUsage[] =
    "          battery run --current A | --step A:SECONDS ... | --list FILE.Par  [--repeat]\n"
    "              [--mode cc|cp|cr] [--dcir] [--dcir-every MINUTES]\n"
    "              --end voltage:V|time:HH:MM:SS|capacity:AH [--min-voltage V] [--no-safety]\n"
    "              [--recorder NAME [--sample MS] [--resume]] [--rated AH [--pass PCT]]\n";

namespace {

// How long the discharge's last batch may take on the line, four steps with room for resends.
constexpr int kLastBatchMs = 3000;

// Longest sampling period, as the window's field allows.
constexpr double kLongestSampleMs = 24.0 * 3600 * 1000;

// A number written in full ("0.00005" or "5e-05") and above 0: a current, a time or a charge of
// nothing, or a typo read as something else, discharges nobody knows what.
double Positive(const std::string& text, const char* what) {
  // ParseNumberArgument's own usage error is replaced by one that names the option and the text.
  double value = 0;
  try {
    value = ParseNumberArgument(text);
  } catch (const UsageError&) {
    throw UsageError(std::string(what) + " needs a number, got \"" + text + "\"");
  }
  // Written as !(value > 0) so that NaN is refused too; a plain value <= 0 test would let NaN
  // through.
  if (!(value > 0)) throw UsageError(std::string(what) + " needs a number above 0, got \"" + text + "\"");
  return value;
}

// The minimum voltage as typed; its check against the battery's present voltage follows at Start.
QString MinimumVoltageText(const std::string& text) {
  const QString typed = QString::fromStdString(text);
  const veldar::MinimumVoltage checked = veldar::CheckMinimumVoltage(typed);
  // No volts means the text failed the check; its problem is appended to the standard voltage
  // error text. The settings keep the string exactly as typed.
  if (!checked.volts) throw UsageError(std::string(veldar::kVoltageErrorText) + " " + checked.problem.toStdString());
  return typed;
}

// Splits at the first colon only, so "time:01:30:00" gives kind "time" and value "01:30:00", and
// the time branch splits the value again. Without a colon the value is empty, and only the
// capacity branch tests for that itself.
void ParseEnd(const std::string& text, veldar::BatterySettings& s) {
  const auto colon = text.find(':');
  const std::string kind = text.substr(0, colon), value = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (kind == "voltage") {
    s.endCondition = veldar::EndCondition::SafetyVoltage;
    s.minimumVoltageText = MinimumVoltageText(value);
  } else if (kind == "capacity" && !value.empty()) {
    s.endCondition = veldar::EndCondition::Capacity;
    s.capacityLimitAh = Positive(value, "--end capacity:");
  } else if (kind == "time") {
    // Exactly three fields, each a whole number, are needed: "2:5:0" is 2 h 5 min 0 s, while
    // "90:00" leaves ok false and throws. Hours run 0..999, minutes and seconds 0..59.
    const QStringList parts = QString::fromStdString(value).split(QLatin1Char(':'));
    bool ok[3] = {false, false, false};
    if (parts.size() == 3) {
      s.hours = parts[0].toInt(&ok[0]);
      s.minutes = parts[1].toInt(&ok[1]);
      s.seconds = parts[2].toInt(&ok[2]);
    }
    if (!ok[0] || !ok[1] || !ok[2] || s.hours < 0 || s.hours > 999 || s.minutes < 0 || s.minutes > 59 || s.seconds < 0 ||
        s.seconds > 59)
      throw UsageError("--end time: needs HH:MM:SS (hours 0..999), got \"" + value + "\"");
    s.endCondition = veldar::EndCondition::Time;
  } else {
    throw UsageError("--end needs voltage:V, time:HH:MM:SS or capacity:AH, got \"" + text + "\"");
  }
}

// What ParseRun yields: the settings handed to the controller, the discharge steps as level and
// seconds, and whether an interrupted run is to be continued.
struct BatteryRun {
  veldar::BatterySettings settings;
  QVector<veldar::DischargeStep> steps;
  bool resume = false;
};

// Options are read left to right. Flags take no value, and every other option takes the next
// argument. A later option overwrites an earlier one, except --step and --list, whose steps add up
// in order. Rules that span options are checked only after the loop.
BatteryRun ParseRun(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "run") throw UsageError("battery needs \"run\"");
  BatteryRun run;
  veldar::BatterySettings& s = run.settings;
  // The safety net starts on; --no-safety turns it off, and a --safety after that turns it back
  // on.
  s.safetyNet = true;
  bool haveEnd = false, haveMinimum = false;
  std::optional<double> current;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--repeat") { s.repeat = true; continue; }
    if (name == "--safety") { s.safetyNet = true; continue; }  // the default
    if (name == "--no-safety") { s.safetyNet = false; continue; }
    if (name == "--resume") { run.resume = true; continue; }
    if (name == "--dcir") { s.measureResistance = true; continue; }
    // Any name that is not a flag needs a value, even an unknown one, so "--bogus" as the last
    // argument reports a missing value rather than an unknown option.
    if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
    const std::string& value = args[++i];
    if (name == "--current") {
      current = Positive(value, "--current");
    } else if (name == "--step") {
      const auto colon = value.find(':');
      if (colon == std::string::npos) throw UsageError("--step needs A:SECONDS, got \"" + value + "\"");
      // "--step 2.5:600" adds a step at level 2.5 lasting 600 seconds.
      run.steps.push_back({Positive(value.substr(0, colon), "--step"), Positive(value.substr(colon + 1), "--step")});
    } else if (name == "--list") {
      // The discharge list of a parameter file, with the Repeat it was saved with; its durations are
      // in the file's time unit, taken to seconds here, the unit of --step and --current.
      veldar::ParameterFileContents contents;
      QString error;
      if (veldar::LoadParamFile(QString::fromStdString(value), contents, error) != veldar::ParamLoadResult::Loaded)
        throw UsageError("--list: " + (error.isEmpty() ? "no file " + value : error.toStdString()));
      run.steps += veldar::StepsInSeconds(contents.batterySteps,
                                          veldar::DurationUnitFromIndex(contents.block.BatteryTimeUnit()));
      // Any list saved with a non-zero Repeat turns repeat on; a later list cannot turn it off
      // again.
      s.repeat = s.repeat || contents.block.BatteryRepeat() != 0;
    } else if (name == "--dcir-every") {
      const veldar::ResistanceEvery every = veldar::CheckResistanceEvery(QString::fromStdString(value));
      if (!every.minutes) throw UsageError("--dcir-every: " + every.problem.toStdString());
      s.resistanceEveryMinutes = *every.minutes;
    } else if (name == "--end") {
      ParseEnd(value, s);
      haveEnd = true;
    } else if (name == "--min-voltage") {
      s.minimumVoltageText = MinimumVoltageText(value);
      haveMinimum = true;
    } else if (name == "--mode") {
      if (value == "cc") s.mode = veldar::DischargeMode::ConstantCurrent;
      else if (value == "cp") s.mode = veldar::DischargeMode::ConstantPower;
      else if (value == "cr") s.mode = veldar::DischargeMode::ConstantResistance;
      else throw UsageError("--mode needs cc, cp or cr, got \"" + value + "\"");
    } else if (name == "--recorder") {
      s.recorderName = QString::fromStdString(value);
      QString error;
      if (!veldar::CheckRecorderName(s.recorderName, error)) throw UsageError(error.toStdString());
      // Naming a recorder is what turns sampling on; --sample alone only sets a period.
      s.sampling = true;
    } else if (name == "--sample") {
      const double ms = Positive(value, "--sample");
      // Positive has already refused 0 and negatives. This adds whole milliseconds and the one-day
      // ceiling, so "1.5" and "90000000" both fail.
      if (ms != std::floor(ms) || ms > kLongestSampleMs)
        throw UsageError("--sample needs whole milliseconds from 1 to 86400000, got \"" + value + "\"");
      s.samplePeriodMs = static_cast<int>(ms);
    } else if (name == "--rated") {
      s.ratedAh = Positive(value, "--rated");
    } else if (name == "--pass") {
      s.passPercent = Positive(value, "--pass");
    } else {
      throw UsageError("unknown battery option " + name);
    }
  }
  if (!haveEnd) throw UsageError("battery run needs --end");
  // --current becomes a first step of one second, placed ahead of any --step or --list steps.
  if (current) run.steps.prepend({*current, 1});
  if (run.steps.isEmpty()) throw UsageError("battery run needs --current or --step");
  // Resistance measuring is refused in the cp and cr modes, whichever of the two resistance
  // options asked for it.
  if ((s.measureResistance || s.resistanceEveryMinutes > 0) && s.mode != veldar::DischargeMode::ConstantCurrent)
    throw UsageError("the internal resistance is measured at constant current only: --dcir and --dcir-every go with "
                     "--mode cc");
  // --end voltage: has already set minimumVoltageText, so a separate minimum would conflict with
  // it.
  if (s.endCondition == veldar::EndCondition::SafetyVoltage && haveMinimum)
    throw UsageError("--min-voltage goes with the time or capacity end; --end voltage: sets it already");
  // A time or capacity end with the safety net on has no minimum of its own, so one must be given.
  if (s.endCondition != veldar::EndCondition::SafetyVoltage && !haveMinimum && s.safetyNet)
    throw UsageError("the load's own protection needs the battery's minimum: --min-voltage V (or --no-safety to "
                     "discharge without it)");
  return run;
}

// The interrupted run to continue, if one is asked for; an interrupted run not continued is closed.
// A records file another process is writing is left alone: its run is alive.
std::optional<veldar::BatteryRunInfo> InterruptedRun(const BatteryRun& run, std::FILE* out) {
  // Without a recorder there are no records, so there is nothing to continue or close.
  if (!run.settings.sampling) return std::nullopt;
  const QString path = veldar::RecordsFilePath(run.settings.recordsFolder, run.settings.recorderName);
  // A non-empty holder means a live discharge in another process owns the records file. This is
  // reported as a link error, not a usage error.
  if (const QString holder = veldar::RecorderHolder(path); !holder.isEmpty())
    throw LinkError("the recorder " + run.settings.recorderName.toStdString() + " is in use by a discharge of " +
                    holder.toStdString());
  std::optional<veldar::BatteryRunInfo> found = veldar::FindInterruptedRun(path);
  // When nothing was found, or --resume was given, whatever was found is returned as it is.
  if (!found || run.resume) return found;
  QString error;
  // Without --resume the found run is closed with the end NotContinuedEnd picks for it, so the new
  // discharge starts fresh.
  veldar::CloseInterruptedRun(path, found->run, veldar::NotContinuedEnd(*found), error, run.settings.recordsUrl);
  std::fprintf(out, "an interrupted discharge in %s was closed as ended (--resume continues it)\n",
               run.settings.recorderName.toUtf8().constData());
  return std::nullopt;
}

// The discharge levels and the minimum voltage pass the window's setpoint check, with the
// identified model and the configured maxima, before anything is sent.
void CheckRunValues(const BatteryRun& run, const veldar::PollEngine& engine) {
  // Each step's level is checked in the run's mode. Steps are numbered from 1, and the --current
  // step, when given, is step 1.
  const int mode = veldar::LoadModeOf(run.settings.mode);
  for (int i = 0; i < run.steps.size(); ++i) {
    const QString problem = engine.checkSetpoint(mode, run.steps[i].Current);
    if (!problem.isEmpty()) throw UsageError("discharge step " + std::to_string(i + 1) + ": " + problem.toStdString());
  }
  // The minimum is checked as a CV setpoint, and only when its text yields volts.
  if (const std::optional<double> minimum = veldar::CheckMinimumVoltage(run.settings.minimumVoltageText).volts) {
    if (const QString problem = engine.checkSetpoint(veldar::kModeCv, *minimum); !problem.isEmpty())
      throw UsageError("minimum voltage: " + problem.toStdString());
  }
}

// The load's port as the run records it: the device, or the COM numbers.
QString PortName(const Options& options) {
  if (!options.device.empty()) return QString::fromStdString(options.device);
  QStringList names;
  // Several ports are joined with commas, so ports 3 and 4 give "COM3,COM4".
  for (std::int32_t port : options.ports) names << QStringLiteral("COM%1").arg(port);
  return names.join(QLatin1Char(','));
}

void PrintResistance(std::FILE* out, const veldar::ResistanceReading& r) {
  // Milliseconds become H:MM:SS: 3723500 ms gives s = 3723 and prints 01:02:03. Resistances are
  // held in ohms and printed in milliohms.
  const qint64 s = r.elapsedMs / 1000;
  std::fprintf(out, "internal resistance at %02lld:%02lld:%02lld, %.4f Ah: %.1f mOhm (%.1f to %.1f)\n", s / 3600,
               s / 60 % 60, s % 60, r.ampereHours, r.estimate.ohms * 1000.0, r.estimate.lowOhms * 1000.0,
               r.estimate.highOhms * 1000.0);
  std::fflush(out);
}

// `measured`: a reading has been taken into this discharge (a continued one has its start voltage
// from before, and no reading yet).
void PrintProgress(std::FILE* out, const veldar::BatteryController& battery, bool measured) {
  // Before this discharge's first reading, the totals and the last reading have nothing of it to
  // show.
  if (!measured) return;
  const qint64 s = battery.totals().elapsedMs / 1000;
  std::fprintf(out, "%02lld:%02lld:%02lld  %8.3f V  %8.3f A  %9.4f Ah  %9.4f Wh\n", s / 3600, s / 60 % 60, s % 60,
               battery.lastReading().volts, battery.lastReading().amps, battery.totals().ampereHours,
               battery.totals().wattHours);
  std::fflush(out);
}

}  // namespace

int RunBattery(const Options& options, std::FILE* out) {
  // Arguments are parsed before any host or connection exists, so a usage error reaches no load.
  BatteryRun run = ParseRun(options.arguments);
  PollHost host(options);  // sets the data directory from the options
  // The successful end returns through safeExit.Finish(0).
  SafeExit safeExit(host, options);
  run.settings.recordsFolder =
      veldar::RecordsFolder(veldar::ProgramDirectory(), QString::fromLatin1(veldar::kBatteryRecordsFolder));
  run.settings.recordsUrl = RecordsUrl(options);
  UploadWaitingRuns(options);  // runs of earlier commands go first
  run.settings.port = PortName(options);
  host.Connect();
  // The setpoints can be checked only after Connect, because the engine's check uses the model
  // identified on connecting.
  CheckRunValues(run, host.engine());
  veldar::BatteryController battery(host.engine());
  // From here on, every reading the poll shows drives one step of the controller.
  host.poll().readingsShown = [&battery](const veldar::LoadReadings& readings) {
    battery.ReadingStep(readings);
  };
  battery.ReadingStep(host.poll().lastReadings());  // the battery's voltage before the discharge
  battery.notice = [out](const QString& text) {
    std::fprintf(out, "note: %s\n", text.toUtf8().constData());
    std::fflush(out);
  };
  battery.resistanceMeasured = [out](const veldar::ResistanceReading& r) { PrintResistance(out, r); };
  // The interrupted run is settled after the first voltage reading and before Start, which takes
  // it as the run to continue.
  const std::optional<veldar::BatteryRunInfo> resume = InterruptedRun(run, out);
  const veldar::StartOutcome started = battery.Start(run.settings, run.steps, resume);
  // A voltage refusal is a usage error. Any other failure to start prints the controller's
  // message, or the empty-list text when it has none, and exits 1.
  if (started == veldar::StartOutcome::VoltageError) throw UsageError(battery.message().toStdString());
  if (started != veldar::StartOutcome::Started) {
    std::fprintf(stderr, "loadctl: %s\n",
                 battery.message().isEmpty() ? "the discharge list is empty" : battery.message().toUtf8().constData());
    return 1;
  }
  // Sleep is held off only once the discharge has started; failing to hold it off is a note, not
  // an error.
  veldar::SleepInhibitor awake;
  QString sleepError;
  if (!awake.Acquire(QStringLiteral("A battery discharge test is running"), sleepError))
    std::fprintf(stderr, "loadctl: note: the computer may sleep during this discharge (%s); it goes on\n",
                 sleepError.toUtf8().constData());
  if (resume) std::fprintf(out, "continuing the interrupted discharge at %.4f Ah\n", resume->totals.ampereHours);
  bool measured = false;
  // measured turns true on the controller's first change and stays true.
  battery.changed = [&measured] { measured = true; };
  QElapsedTimer sincePrint;
  sincePrint.start();
  PollHost::Outcome outcome = PollHost::Outcome::Done;
  // RunUntil returns Done once the controller stops, or another outcome from the host. Only a
  // refusal while arming and a lost link go round again; anything else leaves the loop.
  while (battery.running()) {
    outcome = host.RunUntil([&] {
      // Without the load's answers there is no progress to print.
      if (sincePrint.elapsed() >= 1000 && !battery.waitingForLink()) {
        sincePrint.restart();
        PrintProgress(out, battery, measured);
      }
      return !battery.running();
    });
    // A refusal of the load's protection is the controller's to judge; one during the discharge
    // ends it as refused.
    if (outcome == PollHost::Outcome::Refused && battery.arming()) continue;
    // A lost link is the controller's too: it keeps asking for the input off for a while.
    if (outcome == PollHost::Outcome::LinkLost) continue;
    if (outcome == PollHost::Outcome::Refused) {
      battery.End(veldar::BatteryEnd::Refused, QString::fromLatin1(OutcomeMessage(outcome)));
      // The refusal is now the controller's recorded end, so the outcome is reset to Done and the
      // checks below go by that end.
      outcome = PollHost::Outcome::Done;
    }
    break;
  }
  // A host outcome that broke the loop can leave the controller running; Stop ends the discharge
  // first.
  if (battery.running()) battery.Stop();
  // The discharge's own last batch (input off, the load's protection taken off) goes out before the
  // safe stop takes the load over.
  veldar::PollEngine& engine = host.engine();
  // Waits up to kLastBatchMs for the engine to reach the last step of its batch. The result is not
  // tested, so the code goes on after a timeout too.
  host.Await([&engine] { return engine.stepIndex() == engine.batchLength() - 1; }, kLastBatchMs);
  PrintProgress(out, battery, measured);
  UploadWaitingRuns(options);  // the run just ended, however it ended
  const std::optional<veldar::BatteryEnd> end = battery.lastEnd();
  // A cut-off by the load is reported with the controller's message and exit status 1, ahead of
  // the failure checks.
  if (outcome == PollHost::Outcome::Done && end == veldar::BatteryEnd::LoadCutOff) {
    std::fprintf(out, "ended: %s\n", battery.message().toUtf8().constData());
    return 1;
  }
  // A host failure is explained by its outcome. A missing end, or a refused, records or lost-link
  // end, is explained by the controller's message.
  if (outcome != PollHost::Outcome::Done || !end || *end == veldar::BatteryEnd::Refused ||
      *end == veldar::BatteryEnd::RecordsFailed || *end == veldar::BatteryEnd::LinkLost) {
    const std::string why = outcome != PollHost::Outcome::Done ? OutcomeMessage(outcome)
                                                               : battery.message().toStdString();
    std::fprintf(stderr, "loadctl: discharge ended: %s\n", why.c_str());
    return 1;
  }
  std::fprintf(out, "ended: %s\n", veldar::EndText(*end).toUtf8().constData());
  // The estimate with its range is preferred; a single internal resistance value is printed only
  // when there is no estimate.
  if (const auto estimate = battery.resistanceEstimate())
    std::fprintf(out, "internal resistance %.1f mOhm (%.1f to %.1f over %d readings at each current)\n",
                 estimate->ohms * 1000.0, estimate->lowOhms * 1000.0, estimate->highOhms * 1000.0, veldar::kResistanceReadings);
  else if (battery.internalResistance())
    std::fprintf(out, "internal resistance %.1f mOhm\n", *battery.internalResistance() * 1000.0);
  // With no grade nothing is printed. A grade on an end that Gradable rejects prints why there is
  // no state of health.
  const auto grade = veldar::GradeBattery(battery.totals().ampereHours, run.settings.ratedAh, run.settings.passPercent);
  if (grade && veldar::Gradable(*end))
    std::fprintf(out, "state of health %.1f %%: %s\n", grade->healthPercent, grade->pass ? "PASS" : "FAIL");
  else if (grade)
    std::fprintf(out, "no state of health: only a discharge to the minimum voltage is graded\n");
  return safeExit.Finish(0);
}

}  // namespace loadctl
