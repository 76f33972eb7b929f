/*
 * Carries out loadctl's direct commands on an open LoadSession: identify, read, monitor, mode,
 * set, input, control and raw. RunCommand picks the handler by name. Each handler parses its own
 * arguments, throwing UsageError on bad input, drives the controller through session.Exchange, and
 * prints getter values as "name: value" lines. Set checks its level against the model and the
 * configured maxima, and raw checks its values against the request's fields, before either sends
 * anything that changes the load. Read and raw add a line when several loads disagreed on a
 * read-back.
 */
#include "tools/loadctl/commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "app/core/model_alias.h"
#include "app/core/program_directory.h"
#include "app/core/setpoint_check.h"
#include "link/protocol/frame_codec.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/poll_host.h"
#include "tools/loadctl/raw_command.h"
#include "tools/loadctl/stop_signals.h"

namespace loadctl {
namespace {

using tavrix::CTavrixCtrl;
namespace opbit = loadlink::opbit;
namespace querybit = loadlink::querybit;

constexpr long kLongestInterval = 86'400'000;  // a day, in milliseconds
constexpr long kMostReadings = 1'000'000'000;

// Indexed by the load's mode number: 0 cc, 1 cv, 2 cw, 3 cr. ModeNumber and ModeName convert in
// each direction.
constexpr std::array<const char*, 4> kModeNames = {"cc", "cv", "cw", "cr"};
constexpr int kShortWorkMode = 1;  // the run mode read back while the input is shorted

const char* YesNo(bool flag) { return flag ? "yes" : "no"; }

std::int16_t ModeNumber(const std::string& name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    if (name == kModeNames[i]) return static_cast<std::int16_t>(i);
  }
  throw UsageError("mode must be cc, cv, cw or cr");
}

// A number outside 0..3 is printed as the number itself, so 7 prints "7".
std::string ModeName(int mode) { return mode >= 0 && mode < 4 ? kModeNames[static_cast<std::size_t>(mode)] : std::to_string(mode); }

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A setpoint in its mode's resolution: 0.1 mA for currents, thousandths otherwise.
std::string Setpoint(int mode, double value) { return Fixed(value, mode == 0 ? 4 : 3); }

// Zero arguments and two arguments both give the usage text.
const std::string& OnlyArgument(const Options& options, const char* usage) {
  if (options.arguments.size() != 1) throw UsageError(std::string("usage: ") + usage);
  return options.arguments.front();
}

// Any word other than the two given is a usage error too.
bool Switch(const Options& options, const char* on, const char* off, const char* usage) {
  const std::string& arg = OnlyArgument(options, usage);
  if (arg == on) return true;
  if (arg == off) return false;
  throw UsageError(std::string("usage: ") + usage);
}

// A whole number from 0 to `most`.
long WholeNumber(const std::string& text, long most, const std::string& what) {
  // The double is checked before the cast, and the limit is compared as a double, so "2.5", "-1"
  // or a huge value all fail with the same message.
  const double value = ParseNumberArgument(text);
  if (value < 0 || value > static_cast<double>(most) || value != std::floor(value)) {
    throw UsageError(what + " must be a whole number from 0 to " + std::to_string(most) + ": " + text);
  }
  return static_cast<long>(value);
}

// Request values in value1.. order, checked against the fields of request `code`.
loadlink::RequestValues FittingValues(int code, const std::vector<double>& values) {
  // Values beyond the request's fields are dropped, and missing ones stay 0.
  loadlink::RequestValues request{};
  std::copy_n(values.begin(), std::min(values.size(), request.size()), request.begin());
  // Encode is used only as a yes/no fit test; its output is not kept.
  if (!loadlink::Encode(code, 0, request, false, 1)) {
    throw UsageError("a value does not fit the fields of request " + std::to_string(code));
  }
  return request;
}

struct Reading {
  double voltage, current, power, resistance;
  unsigned operation, query;
};

// One ReadInputs exchange fills all four readings. Operation keeps its low 8 bits and query its
// low 16.
Reading TakeReading(LoadSession& session) {
  session.ReadInputs();
  CTavrixCtrl& c = session.Ctrl();
  Reading r{c.GetLoadVoltage(), c.GetLoadCurrent(), c.GetLoadPower(), 0,
            static_cast<unsigned>(c.GetLoadOperation()) & 0xFF, static_cast<unsigned>(c.GetLoadQuery()) & 0xFFFF};
  // Resistance is derived rather than read: 12 V at 2 A gives 6 ohms. With no current it is 0
  // instead of a division by zero.
  r.resistance = r.current > 0 ? r.voltage / r.current : 0;
  return r;
}

std::string Regulation(const Reading& r) {
  // The flags are tested in the order cc, cv, cw, cr, so the first one set wins. With none set, an
  // input that is on reads as unregulated.
  if (r.query & querybit::RegulatingCc) return "cc";
  if (r.query & querybit::RegulatingCv) return "cv";
  if (r.query & querybit::RegulatingCw) return "cw";
  if (r.query & querybit::RegulatingCr) return "cr";
  return r.operation & opbit::InputOn ? "unregulated" : "none";
}

// `shorted`: the run mode read back, when it was (the readings do not carry it).
void PrintReading(const Reading& r, std::FILE* out, std::optional<bool> shorted = std::nullopt) {
  std::fprintf(out, "voltage: %s\ncurrent: %s\npower: %s\nresistance: %s\n", Fixed(r.voltage, 3).c_str(),
               Fixed(r.current, 4).c_str(), Fixed(r.power, 3).c_str(), Fixed(r.resistance, 3).c_str());
  std::fprintf(out, "input: %s\n", r.operation & opbit::InputOn ? "on" : "off");
  if (shorted) std::fprintf(out, "short: %s\n", *shorted ? "on" : "off");
  std::fprintf(out, "control: %s\ntrigger-wait: %s\nlocal-keys: %s\nremote-sense: %s\n",
               r.operation & opbit::Remote ? "pc" : "panel",
               YesNo(r.operation & opbit::TriggerWait), YesNo(r.operation & opbit::LocalKeys),
               YesNo(r.operation & opbit::Sense));
  std::fprintf(out, "reverse-voltage: %s\nover-voltage: %s\nover-current: %s\nover-power: %s\n",
               YesNo(r.query & querybit::ReverseVoltage), YesNo(r.query & querybit::OverVoltage),
               YesNo(r.query & querybit::OverCurrent), YesNo(r.query & querybit::OverPower));
  std::fprintf(out, "over-temperature: %s\nsense-connected: %s\nregulation: %s\n",
               YesNo(r.query & querybit::OverTemperature), YesNo(r.query & querybit::SenseConnected),
               Regulation(r).c_str());
}

void Identify(LoadSession& s, std::FILE* out) {
  // The barcode is copied out before the model exchange; the model and version are printed after
  // it.
  s.Exchange([](CTavrixCtrl& c) { c.SetGetLoadBarCode(0); });
  const std::string barCode = s.Ctrl().GetLoadBarCode();
  s.Exchange([](CTavrixCtrl& c) { c.SetLoadReadModel(0); });
  std::fprintf(out, "model: %s\nversion: %s\nbarcode: %s\n", s.Ctrl().GetLoadModel().c_str(),
               s.Ctrl().GetLoadVersion().c_str(), barCode.c_str());
}

void Monitor(LoadSession& s, const Options& options, std::FILE* out) {
  // By default one reading is taken a second, and a count of 0 means no limit.
  long interval = 1000, count = 0;
  bool csv = false;
  const auto& args = options.arguments;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Each value-taking option consumes the next argument, and the error names the option, as in
    // "--count must be a whole number ...".
    const auto next = [&](long most) -> long {
      if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
      ++i;
      return WholeNumber(args[i], most, args[i - 1]);
    };
    if (args[i] == "--interval") interval = next(kLongestInterval);
    else if (args[i] == "--count") count = next(kMostReadings);
    else if (args[i] == "--csv") csv = true;
    else throw UsageError("usage: monitor [--interval MS] [--count N] [--csv]");
  }
  if (csv) std::fprintf(out, "time_s,voltage_v,current_a,power_w,resistance_ohm,operation,query\n");
  const auto start = std::chrono::steady_clock::now();
  for (long n = 0; (count == 0 || n < count) && !StopRequested(); ++n) {
    // Due times count from the start, not from the last reading, so a slow exchange does not shift
    // later readings: at 1000 ms the n-th reading is due at n seconds, and the first is due at
    // once.
    const auto due = start + std::chrono::milliseconds(interval * n);
    // A stop signal sets a flag no task changes: it is looked at every tenth of a second.
    s.Dispatcher().RunUntil([&] { return StopRequested() || std::chrono::steady_clock::now() >= due; },
                            std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()),
                            std::chrono::milliseconds(100));
    if (StopRequested()) break;
    const Reading r = TakeReading(s);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (csv) {
      std::fprintf(out, "%.3f,%s,%s,%s,%s,%u,%u\n", t, Fixed(r.voltage, 3).c_str(), Fixed(r.current, 4).c_str(),
                   Fixed(r.power, 3).c_str(), Fixed(r.resistance, 3).c_str(), r.operation, r.query);
    } else {
      // Text readings are separated by a blank line, with none before the first.
      std::fprintf(out, "%stime: %.3f\n", n > 0 ? "\n" : "", t);
      PrintReading(r, out);
    }
    std::fflush(out);
  }
}

void Mode(LoadSession& s, const Options& options, std::FILE* out) {
  // The mode is set and then read back, so the printed mode is the one the load reports, not the
  // one asked for.
  const std::int16_t mode = ModeNumber(OnlyArgument(options, "mode cc|cv|cw|cr"));
  s.Exchange([mode](CTavrixCtrl& c) { c.SetLoadOperationMode(0, mode); });
  s.Exchange([](CTavrixCtrl& c) { c.SetLoadReadOperationMode(0); });
  std::fprintf(out, "mode: %s\n", ModeName(s.Ctrl().GetLoadOperationMode(0)).c_str());
}

// The model the load names, as the model table lists it; no limits when the table cannot be read
// or does not list it (the configured maxima and the wire's field still bound a setpoint then).
veldar::TLoadType ConnectedModel(LoadSession& s) {
  s.Exchange([](CTavrixCtrl& c) { c.SetGetLoadBarCode(0); });
  const QString barCode = QString::fromStdString(s.Ctrl().GetLoadBarCode());
  s.Exchange([](CTavrixCtrl& c) { c.SetLoadReadModel(0); });
  // The code the table is searched with is resolved from both the model name and the barcode.
  const QString code = veldar::ResolveModelCode(QString::fromStdString(s.Ctrl().GetLoadModel()), barCode);
  try {
    // A model the table does not list gives a default TLoadType, the same as an unreadable table.
    return veldar::FindModel(ReadModelTable(), code).value_or(veldar::TLoadType{});
  } catch (const LinkError&) {
    return {};
  }
}

// The setpoint check of the window's fields, with the connected load's model and the configured
// maxima; a value outside is refused before anything is set.
void CheckSetpointArgument(LoadSession& s, const Options& options, int mode, double value) {
  // A data directory from the options is applied before the configuration is read.
  if (!options.dataDir.empty()) veldar::SetProgramDirectory(QString::fromStdString(options.dataDir));
  const QString problem =
      veldar::CheckSetpoint(mode, value, ConnectedModel(s), ReadConfigOrDefault(options).record);
  if (!problem.isEmpty()) throw UsageError(problem.toStdString());
}

// Each load's mode as the mode read-back just exchanged gave it, as "COM3 cc, COM4 cv".
std::string EachLoadsMode(LoadSession& s) {
  std::string text;
  for (std::int32_t port : s.Ports()) {
    if (!text.empty()) text += ", ";
    // Each port's mode is its return parameter from the mode read-back just done.
    text += "COM" + std::to_string(port) + " " + ModeName(s.Ctrl().GetLoadReturnParam(static_cast<std::int16_t>(port)));
  }
  return text;
}

// With several loads acting as one: a line saying that they disagreed on the read-back `code` just
// exchanged, when they did.
void ReportDisagreement(LoadSession& s, int code, std::FILE* out) {
  // A non-zero mismatch for the code means the loads answered that read-back differently.
  if (s.Ctrl().GetLoadReadBackMismatch(static_cast<std::int16_t>(code)) != 0) {
    std::fprintf(out, "loads-disagree: yes\n");
  }
}

void Set(LoadSession& s, const Options& options, std::FILE* out) {
  const double value = ParseNumberArgument(OnlyArgument(options, "set VALUE"));
  // The mode is read back first, because both the mismatch test and the meaning of the level
  // depend on it.
  s.Exchange([](CTavrixCtrl& c) { c.SetLoadReadOperationMode(0); });
  // A level means something else in each mode: loads in different modes get none.
  if (s.Ctrl().GetLoadReadBackMismatch(loadlink::code::ReadMode) != 0) {
    throw LinkError("the loads are in different modes (" + EachLoadsMode(s) +
                    "): choose one mode with \"mode\" before setting a level");
  }
  const std::int16_t mode = s.Ctrl().GetLoadOperationMode(0);
  // A mode outside 0..3 has no name and no setpoint rule, so the command stops here.
  if (mode < 0 || mode > 3) throw LinkError("the load reported an unknown mode " + std::to_string(mode));
  CheckSetpointArgument(s, options, mode, value);
  s.Exchange([&](CTavrixCtrl& c) { c.SetLoadOperationModeValue(0, mode, value); });
  // The setpoint is read back and printed in the mode's resolution, so 1.5 A in cc prints 1.5000.
  s.Exchange([mode](CTavrixCtrl& c) { c.SetLoadReadOperationModeValue(0, mode); });
  std::fprintf(out, "mode: %s\nsetpoint: %s\n", ModeName(mode).c_str(),
               Setpoint(mode, s.Ctrl().GetLoadOperationModeValue()).c_str());
}

void Input(LoadSession& s, const Options& options, std::FILE* out) {
  const bool on = Switch(options, "on", "off", "input on|off");
  // The printed state is the one asked for; nothing is read back.
  s.Exchange([on](CTavrixCtrl& c) { c.SetLoadInputState(0, on ? 1 : 0); });
  std::fprintf(out, "input: %s\n", on ? "on" : "off");
}

void Control(LoadSession& s, const Options& options, std::FILE* out) {
  const bool pc = Switch(options, "pc", "panel", "control pc|panel");
  // As with input, the printed side is the requested one, not a read-back.
  s.Exchange([pc](CTavrixCtrl& c) { c.SetLoadControlMode(0, pc ? 1 : 0); });
  std::fprintf(out, "control: %s\n", pc ? "pc" : "panel");
}

// Every getter's value as text, to show what a raw exchange changed.
std::map<std::string, std::string> GetterValues(CTavrixCtrl& c, std::int16_t port) {
  // Raw takes these values before and after its exchange and prints only the ones that changed.
  return {{"voltage", Fixed(c.GetLoadVoltage(), 3)},
          {"current", Fixed(c.GetLoadCurrent(), 4)},
          {"power", Fixed(c.GetLoadPower(), 3)},
          {"operation", std::to_string(c.GetLoadOperation())},
          {"query", std::to_string(static_cast<unsigned>(c.GetLoadQuery()) & 0xFFFF)},
          {"max-voltage", Fixed(c.GetLoadMaxVoltage(port), 3)},
          {"max-current", Fixed(c.GetLoadMaxCurrent(port), 4)},
          {"max-power", Fixed(c.GetLoadMaxPower(port), 3)},
          {"mode-value", Fixed(c.GetLoadOperationModeValue(), 4)},
          {"mode", std::to_string(c.GetLoadOperationMode(port))},
          {"work-mode", std::to_string(c.GetLoadWorkMode())},
          {"return-param", std::to_string(c.GetLoadReturnParam(port))},
          {"battery-min-voltage", Fixed(c.GetLoadBatteriesMinVoltage(port), 3)},
          {"load-on-value", Fixed(c.GetLoadOnValue(port), 0)},
          {"load-on-state", std::to_string(c.GetLoadOnState(port))},
          {"address", std::to_string(c.GetLoadAddress())},
          {"model", c.GetLoadModel()},
          {"version", c.GetLoadVersion()},
          {"barcode", c.GetLoadBarCode()}};
}

void Raw(LoadSession& s, const Options& options, std::FILE* out) {
  if (options.arguments.empty()) throw UsageError("usage: raw CODE [VALUE...]");
  const double codeValue = ParseNumberArgument(options.arguments.front());
  // The code must be a whole number from 0 to 255. Anything else maps to -1 and goes through the
  // same no-such-request check.
  const bool whole = codeValue >= 0 && codeValue <= 255 && codeValue == std::floor(codeValue);
  const int requestCode = whole ? static_cast<int>(codeValue) : -1;
  const StepWriter writer = RawStepWriter(requestCode);
  if (!writer) throw UsageError("no request has the code " + options.arguments.front());
  std::vector<double> values;
  for (std::size_t i = 1; i < options.arguments.size(); ++i) values.push_back(ParseNumberArgument(options.arguments[i]));
  // Only the fit test: the writer gets the values as typed.
  FittingValues(requestCode, values);
  const auto before = GetterValues(s.Ctrl(), s.Port());
  // Exchange returns the request code, which is printed and then tested for disagreement.
  const int code = s.Exchange([&](CTavrixCtrl& c) { writer(c, s.Port(), values); });
  std::fprintf(out, "code: %d\n", code);
  for (const auto& [name, value] : GetterValues(s.Ctrl(), s.Port())) {
    // before.at cannot throw, because both maps come from the same fixed list of keys.
    if (before.at(name) != value) std::fprintf(out, "%s: %s\n", name.c_str(), value.c_str());
  }
  ReportDisagreement(s, code, out);
}

void Read(LoadSession& s, std::FILE* out) {
  const Reading r = TakeReading(s);
  // The short state is not part of the input readings, so a work-mode read is exchanged after
  // them.
  s.Exchange([](CTavrixCtrl& c) { c.SetGetLoadWorkMode(0); });
  PrintReading(r, out, s.Ctrl().GetLoadWorkMode() == kShortWorkMode);
  // Disagreement is reported for the input read, not for the work-mode read.
  ReportDisagreement(s, loadlink::code::ReadInputs, out);
}

}  // namespace

// Any command name not listed here is a usage error.
void RunCommand(LoadSession& session, const Options& options, std::FILE* out) {
  const std::string& command = options.command;
  if (command == "identify") Identify(session, out);
  else if (command == "read") Read(session, out);
  else if (command == "monitor") Monitor(session, options, out);
  else if (command == "mode") Mode(session, options, out);
  else if (command == "set") Set(session, options, out);
  else if (command == "input") Input(session, options, out);
  else if (command == "control") Control(session, options, out);
  else if (command == "raw") Raw(session, options, out);
  else throw UsageError("unknown command " + command);
}

}  // namespace loadctl
