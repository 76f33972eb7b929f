// The command line of the loadsim program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/fault_plan.h"
#include "sim/source_model.h"

namespace loadsim {

struct LoadOption {
  int com = 0;
  std::string model;   // empty for the default model
  std::string serial;  // empty for the model's default serial number
};

struct ProgramOptions {
  std::filesystem::path dataDir;  // empty for the port map's default data directory
  std::vector<LoadOption> loads;
  int baud = 9600;
  std::uint8_t address = 0;
  Source source;
  double speed = 1.0;
  FaultSettings faults;
  std::uint32_t seed = 1;
  int delayMs = 3;
  std::filesystem::path trace;  // empty: no trace
  std::filesystem::path report;  // empty: no report
  bool help = false;
  bool version = false;
};

// Nothing and a message in `error` when the arguments are wrong.
std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace loadsim
