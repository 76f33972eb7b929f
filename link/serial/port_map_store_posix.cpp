/*
 * Provides the POSIX side of the port map's storage. It finds the executable's directory through
 * /proc/self/exe, chooses the data directory, locks with flock, and rewrites through a temporary
 * file and a rename. Temporary names carry the process id, so concurrent processes never write the
 * same file. RemoveTemporaryFiles matches exactly that naming.
 */
#include "link/serial/port_map_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace loadlink::port_map_store {

std::filesystem::path ExecutableDirectory() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // An unreadable link gives an empty path, and DefaultDataDirectory then skips the portable
  // check.
  return error ? std::filesystem::path{} : executable.parent_path();
}

std::filesystem::path DefaultDataDirectory() {
  // A portable copy keeps its data beside itself; an installed program never writes there, even
  // when it may (run by root).
  const std::filesystem::path beside = ExecutableDirectory();
  std::error_code error;
  if (!beside.empty() && std::filesystem::exists(beside / "veldar.portable", error)) return beside;
  // XDG_DATA_HOME is used only when it is an absolute path; a relative or empty value falls
  // through to HOME.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return std::filesystem::path(data) / "veldar";
  }
  const char* home = std::getenv("HOME");
  // Without HOME the result is the relative path .local/share/veldar.
  return std::filesystem::path(home != nullptr ? home : "") / ".local" / "share" / "veldar";
}

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lockFile)
    : handle_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  if (handle_ < 0) return;
  int locked;
  do {
    // flock blocks until any other holder releases the lock; an interrupted call is retried.
    locked = ::flock(handle_, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(handle_);
    handle_ = -1;
  }
}

ExclusiveFileLock::~ExclusiveFileLock() {
  // Closing the descriptor releases the flock.
  if (handle_ >= 0) ::close(handle_);
}

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

}  // namespace

std::filesystem::path TemporaryFileOf(const std::filesystem::path& file) {
  std::filesystem::path temporary = file;
  // For example, Ports.map in process 4242 gives Ports.map.tmp4242.
  temporary += std::string(kTemporarySuffix) + std::to_string(::getpid());
  return temporary;
}

void RemoveTemporaryFiles(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + std::string(kTemporarySuffix);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    // The name must be longer than the prefix and end in digits only. Ports.map.tmp123 is removed,
    // while Ports.map.tmp, Ports.map.tmpx and Ports.map.lock are kept.
    if (name.size() > prefix.size() && name.starts_with(prefix) &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view text) {
  const std::filesystem::path temporary = TemporaryFileOf(file);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write stops the loop, and the short total then fails the rewrite.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // The data is flushed to disk before the rename, so the file that takes the map's name has its
  // contents stored.
  const bool written = done == text.size() && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace loadlink::port_map_store
