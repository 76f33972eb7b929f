#include "app/core/request_in_flight.h"

#include "link/protocol/reply_match.h"

namespace veldar {

namespace {

constexpr int kReplyBytes = 26;
constexpr int kBitsPerByte = 10;    // start, eight data bits, stop
constexpr int kLineSilenceMs = 100;  // what ends a reply without fast framing
// The load's handling time, the link's 5 ms hand-over timers and the event loop's latency.
constexpr int kHandlingMarginMs = 60;

}  // namespace

int ReplyOverdueMs(bool fastFraming, int baud) {
  const int lineMs = baud > 0 ? (kReplyBytes * kBitsPerByte * 1000 + baud - 1) / baud : kLineSilenceMs;
  return lineMs + kHandlingMarginMs + (fastFraming ? 0 : kLineSilenceMs);
}

void RequestInFlight::Sent(int command) {
  command_ = command;
  waiting_ = command != 0;
}

bool RequestInFlight::AnsweredBy(int code, std::uint8_t status) const {
  // Before the first request there is nothing to tell an answer apart from.
  return command_ == 0 || loadlink::AnswersRequest(command_, code, status);
}

bool RequestInFlight::Confusable(int command) const {
  return waiting_ && loadlink::AnswerCodeOf(command) == loadlink::AnswerCodeOf(command_);
}

}  // namespace veldar
