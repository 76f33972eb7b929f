// The request the poll engine has on the line, and whether an answer is its answer: the one place
// where answers are matched to requests. An answer to an earlier request that comes late, after a
// newer request went out, is not the newer one's answer: the reply's code, and for a status reply
// its status, tell them apart (see loadlink::AnswersRequest). Where they cannot (a status answers
// both), the newer request waits for the older one's answer before it goes out.
#pragma once

#include <cstdint>

namespace veldar {

// How long after a request its reply is overdue, so that the request is taken as lost and sent
// again: the reply's time on the line at `baud` and the load's handling time, plus with silence
// framing (fast framing off) the 100 ms of silence that ends a reply.
int ReplyOverdueMs(bool fastFraming, int baud);
// How many times in a row a request whose reply is overdue is sent again before the 3 s answer
// timer and the link watchdog alone take over.
inline constexpr int kMaxPromptResends = 5;

class RequestInFlight {
 public:
  // A step with `command` went out (0: the step was empty and nothing went out).
  void Sent(int command);
  // Its answer came, or the answer timer gave up on it: nothing waits on the line.
  void Settled() { waiting_ = false; }
  // Nothing was ever sent on this link (a new connection).
  void Reset() { *this = RequestInFlight(); }

  bool waiting() const { return waiting_; }
  // Whether an answer with `code` (and `status` for a status answer) answers the last request
  // sent. After its answer timer gave up the last request is the one sent again, so a late answer
  // to it still counts.
  bool AnsweredBy(int code, std::uint8_t status) const;
  // Whether a request with `command` sent now could take the answer to the one still on the
  // line for its own.
  bool Confusable(int command) const;

 private:
  int command_ = 0;
  bool waiting_ = false;
};

}  // namespace veldar
