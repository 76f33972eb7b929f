/*
 * Formats one report line per finished load and writes the text to a temporary file beside the
 * target. That file is then renamed over the target, so the report is swapped in with one rename
 * instead of being rewritten in place.
 */
#include "sim/loadsim_report.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <system_error>

namespace loadsim {

namespace {

// std::to_chars without a format writes the shortest text that reads back as the same double; for
// example, 0.1 stays "0.1".
std::string Exact(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

// Lines follow the order of loads, and an empty vector gives an empty string.
std::string ReportText(const std::vector<LoadEnd>& loads) {
  std::string text;
  for (const LoadEnd& load : loads) {
    const LoadSettings& s = load.state.settings;
    const FaultCounts& f = load.state.faults;
    text += "COM" + std::to_string(load.com) + " input=" + OnOff(s.inputOn) +
            " short=" + OnOff(s.runMode == RunMode::Short) + " drawn_ah=" + Exact(load.state.drawnAh) +
            " unanswered_ah=" + Exact(load.state.unansweredAh) +
            " drop=" + std::to_string(f.drop) + " corrupt=" + std::to_string(f.corrupt) +
            " split=" + std::to_string(f.split) + " stray=" + std::to_string(f.stray) +
            " silence=" + std::to_string(f.silence) + " vanish=" + std::to_string(f.vanish) + "\n";
  }
  return text;
}

bool WriteReport(const std::filesystem::path& path, const std::string& text, std::string& error) {
  std::filesystem::path temporary = path;
  // Appending the process id stops two processes that write the same report from sharing one
  // temporary file.
  temporary += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the check makes a failed write show in the stream state here, not only when
    // the file closes.
    out.flush();
    if (!out) {
      error = "cannot write " + temporary.string();
      return false;
    }
  }
  std::error_code failed;
  std::filesystem::rename(temporary, path, failed);
  if (failed) {
    std::filesystem::remove(temporary, failed);
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace loadsim
