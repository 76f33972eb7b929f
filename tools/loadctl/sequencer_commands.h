// loadctl's sweep and list commands: the window's sweep and list program run headless, printing
// each point or step as it goes out.
#pragma once

#include <cstdio>

#include "tools/loadctl/options.h"

namespace loadctl {

// sweep --mode MODE --start A --stop B --step S --delay SECONDS
int RunSweep(const Options& options, std::FILE* out);
// list FILE.Par --mode MODE [--repeat N] [--unit hour|minute|second]
int RunList(const Options& options, std::FILE* out);

inline constexpr char kSweepUsage[] = "          sweep --mode cc|cv|cw|cr --start A --stop B --step S --delay SECONDS |\n";
inline constexpr char kListUsage[] =
    "          list FILE.Par --mode cc|cv|cw|cr [--repeat N] [--unit hour|minute|second] |\n";

}  // namespace loadctl
