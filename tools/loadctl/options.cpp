/*
 * Turns loadctl's command line into Options. Leading "--" options are read in one pass, and each
 * option that takes a value uses up the next argv entry. The first word not starting with "--"
 * becomes the command, with every later word as its arguments. Connection, baud, address and
 * timeout are checked only after that pass, and not at all with --help or --version, so those two
 * work on an otherwise incomplete line. Helpers parse COM numbers and port lists, read strict
 * numbers for command arguments, and split a command's own "--name value" pairs from its plain
 * words.
 */
#include "tools/loadctl/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>

#include "tools/loadctl/errors.h"

namespace loadctl {
namespace {

// The upper bound for --timeout is a day in seconds; ParseOptions rejects anything above it.
constexpr double kMaxTimeoutSeconds = 86400;

// The whole text must parse as Number: a leading '+' or space, trailing characters, or a value
// beyond Number's range throws a UsageError naming `what`. For example, "9600x" stops at 'x', so
// end falls short of the text's end.
template <typename Number>
Number ParseNumber(const std::string& text, const char* what) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) throw UsageError(std::string("bad ") + what + ": " + text);
  return value;
}

// An empty text yields no items and fails the size check. An empty item in the middle ("3,,4")
// fails in ParseComPort, and "COM3,4,COM3" fails on the repeated 3.
std::vector<std::int32_t> ParsePortList(const std::string& text) {
  std::vector<std::int32_t> ports;
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    const std::int32_t port = ParseComPort(item);
    if (std::find(ports.begin(), ports.end(), port) != ports.end()) throw UsageError("--ports names COM" + std::to_string(port) + " twice");
    ports.push_back(port);
  }
  if (ports.empty() || ports.size() > 100) throw UsageError("--ports needs 1 to 100 ports");
  return ports;
}

}  // namespace

std::int32_t ParseComPort(const std::string& text) {
  // rfind(prefix, 0) == 0 is a starts-with test. Only "COM" and "com" are stripped, so "Com5"
  // reaches ParseNumber whole and fails. "COM7" gives 7, and "com0" gives 0, which is out of
  // range.
  const std::string digits = text.rfind("COM", 0) == 0 || text.rfind("com", 0) == 0 ? text.substr(3) : text;
  const auto port = ParseNumber<std::int32_t>(digits, "port");
  if (port < 1 || port > 99) throw UsageError("port out of range COM1..COM99: " + text);
  return port;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  // Returns the next argv entry and moves i onto it, so the loop's ++i lands on the option after
  // the value. An option given last throws.
  const auto value = [&](const std::string& option) -> std::string {
    if (i + 1 >= argc) throw UsageError(option + " needs a value");
    return argv[++i];
  };
  // A repeated connection option also counts twice and fails below. A second --port would
  // otherwise overwrite ports.
  int connections = 0;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    // Options written after the command are not parsed here; they stay among the command's
    // arguments.
    if (arg.rfind("--", 0) != 0) break;
    if (arg == "--data-dir") options.dataDir = value(arg);
    else if (arg == "--records") options.records = value(arg);
    else if (arg == "--port") { options.ports = {ParseComPort(value(arg))}; ++connections; }
    else if (arg == "--device") { options.device = value(arg); ++connections; }
    else if (arg == "--ports") { options.ports = ParsePortList(value(arg)); options.multiPort = true; ++connections; }
    else if (arg == "--baud") options.baud = ParseNumber<std::int32_t>(value(arg), "baud rate");
    else if (arg == "--address") options.address = ParseNumber<std::int16_t>(value(arg), "address");
    else if (arg == "--timeout") options.timeoutSeconds = ParseNumber<double>(value(arg), "timeout");
    else if (arg == "--trace") options.trace = true;
    else if (arg == "--fast") options.fast = true;
    else if (arg == "--leave-on") options.leaveOn = true;
    else if (arg == "--help") options.help = true;
    else if (arg == "--version") options.version = true;
    else throw UsageError("unknown option " + arg);
  }
  // --help and --version skip every check below, including the one for a command.
  if (options.help || options.version) return options;
  // No connection passes here; commands that talk to a load call RequireConnection, so records
  // commands run without a port.
  if (connections > 1) throw UsageError("give exactly one of --port, --device, --ports");
  if (options.baud <= 0) throw UsageError("bad baud rate");
  // from_chars has already limited address to int16; this narrows it to 0..255.
  if (options.address < 0 || options.address > 255) throw UsageError("address out of range 0..255");
  // from_chars accepts "inf" and "nan" for a double, so isfinite is what rejects them.
  if (!std::isfinite(options.timeoutSeconds) || options.timeoutSeconds <= 0 || options.timeoutSeconds > kMaxTimeoutSeconds) {
    throw UsageError("timeout out of range: give more than 0 and at most 86400 seconds");
  }
  if (i >= argc) throw UsageError("no command");
  options.command = argv[i++];
  for (; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  return options;
}

void RequireConnection(const Options& options) {
  if (options.ports.empty() && options.device.empty()) throw UsageError("give exactly one of --port, --device, --ports");
}

// std::stod parses a prefix and skips leading whitespace, so `used` must cover the whole text:
// "1.5V" fails, " 5" passes. Its invalid_argument and out_of_range exceptions become used = 0 and
// so a usage error.
double ParseNumberArgument(const std::string& text) {
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(value)) throw UsageError("not a number: " + text);
  return value;
}

std::optional<std::string> NamedArguments::value(const std::string& name) const {
  const auto found = named.find(name);
  return found == named.end() ? std::nullopt : std::optional(found->second);
}

// Words not starting with "--" keep their order. A name's value is taken even if it starts with
// "--", and emplace returning false marks a repeat. For example, {"--interval","500","x"} gives
// named {"--interval":"500"} and words {"x"}.
NamedArguments SplitNamedArguments(const std::vector<std::string>& args, std::size_t first,
                                   std::initializer_list<const char*> allowed, const std::string& usage) {
  NamedArguments split;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      split.words.push_back(arg);
      continue;
    }
    const bool known = std::find(allowed.begin(), allowed.end(), arg) != allowed.end();
    if (!known || i + 1 >= args.size() || !split.named.emplace(arg, args[i + 1]).second)
      throw UsageError("unexpected " + arg + "; usage: loadctl " + usage);
    ++i;
  }
  return split;
}

}  // namespace loadctl
