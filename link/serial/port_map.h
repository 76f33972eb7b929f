// COM numbers 1..99 name serial devices through the text file Ports.map in the data directory:
// one "COMn=/dev/..." line per port, blank lines and lines starting with # ignored and kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loadlink {

struct PortMapEntry {
  int com = 0;
  std::string device;
  bool operator==(const PortMapEntry&) const = default;
};

class PortMap {
 public:
  // The data directory: set by SetDataDirectory, else $VELDAR_DATA_DIR, else the directory of the
  // running executable of a portable copy, else the user's data folder (DefaultDataDirectory).
  static std::filesystem::path DataDirectory();
  static void SetDataDirectory(const std::filesystem::path& dir);
  // In-memory assignments that take precedence over the file (a device path given on a command line).
  static void SetOverride(int com, const std::string& device);
  static void ClearOverrides();

  explicit PortMap(std::filesystem::path dataDirectory = DataDirectory());

  // The device of COM `com`. A number without an entry enumerates first; nothing when still unknown.
  std::optional<std::string> Resolve(int com);
  // Scans the serial devices present (unless $VELDAR_NO_PORT_SCAN is set), gives each one not yet
  // mapped the lowest free COM number, records it, and returns the mapped ports whose device exists.
  std::vector<PortMapEntry> Enumerate();
  // Gives each of `candidates` that is not mapped yet (by path or by the device it leads to) the
  // lowest free COM number and records it; returns the new entries. Enumerate feeds it the scan.
  std::vector<PortMapEntry> AssignNewDevices(const std::vector<std::string>& candidates);
  // All entries of the file, in COM order.
  std::vector<PortMapEntry> Entries() const;
  // Replaces (or adds) the line for `com`; the file is rewritten atomically, other lines kept.
  // Fails for numbers outside 1..99 and device paths that cannot stand on one line.
  bool Assign(int com, const std::string& device);
  // False when `com` had no entry or the file could not be rewritten.
  bool Remove(int com);

  // Removes what a rewrite killed before its end left beside the file (every rewrite does so
  // too); the program calls it at its start.
  void RemoveStrayFiles();

  const std::filesystem::path& FilePath() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace loadlink
