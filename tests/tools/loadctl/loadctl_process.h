// loadctl run as a child process: its exit status and what it wrote on stdout and stderr.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace loadctltest {

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs loadctl with `args`; its output passes through files in `dir`.
Outcome RunLoadctlIn(const std::filesystem::path& dir, std::vector<std::string> args);

}  // namespace loadctltest
