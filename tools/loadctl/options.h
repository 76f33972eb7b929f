// The command line of loadctl.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace loadctl {

struct Options {
  std::string dataDir;
  std::string records;              // --records URL: where runs are recorded (records_location.h)
  std::vector<std::int32_t> ports;  // one COM number, or the list of --ports
  bool multiPort = false;
  std::string device;               // --device PATH
  std::int32_t baud = 9600;
  std::int16_t address = 0;
  double timeoutSeconds = 3.0;
  bool trace = false;
  bool fast = false;                // --fast: fast framing
  bool leaveOn = false;             // --leave-on: a procedure that ends normally keeps its last state
  bool help = false;                // --help: the usage, nothing else
  bool version = false;             // --version: the version, nothing else
  std::string command;
  std::vector<std::string> arguments;
};

// Parses argv; throws UsageError on anything it does not understand.
Options ParseOptions(int argc, char** argv);

// Commands that talk to a load call this first: throws UsageError when no port was given.
void RequireConnection(const Options& options);

// A COM number from "COMn" or "n" (1..99); throws UsageError otherwise.
std::int32_t ParseComPort(const std::string& text);

// A finite number written in full; "nan", "inf" and numbers beyond a double are usage errors.
double ParseNumberArgument(const std::string& text);

// A command's own arguments: `--name value` pairs, each name one of `allowed` and given at most
// once, and the other words in their order.
struct NamedArguments {
  std::map<std::string, std::string> named;  // by name, dashes included
  std::vector<std::string> words;
  std::optional<std::string> value(const std::string& name) const;
};
// Splits `args` from position `first` on; throws UsageError naming `usage` on an unknown or
// repeated name or a name without its value.
NamedArguments SplitNamedArguments(const std::vector<std::string>& args, std::size_t first,
                                   std::initializer_list<const char*> allowed, const std::string& usage);

}  // namespace loadctl
