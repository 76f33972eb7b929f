// The commands of loadctl. Each prints `key: value` lines (or CSV) on `out` and throws
// UsageError or LinkError on failure.
#pragma once

#include <cstdio>

#include "tools/loadctl/load_session.h"
#include "tools/loadctl/options.h"

namespace loadctl {

void RunCommand(LoadSession& session, const Options& options, std::FILE* out);

}  // namespace loadctl
