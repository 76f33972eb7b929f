// loadctl battery run: a battery discharge test on the battery window's controller.
#pragma once

#include "tools/loadctl/options.h"

#include <cstdio>

namespace loadctl {

extern const char kBatteryUsage[];
int RunBattery(const Options& options, std::FILE* out);

}  // namespace loadctl
