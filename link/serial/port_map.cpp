/*
 * Maps COM numbers to device paths by laying process-wide overrides over the entries of Ports.map.
 * Readers load and parse the file without the lock and rely on its atomic replacement. Every
 * change goes through EditLocked, which takes the lock file, removes leftovers, rereads the file,
 * applies the edit and rewrites the file only when the edit reports a change. Resolve falls back
 * on Enumerate, which scans the devices present and records new ones through AssignNewDevices.
 * Directory and overrides live in one function-local static guarded by its mutex.
 */
#include "link/serial/port_map.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "link/serial/port_map_store.h"
#include "link/serial/port_map_text.h"
#include "link/serial/serial_device_scan.h"

namespace loadlink {
namespace {

namespace fs = std::filesystem;
using port_map_text::Line;

constexpr const char* kFileName = "Ports.map";

struct ProcessSettings {
  std::mutex lock;
  std::optional<fs::path> dataDirectory;
  std::map<int, std::string> overrides;
};

ProcessSettings& Settings() {
  static ProcessSettings settings;
  return settings;
}

std::map<int, std::string> Overrides() {
  ProcessSettings& settings = Settings();
  const std::lock_guard guard(settings.lock);
  // A copy is returned so callers can iterate without holding the settings lock.
  return settings.overrides;
}

// Only the variable's presence matters; an empty value also switches scanning off.
bool ScanningSwitchedOff() { return std::getenv("VELDAR_NO_PORT_SCAN") != nullptr; }

std::vector<Line> LoadLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing or unreadable file reads as no lines, so a map that does not exist yet is empty.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return port_map_text::Parse(text.str());
}

// The device each COM number leads to in the file: the first line for a number wins.
std::map<int, std::string> FileDevices(const std::vector<Line>& lines) {
  std::map<int, std::string> devices;
  for (const Line& line : lines) {
    // emplace never overwrites. For COM3=/dev/a followed by COM3=/dev/b, COM3 stays /dev/a.
    if (line.entry) devices.emplace(line.entry->com, line.entry->device);
  }
  return devices;
}

// The file's devices with the in-memory overrides put over them.
std::map<int, std::string> EffectiveDevices(const std::vector<Line>& lines) {
  std::map<int, std::string> devices = FileDevices(lines);
  for (auto& [com, device] : Overrides()) devices[com] = device;
  return devices;
}

// Where a path finally leads (a by-id link leads to its ttyUSB node); the path itself when unknown.
std::string DeviceIdentity(const std::string& path) {
  std::error_code error;
  // On error the path is returned unchanged, so two spellings of one device then compare as
  // different.
  const fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved.string();
}

fs::path LockFileOf(const fs::path& file) { return fs::path(file) += ".lock"; }

// Runs `edit` on the lines of `file` under the map's lock and writes the result back when `edit`
// reports a change. What a killed rewrite left goes first.
bool EditLocked(const fs::path& file, const std::function<bool(std::vector<Line>&)>& edit) {
  std::error_code error;
  // A failure here is ignored; it shows up as a lock that cannot be held or a rewrite that fails.
  fs::create_directories(file.parent_path(), error);
  const port_map_store::ExclusiveFileLock fileLock(LockFileOf(file));
  if (!fileLock.Held()) return false;
  // Leftovers are removed only after the lock is held, when no other rewrite can be in progress.
  port_map_store::RemoveTemporaryFiles(file);
  // The file is reread under the lock, so changes another process made since any earlier read are
  // kept.
  std::vector<Line> lines = LoadLines(file);
  // When the edit reports no change, the file is left untouched and the result is false.
  if (!edit(lines)) return false;
  return port_map_store::ReplaceFileAtomically(file, port_map_text::Format(lines));
}

bool IsEntryFor(const Line& line, int com) { return line.entry && line.entry->com == com; }

}  // namespace

fs::path PortMap::DataDirectory() {
  {
    ProcessSettings& settings = Settings();
    const std::lock_guard guard(settings.lock);
    // A directory set by SetDataDirectory wins, and the settings lock is released before the
    // environment is read.
    if (settings.dataDirectory) return *settings.dataDirectory;
  }
  // An empty VELDAR_DATA_DIR is treated as unset.
  if (const char* dir = std::getenv("VELDAR_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
  return port_map_store::DefaultDataDirectory();
}

void PortMap::SetDataDirectory(const fs::path& dir) {
  ProcessSettings& settings = Settings();
  const std::lock_guard guard(settings.lock);
  settings.dataDirectory = dir;
}

void PortMap::SetOverride(int com, const std::string& device) {
  // Invalid numbers or devices are dropped without any report.
  if (!port_map_text::ValidCom(com) || !port_map_text::ValidDevice(device)) return;
  ProcessSettings& settings = Settings();
  const std::lock_guard guard(settings.lock);
  settings.overrides[com] = device;
}

void PortMap::ClearOverrides() {
  ProcessSettings& settings = Settings();
  const std::lock_guard guard(settings.lock);
  settings.overrides.clear();
}

PortMap::PortMap(fs::path dataDirectory) : file_(std::move(dataDirectory) / kFileName) {}

std::optional<std::string> PortMap::Resolve(int com) {
  if (!port_map_text::ValidCom(com)) return std::nullopt;
  // There are at most two lookups with one enumeration between them. If COM5 is unknown, Enumerate
  // may record it and the second lookup finds it; a second miss returns nothing without scanning
  // again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto devices = EffectiveDevices(LoadLines(file_));
    if (const auto found = devices.find(com); found != devices.end()) return found->second;
    if (attempt == 0) Enumerate();
  }
  return std::nullopt;
}

std::vector<PortMapEntry> PortMap::Enumerate() {
  // With scanning switched off, the entries already mapped are still checked and returned.
  if (!ScanningSwitchedOff()) AssignNewDevices(ScanSerialDevices());
  std::vector<PortMapEntry> present;
  for (auto& [com, device] : EffectiveDevices(LoadLines(file_))) {
    std::error_code error;
    // A device whose existence cannot be checked counts as absent.
    if (fs::exists(device, error)) present.push_back({com, device});
  }
  return present;
}

std::vector<PortMapEntry> PortMap::AssignNewDevices(const std::vector<std::string>& candidates) {
  std::vector<PortMapEntry> added;
  const bool written = EditLocked(file_, [&](std::vector<Line>& lines) {
    std::set<int> usedNumbers;
    std::set<std::string> knownDevices;
    for (const Line& line : lines) {
      if (!line.entry) continue;
      usedNumbers.insert(line.entry->com);
      // Devices are compared by identity, so a by-id link and the node it leads to count as one
      // device.
      knownDevices.insert(DeviceIdentity(line.entry->device));
    }
    // Overrides reserve their numbers and devices too, so no new entry takes them.
    for (auto& [com, device] : Overrides()) {
      usedNumbers.insert(com);
      knownDevices.insert(DeviceIdentity(device));
    }
    // The search does not restart for each candidate. With 1, 2 and 4 used, candidates a and b get
    // COM3 and COM5.
    int com = port_map_text::kFirstCom;
    for (const std::string& candidate : candidates) {
      // Inserting into knownDevices also drops a candidate that repeats an earlier one in the same
      // list.
      if (!port_map_text::ValidDevice(candidate) || !knownDevices.insert(DeviceIdentity(candidate)).second) continue;
      while (usedNumbers.contains(com)) ++com;
      // Once the numbers pass the last valid COM, the remaining candidates are not recorded.
      if (!port_map_text::ValidCom(com)) break;
      usedNumbers.insert(com);
      added.push_back({com, candidate});
      lines.push_back(port_map_text::EntryLine(added.back()));
    }
    return !added.empty();
  });
  // If the lock or the rewrite failed, nothing was recorded, so no entries are reported.
  if (!written) added.clear();
  return added;
}

std::vector<PortMapEntry> PortMap::Entries() const {
  std::vector<PortMapEntry> entries;
  // Overrides are left out, and the map yields the entries in COM order with the first line for
  // each number winning.
  for (auto& [com, device] : FileDevices(LoadLines(file_))) entries.push_back({com, device});
  return entries;
}

bool PortMap::Assign(int com, const std::string& device) {
  if (!port_map_text::ValidCom(com) || !port_map_text::ValidDevice(device)) return false;
  return EditLocked(file_, [&](std::vector<Line>& lines) {
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return IsEntryFor(l, com); });
    if (first == lines.end()) {
      lines.push_back(port_map_text::EntryLine({com, device}));
      return true;
    }
    *first = port_map_text::EntryLine({com, device});
    lines.erase(std::remove_if(first + 1, lines.end(), [&](const Line& l) { return IsEntryFor(l, com); }),
                lines.end());
    return true;
  });
}

void PortMap::RemoveStrayFiles() {
  // A rewrite takes the lock first: without a lock file no rewrite ever ran here.
  if (!fs::exists(LockFileOf(file_))) return;
  const port_map_store::ExclusiveFileLock fileLock(LockFileOf(file_));
  if (fileLock.Held()) port_map_store::RemoveTemporaryFiles(file_);
}

bool PortMap::Remove(int com) {
  if (!port_map_text::ValidCom(com)) return false;
  return EditLocked(file_, [&](std::vector<Line>& lines) {
    // The edit counts as a change only when at least one line for the number was erased.
    return std::erase_if(lines, [&](const Line& l) { return IsEntryFor(l, com); }) > 0;
  });
}

}  // namespace loadlink
