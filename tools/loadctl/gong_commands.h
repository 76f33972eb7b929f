// loadctl's GO/NG commands: `gong run` runs a table on the load through the window's runner and
// records it as the window does; `gong export`, `gong report` and `gong yield` serve the records without a load.
#pragma once

#include <cstdio>

#include "tools/loadctl/options.h"

namespace loadctl {

inline constexpr char kGoNgUsage[] =
    "          gong run FILE.gng [--recorder NAME] [--serial SN] [--operator NAME] [--station NAME] [--repeat N] |\n"
    "          gong export NAME --format csv|xlsx|txt --out FILE | gong report NAME --out FILE.pdf [--station A,B] |\n"
    "          gong yield [--by station|table|day|operator|recorder] [--since DATE] [--until DATE]\n"
    "              [--format text|csv|json]   (export, report and yield need no port) |\n";

// The exit status: 0 every step of every run passed (or the file was written), 1 a step failed or
// a file could not be read or written, 3 no step failed but a run ended in a link error (the unit
// is to be tested again); throws UsageError.
int GoNgCommand(const Options& options, std::FILE* out);

}  // namespace loadctl
