/*
 * Appends diagnostic text to a file named by the VELDAR_SERIAL_LOG environment variable, which is
 * opened once on first use. With the variable unset or empty, every call does nothing. Writes are
 * serialized by one mutex and flushed at once.
 */
#include "link/serial/serial_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace loadlink::serial_log {
namespace {

struct LogFile {
  std::mutex lock;
  std::FILE* file = nullptr;

  LogFile() {
    const char* path = std::getenv("VELDAR_SERIAL_LOG");
    if (path != nullptr && *path != '\0') file = std::fopen(path, "a");
  }
};

// Never destroyed: a port closed during program exit may still write its last lines. Every line
// is flushed, so nothing is lost when the process ends.
LogFile& Log() {
  static LogFile* log = new LogFile;
  return *log;
}

}  // namespace

bool Enabled() { return Log().file != nullptr; }

void Write(std::string_view text) {
  LogFile& log = Log();
  if (log.file == nullptr) return;
  const std::lock_guard guard(log.lock);
  std::fwrite(text.data(), 1, text.size(), log.file);
  std::fflush(log.file);
}

void WriteBytes(const std::uint8_t* bytes, int count) {
  if (!Enabled()) return;
  std::string line;
  // Each byte takes three characters ("0a "), plus one for the newline; hex holds those three and
  // the terminator.
  line.reserve(static_cast<std::size_t>(count) * 3 + 1);
  char hex[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
    line += hex;
  }
  line += '\n';
  Write(line);
}

void ReportFailure(std::string_view operation, int errorCode, int port) {
  if (!Enabled()) return;
  // The operating system's error category turns the error code into text.
  const std::string systemText = std::system_category().message(errorCode);
  std::string message = "WARNING:  ";
  message.append(operation);
  message += " Failed with the following error: \n" + systemText + "\nPort: " + std::to_string(port) + "\n";
  Write(message);
  // A pair of blank lines separates one report from the next.
  Write("\n\n");
}

}  // namespace loadlink::serial_log
