/*
 * Maps error numbers to their standard words and keeps one client's error queue as a deque of
 * number and quoted text. Entries are pushed at the back and popped from the front, and Pop
 * formats each as the SYSTem:ERRor? reply.
 */
#include "app/scpi/scpi_errors.h"

namespace veldar::scpi {

const char* ErrorText(int number) {
  switch (number) {
    case error::kNone: return "No error";
    case error::kCommand: return "Command error";
    case error::kSyntax: return "Syntax error";
    case error::kDataType: return "Data type error";
    case error::kParameterNotAllowed: return "Parameter not allowed";
    case error::kMissingParameter: return "Missing parameter";
    case error::kUndefinedHeader: return "Undefined header";
    case error::kHeaderSuffix: return "Header suffix out of range";
    case error::kInvalidNumber: return "Invalid character in number";
    case error::kInvalidSuffix: return "Invalid suffix";
    case error::kInvalidCharacterData: return "Invalid character data";
    case error::kExecution: return "Execution error";
    case error::kSettingsConflict: return "Settings conflict";
    case error::kDataOutOfRange: return "Data out of range";
    case error::kHardware: return "Hardware error";
    case error::kQueueOverflow: return "Queue overflow";
    default: return "Error";
  }
}

void ErrorQueue::Push(int number, const std::string& detail) {
  std::string text = ErrorText(number);
  if (!detail.empty()) text += ";" + detail;
  // A string reply must not end early: the detail's double quotes are doubled.
  std::string quoted;
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  // A full queue keeps its length: the newest entry is overwritten with -350. So 16 errors and a
  // 17th leave 16 entries, the last reading Queue overflow, and the 17th error's own text is lost.
  if (entries_.size() >= kErrorQueueLength) {
    entries_.back() = {error::kQueueOverflow, ErrorText(error::kQueueOverflow)};
    return;
  }
  entries_.push_back({number, quoted});
}

std::string ErrorQueue::Pop() {
  // An empty queue answers as a kNone entry would, so a client can read until it sees 0.
  if (entries_.empty()) return "0,\"No error\"";
  const Entry entry = entries_.front();
  entries_.pop_front();
  return std::to_string(entry.number) + ",\"" + entry.text + "\"";
}

}  // namespace veldar::scpi
