// File-system services of the port map: where the executable lives, a lock that serialises
// read-modify-write cycles of the map between processes, and atomic replacement of its file.
#pragma once

#include <filesystem>
#include <string_view>

namespace loadlink::port_map_store {

// The directory of the running executable; empty when it cannot be found.
std::filesystem::path ExecutableDirectory();

// Where the programs keep their data when nothing names a folder: beside the executable when the
// marker file "veldar.portable" lies there (a portable copy, the build tree), else the user's own folder
// ($XDG_DATA_HOME/veldar, by default ~/.local/share/veldar) of an installed program.
std::filesystem::path DefaultDataDirectory();

// Holds an exclusive lock on `lockFile` (created when missing) for its lifetime.
class ExclusiveFileLock {
 public:
  explicit ExclusiveFileLock(const std::filesystem::path& lockFile);
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  bool Held() const { return handle_ >= 0; }

 private:
  int handle_ = -1;
};

// The temporary file a rewrite of `file` by this process writes before renaming it over `file`.
std::filesystem::path TemporaryFileOf(const std::filesystem::path& file);
// Removes the temporary files of rewrites of `file` that were killed before their rename. Only
// under the map's lock, when no rewrite can be going on.
void RemoveTemporaryFiles(const std::filesystem::path& file);

// Writes `text` to a temporary file beside `file` and renames it over `file`, so that readers see
// either the old or the new contents, never a mixture.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view text);

}  // namespace loadlink::port_map_store
