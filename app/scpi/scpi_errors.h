// The remote-control errors as the SCPI standard numbers and words them, and the error queue of
// one client: at most kErrorQueueLength entries, the oldest read first; an error that finds the
// queue full replaces its last entry with -350 "Queue overflow".
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace veldar::scpi {

namespace error {
inline constexpr int kNone = 0;
inline constexpr int kCommand = -100;
inline constexpr int kSyntax = -102;
inline constexpr int kDataType = -104;
inline constexpr int kParameterNotAllowed = -108;
inline constexpr int kMissingParameter = -109;
inline constexpr int kUndefinedHeader = -113;
inline constexpr int kHeaderSuffix = -114;
inline constexpr int kInvalidNumber = -121;
inline constexpr int kInvalidSuffix = -131;
inline constexpr int kInvalidCharacterData = -141;
inline constexpr int kExecution = -200;
inline constexpr int kSettingsConflict = -221;
inline constexpr int kDataOutOfRange = -222;
inline constexpr int kHardware = -240;
inline constexpr int kQueueOverflow = -350;
}  // namespace error

// The standard text of an error number ("Undefined header"); "Error" for a number not listed.
const char* ErrorText(int number);

inline constexpr std::size_t kErrorQueueLength = 16;

class ErrorQueue {
 public:
  // Queues `number` with `detail` appended to its text after a semicolon (none when empty).
  void Push(int number, const std::string& detail = {});
  // The oldest entry as the reply to SYSTem:ERRor? (-113,"Undefined header"), removed from the
  // queue; 0,"No error" when it is empty.
  std::string Pop();
  std::size_t size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    int number;
    std::string text;
  };
  std::deque<Entry> entries_;
};

}  // namespace veldar::scpi
