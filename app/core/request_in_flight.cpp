#include "app/core/request_in_flight.h"

#include "link/protocol/reply_match.h"

namespace veldar {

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
