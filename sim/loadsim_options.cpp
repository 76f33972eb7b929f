/*
 * Turns the loadsim command line into ProgramOptions one argument at a time. --help, -h and
 * --version are bare flags; every other option takes the next argument as its value, and that
 * value is range-checked before it is stored. A later occurrence of an option overwrites an
 * earlier one, except --load, which adds a load and refuses a COM number already given. Source and
 * fault values go to ParseSource and ParseFaults, which fill the same error text. UsageText holds
 * the help text shown for --help.
 */
#include "sim/loadsim_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "sim/model_catalog.h"

namespace loadsim {

namespace {

// Checked only against a serial given after the second colon of --load.
constexpr std::size_t kMaxSerialLength = 10;

// Accepts only the whole text as a decimal number within low..high. An empty string, a leading
// '+', trailing characters or a value beyond T all fail: "12x" and "" give nothing, while "0042"
// gives 42.
template <typename T>
std::optional<T> ParseInteger(const std::string& text, T low, T high) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// Splits COMn[:MODEL[:SERIAL]] at the first two colons, so text after a third colon stays in the
// serial. For example, "COM3:ABCDE:X1" gives com 3, model ABCDE and serial X1, while "COM3" and
// "COM3::X1" leave the model empty, which means the default model.
std::optional<LoadOption> ParseLoad(const std::string& text, std::string& error) {
  LoadOption parsed;
  const std::size_t first = text.find(':');
  const std::string port = text.substr(0, first);
  // The prefix is case-sensitive and needs at least one character after it; "COM0" and "COM100"
  // fail the range check.
  const auto com = port.size() > 3 && port.compare(0, 3, "COM") == 0 ? ParseInteger(port.substr(3), 1, 99)
                                                                     : std::nullopt;
  // The comma expression stores the message and then returns nothing, the pattern every error path
  // in this file uses.
  if (!com) return error = "--load needs COMn with n in 1..99, got \"" + text + "\"", std::nullopt;
  parsed.com = *com;
  if (first != std::string::npos) {
    const std::size_t second = text.find(':', first + 1);
    parsed.model = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) parsed.serial = text.substr(second + 1);
  }
  // An empty model skips the lookup; a named one must be in the built-in table, compared
  // case-insensitively.
  if (!parsed.model.empty() && !FindBuiltInModel(parsed.model))
    return error = "unknown model \"" + parsed.model + "\" (see --help)", std::nullopt;
  if (parsed.serial.size() > kMaxSerialLength) return error = "a serial number has at most 10 characters", std::nullopt;
  return parsed;
}

}  // namespace

// Stops at the first bad argument and returns nothing, with the message left in error.
std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error) {
  ProgramOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--version") {
      options.version = true;
      continue;
    }
    // This is checked before the name is known, so an unknown option given last reports a missing
    // value rather than an unknown option. A value that starts with -- is still taken as the
    // value.
    if (i + 1 >= args.size()) return error = name + " needs a value (see --help)", std::nullopt;
    const std::string& value = args[++i];
    if (name == "--data-dir") {
      options.dataDir = value;
    } else if (name == "--load") {
      auto load = ParseLoad(value, error);
      if (!load) return std::nullopt;
      // Compares numbers, so COM3 and COM03 count as the same port.
      for (const LoadOption& other : options.loads)
        if (other.com == load->com) return error = "COM" + std::to_string(load->com) + " given twice", std::nullopt;
      options.loads.push_back(*load);
    } else if (name == "--baud") {
      const auto baud = ParseInteger(value, 50, 4'000'000);
      if (!baud) return error = "--baud needs a rate of 50..4000000", std::nullopt;
      options.baud = *baud;
    } else if (name == "--address") {
      const auto address = ParseInteger(value, 0, 255);
      if (!address) return error = "--address needs 0..255", std::nullopt;
      // The range check above keeps the value within uint8_t, so the cast loses nothing.
      options.address = static_cast<std::uint8_t>(*address);
    } else if (name == "--source") {
      auto source = ParseSource(value, error);
      if (!source) return std::nullopt;
      options.source = *source;
    } else if (name == "--speed") {
      char* end = nullptr;
      options.speed = std::strtod(value.c_str(), &end);
      // The whole text must be a number. The test !(speed > 0) also rejects NaN, and an empty
      // value parses to 0 and fails.
      if (end != value.c_str() + value.size() || !(options.speed > 0) || !std::isfinite(options.speed))
        return error = "--speed needs a positive factor", std::nullopt;
    } else if (name == "--faults") {
      auto faults = ParseFaults(value, error);
      if (!faults) return std::nullopt;
      options.faults = *faults;
    } else if (name == "--seed") {
      // The type is spelled out because the bounds 0 and 0xFFFFFFFFu differ in type and could not
      // deduce T together.
      const auto seed = ParseInteger<std::uint32_t>(value, 0, 0xFFFFFFFFu);
      if (!seed) return error = "--seed needs an unsigned 32-bit number", std::nullopt;
      options.seed = *seed;
    } else if (name == "--delay") {
      const auto delay = ParseInteger(value, 0, 10'000);
      if (!delay) return error = "--delay needs 0..10000 milliseconds", std::nullopt;
      options.delayMs = *delay;
    } else if (name == "--trace") {
      options.trace = value;
    } else if (name == "--report") {
      options.report = value;
    } else {
      return error = "unknown option " + name + " (see --help)", std::nullopt;
    }
  }
  // --help or --version alone is enough; any other run needs at least one load.
  if (options.loads.empty() && !options.help && !options.version) return error = "at least one --load COMn is needed", std::nullopt;
  return options;
}

// A raw string literal, so the text lives for the whole program and callers never free it.
const char* UsageText() {
  return R"(usage: loadsim [--data-dir DIR] --load COMn[:MODEL[:SERIAL]] [--load ...] [--baud B]
               [--address A] [--source SOURCE] [--speed X] [--faults FAULTS] [--seed N] [--delay MS]
               [--trace FILE] [--report FILE]

Simulates electronic loads, each on its own pseudo-terminal. For every load it writes the line
COMn=DIR/loadsim-COMn into DIR/Ports.map (DIR/loadsim-COMn is a link to the pseudo-terminal),
prints "COMn <device> <model> <serial>", serves until SIGINT or SIGTERM and then removes its lines.

  --data-dir DIR   folder of Ports.map (default: the port map's data directory)
  --load COMn[:MODEL[:SERIAL]]
                   one load; MODEL is a code of the model table (default: its first row),
                   SERIAL at most 10 characters (default: the model's prefix and n)
  --baud B         line speed that paces the replies (default 9600)
  --address A      the loads' address 0..255 (default 0); requests for 255 reach every load
  --source SOURCE  what each load sinks from (default dc:24V,0.05ohm,20A):
                     dc:VOLTSV,OHMSohm,AMPSA          a supply; a negative voltage is reversed
                     battery:AHAh,FULLV-EMPTYV,OHMSohm  a battery, e.g. battery:10Ah,12.6V-10.5V,0.05ohm
                   terms in any order, missing ones keep their defaults
  --speed X        the battery's clock runs X times faster (default 1)
  --faults FAULTS  comma-separated, any subset:
                     drop=F       fraction F of replies not sent
                     corrupt=F    fraction F of replies with a wrong checksum
                     split=F      fraction F of replies sent in two parts 150 ms apart
                     stray=F      fraction F of replies preceded by 1..5 stray bytes
                     silence=D@T  no answers for D seconds from T seconds after start
                     vanish=D@T   the pseudo-terminal closes at T and comes back D seconds later
                   D@T/P repeats a window every P seconds (P above D), e.g. silence=10s@60s/300s;
                   times take an optional unit s or ms, e.g. silence=10s@30s,vanish=500ms@5s
  --seed N         seed of the reading noise and of the fault dice (default 1)
  --delay MS       processing delay before each reply (default 3)
  --trace FILE     writes every frame received ("COMn > AA ...") and sent ("COMn < AA ...") to FILE
  --report FILE    when it ends (also on SIGINT or SIGTERM) writes per load one line to FILE:
                     COMn input=on|off short=on|off drawn_ah=AH unanswered_ah=AH drop=N corrupt=N split=N
                          stray=N silence=N vanish=N
                   (the battery's charge drawn by the simulator's own count, the part of it drawn in
                   silence and vanish windows, and the faults shown by kind)
)";
}

}  // namespace loadsim
