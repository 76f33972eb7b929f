/*
 * Opens the shared wire log only when the marker file exists, and hands every port the same
 * DebugLog through a process-wide weak pointer guarded by a mutex. Each line is built outside the
 * log's own lock, then written and flushed under it.
 */
#include "link/senvoro/debug_log.h"

#include <cstdlib>
#include <string>

namespace senvoro {
namespace {

constexpr const char* kMarkerName = "orvex.txt";
constexpr const char* kLogName = "debug_f.txt";

struct SharedLog {
  std::mutex mutex;
  std::weak_ptr<DebugLog> log;
};

// A function-local static, so it is built on first use and its initialisation is thread-safe.
SharedLog& Shared() {
  static SharedLog shared;
  return shared;
}

bool MarkerPresent(const std::filesystem::path& marker) {
  std::FILE* file = std::fopen(marker.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

std::filesystem::path DebugLog::Directory() {
  // Only an absolute XDG_STATE_HOME is used; a relative or missing one falls back to HOME.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
    return std::filesystem::path(state) / "orvex";
  }
  const char* home = std::getenv("HOME");
  // Without HOME the path starts from an empty string, giving the relative ".local/state/orvex".
  return std::filesystem::path(home != nullptr ? home : "") / ".local" / "state" / "orvex";
}

std::shared_ptr<DebugLog> DebugLog::ForNewPort() {
  const std::filesystem::path directory = Directory();
  if (!MarkerPresent(directory / kMarkerName)) return nullptr;
  SharedLog& shared = Shared();
  const std::lock_guard lock(shared.mutex);
  // A log still held by another port is handed out again, so only the first open creates the file.
  if (auto open = shared.log.lock()) return open;
  // Opening with "wb" empties any earlier log.
  std::FILE* file = std::fopen((directory / kLogName).c_str(), "wb");
  if (file == nullptr) return nullptr;
  std::shared_ptr<DebugLog> log(new DebugLog(file));
  shared.log = log;
  return log;
}

DebugLog::~DebugLog() { std::fclose(file_); }

void DebugLog::WriteBytes(std::span<const std::uint8_t> bytes) { WriteLine("", bytes); }

void DebugLog::WriteDropped(std::span<const std::uint8_t> frame) { WriteLine("dropped:", frame); }

void DebugLog::WriteLine(const char* prefix, std::span<const std::uint8_t> bytes) {
  std::string line = prefix;
  line.reserve(line.size() + bytes.size() * 3 + 2);
  char hex[4];
  for (const std::uint8_t b : bytes) {
    // The 4-byte buffer holds a space, two hex digits and the terminator.
    std::snprintf(hex, sizeof hex, " %.2x", b);
    line += hex;
  }
  line += "\r\n";
  const std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace senvoro
