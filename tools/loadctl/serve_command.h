// loadctl serve: the load as a remote-control instrument on a TCP socket (app/scpi), until Ctrl-C
// or SIGTERM; the load is then left safe as after any procedure (safe_exit.h).
#pragma once

#include <cstdio>

#include "tools/loadctl/options.h"

namespace loadctl {

inline constexpr const char* kServeUsage =
    "          serve [--listen ADDR:PORT] [--allow NET/BITS,...] [--idle-timeout S] [--max-clients N]\n"
    "              [--fast-polling SPACING_MS]\n";

int RunServe(const Options& options, std::FILE* out);

}  // namespace loadctl
