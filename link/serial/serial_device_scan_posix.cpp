/*
 * Builds the list of serial device paths from directory listings and sysfs type files only. By-id
 * links sorted by name come first, then ttyUSB and ttyACM nodes, then ttyS nodes whose sysfs type
 * is nonzero. Each numbered group is sorted with NumberedBefore, so numbers order by value rather
 * than by text.
 */
#include "link/serial/serial_device_scan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace loadlink {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> DirectoryEntries(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // Any error, including a missing directory, ends the listing quietly with the names gathered so
  // far.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

// Names sharing a prefix sort by their number: ttyUSB2 before ttyUSB10.
bool NumberedBefore(const std::string& a, const std::string& b) {
  // Shorter names sort first, so "ttyUSB2" (7 characters) precedes "ttyUSB10" (8); names of equal
  // length fall back to plain comparison.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::vector<std::string> NumberedDevices(const std::vector<std::string>& devNames, std::string_view prefix) {
  std::vector<std::string> names;
  for (const auto& name : devNames) {
    // The suffix must be one or more digits, so a bare "ttyS" or a name like "ttyUSB0a" is
    // skipped.
    if (name.size() > prefix.size() && name.starts_with(prefix) &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(), NumberedBefore);
  return names;
}

// An on-board UART slot without hardware reports type 0 (PORT_UNKNOWN) in sysfs.
bool HasUartBehind(const std::string& name) {
  std::ifstream typeFile("/sys/class/tty/" + name + "/type");
  int type = 0;
  // A missing or unreadable type file counts as no hardware.
  return static_cast<bool>(typeFile >> type) && type != 0;
}

}  // namespace

std::vector<std::string> ScanSerialDevices() {
  std::vector<std::string> devices;
  auto byId = DirectoryEntries("/dev/serial/by-id");
  std::sort(byId.begin(), byId.end());
  for (const auto& name : byId) devices.push_back("/dev/serial/by-id/" + name);

  const auto devNames = DirectoryEntries("/dev");
  for (const std::string_view prefix : {"ttyUSB", "ttyACM"}) {
    for (const auto& name : NumberedDevices(devNames, prefix)) devices.push_back("/dev/" + name);
  }
  for (const auto& name : NumberedDevices(devNames, "ttyS")) {
    if (HasUartBehind(name)) devices.push_back("/dev/" + name);
  }
  return devices;
}

}  // namespace loadlink
