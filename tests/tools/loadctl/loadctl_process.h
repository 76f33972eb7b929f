// loadctl (or the load simulator) run as a child process: its exit status and what it wrote on
// stdout and stderr.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace loadctltest {

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// The whole text of `file`; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& file);
// Starts `args[0]` with `args`, stdout and stderr into the two files, SIGINT, SIGTERM and SIGHUP
// at their defaults; -1 when it cannot start.
pid_t Spawn(std::vector<std::string> args, const std::filesystem::path& out, const std::filesystem::path& err);
// The exit status (or 128 + the signal); a child still running after a minute is killed first.
int Wait(pid_t pid);

// Runs loadctl with `args` to its end; its output passes through files in `dir`.
Outcome RunLoadctlIn(const std::filesystem::path& dir, std::vector<std::string> args);
// The same, noting when each line of stdout arrived: seconds after the start, one per line (to a
// few milliseconds: the file is looked at every 2 ms).
Outcome RunLoadctlTimed(const std::filesystem::path& dir, std::vector<std::string> args,
                        std::vector<double>& lineSeconds);

}  // namespace loadctltest
