/*
 * Runs the sweep and list commands headless. Arguments are checked first. Then a PollHost and,
 * right after it, a SafeExit are built, the load is connected, and a SequencerController is set up
 * and run through the host's event loop. Refusals arrive through the controller's hooks into a
 * local string, which becomes the LinkError text when Run returns false. A setpointSent hook
 * prints each value as it goes out. Every failure leaves by throwing, so the SafeExit destructor
 * lets go of the load; only the normal end passes through Finish.
 */
#include "tools/loadctl/sequencer_commands.h"

#include <cmath>
#include <map>
#include <string>

#include <QString>

#include "app/core/mode_rules.h"
#include "app/sequencers/sequencer_controller.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/poll_host.h"
#include "tools/loadctl/safe_exit.h"

namespace loadctl {
namespace {

// Choice returns the index, and that index is used as the mode number for setMode and
// setModeField, so this order is the mapping: "cw" gives 2.
constexpr const char* kModeNames[] = {"cc", "cv", "cw", "cr"};
// Cast by index to veldar::TimeUnit; without --unit, RunList uses 2, which is "second".
constexpr const char* kUnitNames[] = {"hour", "minute", "second"};

// The returned reference points into `args` and stays valid only while that NamedArguments lives.
const std::string& Required(const NamedArguments& args, const char* name, const char* usage) {
  const auto found = args.named.find(std::string("--") + name);
  if (found == args.named.end()) throw UsageError(std::string("--") + name + " is missing; usage: loadctl " + usage);
  return found->second;
}

// Exact, case-sensitive match; the error shows only the first two names, e.g. "--mode must be one
// of cc, cv, ...".
int Choice(const std::string& text, const char* const* names, int count, const char* what) {
  for (int i = 0; i < count; ++i)
    if (text == names[i]) return i;
  throw UsageError(std::string(what) + " must be one of " + names[0] + ", " + names[1] + (count > 2 ? ", ..." : ""));
}

// Rethrows a parse failure with the option's name and text: "--start abc" gives "--start is not a
// number: abc".
double Number(const std::string& text, const char* name) {
  try {
    return ParseNumberArgument(text);
  } catch (const UsageError&) {
    throw UsageError(std::string("--") + name + " is not a number: " + text);
  }
}

// Runs the procedure until `finished`; a stop, a refusal or a lost link stops it as its Stop button
// would. Returns the exit status.
int RunToEnd(PollHost& host, const std::function<bool()>& finished, const std::function<void()>& stop, std::FILE* out) {
  // Returns only on Done, and then always 0; any other outcome calls `stop`, prints the reason to
  // `out` and throws LinkError, so the SafeExit destructor, not Finish, ends the run.
  const PollHost::Outcome outcome = host.RunUntil(finished);
  if (outcome == PollHost::Outcome::Done) return 0;
  stop();
  std::fprintf(out, "stopped: %s\n", OutcomeMessage(outcome));
  std::fflush(out);
  throw LinkError(OutcomeMessage(outcome));
}

// The last batch was sent when the run ended: wait until the load has taken its setpoint (the
// batch then rests on its readings step).
int AwaitLastBatch(PollHost& host, std::FILE* out) {
  veldar::PollEngine& engine = host.engine();
  // Done once the engine's step index reaches the batch's last step, e.g. step 4 of a batch of 5;
  // the stop is empty because nothing needs stopping if that wait fails.
  return RunToEnd(host, [&engine] { return engine.stepIndex() == engine.batchLength() - 1; }, [] {}, out);
}

std::string Unit(int mode) { return veldar::ModeUnit(mode).toStdString(); }

// The window's refusals without a window: PC control as the last readings show it, and what a
// sequencer refused kept in `refusal` to be reported when its Run or Step returns.
void BindRefusals(PollHost& host, veldar::SequencerController& sequencers, std::string& refusal) {
  veldar::SequencerHooks& hooks = sequencers.hooks();
  hooks.pcControl = [&host] { return host.poll().lastReadings().lamps.pcControl; };
  // Only the panel-control number gets its own text; any other number reads as a list step that
  // cannot run.
  hooks.refused = [&refusal](int number) {
    refusal = number == veldar::kPanelControlText ? "the load is under panel control" : "a list step cannot run";
  };
  hooks.valueRefused = [&refusal](const QString& message) { refusal = message.toStdString(); };
}

}  // namespace

int RunSweep(const Options& options, std::FILE* out) {
  const char* usage = "sweep --mode cc|cv|cw|cr --start A --stop B --step S --delay SECONDS";
  const NamedArguments args =
      SplitNamedArguments(options.arguments, 0, {"--mode", "--start", "--stop", "--step", "--delay"}, usage);
  if (!args.words.empty()) throw UsageError(std::string("usage: loadctl ") + usage);
  const int mode = Choice(Required(args, "mode", usage), kModeNames, 4, "--mode");
  const double start = Number(Required(args, "start", usage), "start");
  const double stop = Number(Required(args, "stop", usage), "stop");
  const double step = Number(Required(args, "step", usage), "step");
  const double delay = Number(Required(args, "delay", usage), "delay");
  // Zero points means a step not above 0 or more points than allowed; this is rejected before the
  // load is touched.
  if (veldar::BuildScanPoints(start, stop, step).Count == 0)
    throw UsageError("--step must be above 0 and give at most " + std::to_string(veldar::kMostScanPoints) + " points");
  if (!(delay > 0)) throw UsageError("--delay must be above 0 seconds");

  PollHost host(options);
  // Made before Connect, so every throw from here on unwinds through its destructor.
  SafeExit safeExit(host, options);
  host.Connect();
  veldar::SequencerController sequencers(host.engine());
  std::string refusal;
  BindRefusals(host, sequencers, refusal);
  veldar::TParamBlock& block = sequencers.store().block;
  // The sweep's four values go into this mode's fields of the controller's store before Run.
  block.setModeField(mode, veldar::ModeField::SweepStart, start);
  block.setModeField(mode, veldar::ModeField::SweepStop, stop);
  block.setModeField(mode, veldar::ModeField::SweepStep, step);
  block.setModeField(mode, veldar::ModeField::SweepDelay, delay);
  host.engine().panel().setMode(mode);
  veldar::SweepRunner& sweep = sequencers.sweep();
  sequencers.hooks().setpointSent = [&](double value) {
    std::fprintf(out, "point %d/%d: %.4f %s\n", sweep.position() + 1, sweep.count(), value, Unit(mode).c_str());
    std::fflush(out);
  };
  // A refusal during Run has already filled `refusal` through the hooks bound above.
  if (!sweep.Run()) throw LinkError(refusal);
  // Run may have raised the delay in the block; the delay actually in use is printed when it
  // differs from --delay.
  if (block.modeField(mode, veldar::ModeField::SweepDelay) != delay) {
    std::fprintf(out, "delay: %.0f s (the least a run takes)\n", block.modeField(mode, veldar::ModeField::SweepDelay));
    std::fflush(out);
  }
  // The sweep is over once it is no longer timed; AwaitLastBatch then waits for the load to take
  // the last setpoint before Finish.
  RunToEnd(host, [&sweep] { return !sweep.timed(); }, [&sweep] { sweep.Stop(); }, out);
  return safeExit.Finish(AwaitLastBatch(host, out));
}

int RunList(const Options& options, std::FILE* out) {
  const char* usage = "list FILE.Par --mode cc|cv|cw|cr [--repeat N] [--unit hour|minute|second]";
  const NamedArguments args = SplitNamedArguments(options.arguments, 0, {"--mode", "--repeat", "--unit"}, usage);
  if (args.words.size() != 1) throw UsageError(std::string("usage: loadctl ") + usage);
  const int mode = Choice(Required(args, "mode", usage), kModeNames, 4, "--mode");
  const std::optional<std::string> repeatArg = args.value("--repeat");
  const double repeat = repeatArg ? Number(*repeatArg, "repeat") : 1;
  // 2.5 fails the floor test; 3 asks for three passes.
  if (repeat != std::floor(repeat) || repeat < 1 || repeat > veldar::ListRunner::kMostPasses)
    throw UsageError("--repeat must be a whole number from 1 to 10000");
  const std::optional<std::string> unitArg = args.value("--unit");
  const int unit = unitArg ? Choice(*unitArg, kUnitNames, 3, "--unit") : 2;

  // No Connect yet: the file and its steps are checked first, so a bad list fails before the load
  // is reached.
  PollHost host(options);
  SafeExit safeExit(host, options);
  veldar::SequencerController sequencers(host.engine());
  std::string refusal;
  BindRefusals(host, sequencers, refusal);
  QString error;
  if (sequencers.LoadParamFile(QString::fromStdString(args.words.front()), error) != veldar::ParamLoadResult::Loaded)
    throw LinkError(error.toStdString());
  veldar::ListRunner& list = sequencers.list();
  list.setTimeUnit(static_cast<veldar::TimeUnit>(unit));
  // A single pass uses Once; the count is passed either way.
  list.setRunTimes(repeat > 1 ? veldar::RunTimesChoice::Custom : veldar::RunTimesChoice::Once, static_cast<int>(repeat));
  host.engine().panel().setMode(mode);  // the list checked is the mode's
  if (list.stepCount() == 0) throw LinkError(std::string("the list of mode ") + kModeNames[mode] + " is empty");
  // `bad` is 0-based; the message counts steps from 1.
  if (const int bad = list.FirstUnrunnableStep(); bad >= 0)
    throw LinkError("step " + std::to_string(bad + 1) + " cannot run: its value must be above 0 and its time at least 1 ms");

  host.Connect();
  // Identification shows the load's own mode; the list runs in the one asked for.
  host.engine().panel().setMode(mode);
  sequencers.hooks().setpointSent = [&](double value) {
    // The pass number is printed only when more than one pass runs.
    if (repeat > 1) std::fprintf(out, "pass %d ", list.passCounter());
    std::fprintf(out, "step %d/%d: %.4f %s\n", list.position() + 1, list.stepCount(), value, Unit(mode).c_str());
    std::fflush(out);
  };
  // The values are checked against the identified model's range before anything is sent.
  if (const QString problem = list.FirstValueProblem(); !problem.isEmpty()) throw LinkError(problem.toStdString());
  if (!list.Run()) throw LinkError(refusal.empty() ? "the list program did not start" : refusal);
  // The list is over when it stops running; any other outcome throws inside RunToEnd, so Finish
  // always gets 0 here.
  return safeExit.Finish(RunToEnd(host, [&list] { return !list.running(); }, [&list] { list.Stop(); }, out));
}

}  // namespace loadctl
