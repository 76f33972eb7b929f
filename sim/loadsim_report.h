// The report loadsim leaves behind when it ends (--report FILE): for every load one line
//   COM3 input=off short=off drawn_ah=1.2345 unanswered_ah=0.0123 drop=12 corrupt=9 split=11 stray=10 silence=2 vanish=2
// with the state of its input and short, the charge its battery gave (the simulator's own
// integral; 0 for a supply), the part of it drawn while a silence or vanish window was on (when
// no PC can have measured it) and the faults it showed by kind. Numbers read back exactly.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/simulated_port.h"

namespace loadsim {

struct LoadEnd {
  int com = 0;
  LoadSnapshot state;
};

std::string ReportText(const std::vector<LoadEnd>& loads);
// Writes `text` to a new file beside `path` and renames it over `path`; false with `error` set
// when that fails.
bool WriteReport(const std::filesystem::path& path, const std::string& text, std::string& error);

}  // namespace loadsim
