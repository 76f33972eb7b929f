// A soak: simulated loads with faults that repeat through the run, the program's procedures on
// them in parallel (GO/NG runs in this process, a battery discharge, sweeps and lists, a link of
// three loads), figures of memory, descriptors and threads taken all along, and the checks made
// at the end. The summary goes to `out`.
#pragma once

#include <QString>

#include <cstdio>

namespace soak {

struct SoakSettings {
  double minutes = 60;
  QString workDir;  // where the loads' port map, the records and the reports go
  QString binDir;   // where loadsim and loadctl are
};

// The faults every simulated load shows in a run of `seconds`: 2 % of replies each dropped,
// corrupted, split and preceded by stray bytes, a 10 s silence and a 5 s vanish every period (the
// run's length, at least 60 s and at most 300 s).
QString FaultsFor(double seconds);

// Returns the number of failed checks (0: all passed).
int RunSoak(const SoakSettings& settings, std::FILE* out);

}  // namespace soak
