// loadctl's automatic procedures: sweeps, list programs, GO/NG tables and battery tests, each run
// by the program's own controller over the poll engine (see poll_host.h), and the commands that
// work on their records. They run inside a Qt application made for them.
#pragma once

#include <cstdio>
#include <string>

#include "tools/loadctl/options.h"

namespace loadctl {

// One procedure command. `run` returns the exit status (0 done, 1 failed) and throws UsageError or
// LinkError as the other commands do; one that drives a load lets go of it through a SafeExit
// (safe_exit.h). `gui` commands draw (reports) and get a GUI application on the offscreen platform.
struct Procedure {
  const char* name;
  const char* usage;  // its lines of the usage text, each ending in a newline
  int (*run)(const Options& options, std::FILE* out);
  bool gui;
};

bool IsProcedure(const std::string& command);
int RunProcedure(int argc, char** argv, const Options& options, std::FILE* out);

// The usage lines of the procedures, for the help text.
std::string ProcedureUsage();

}  // namespace loadctl
