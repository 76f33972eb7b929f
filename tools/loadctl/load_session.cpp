/*
 * Sends one request at a time on a connected control and waits for its reply. SendAndWait counts
 * ReceiveData notifications, runs the dispatcher until a new one arrives, resends when the reply
 * is overdue, and throws LinkError once the timeout passes. Exchange and ReadInputs both go
 * through it, and a Status reply is checked port by port.
 */
#include "tools/loadctl/load_session.h"

#include <cstdio>
#include <string>

#include "app/core/request_in_flight.h"
#include "link/protocol/frame_codec.h"
#include "tools/loadctl/errors.h"
#include "tools/loadctl/link_open.h"

namespace loadctl {
namespace {

// What a load means by the status it answers a request with.
const char* StatusMeaning(std::uint8_t status) {
  switch (status) {
    case loadlink::status::BadChecksum: return "command error";
    case loadlink::status::BadParameter: return "parameter out of range";
    case loadlink::status::UnknownCommand: return "command not executable now";
    case loadlink::status::NotAllowed: return "invalid command";
    default: return "unknown status";
  }
}

}  // namespace

// The timeout converts seconds to whole milliseconds, e.g. 2.5 s becomes 2500 ms; the overdue
// interval depends on fast framing and the baud rate.
LoadSession::LoadSession(const Options& options)
    : ctrl_(dispatcher_.Poster()),
      timeout_(static_cast<std::int64_t>(options.timeoutSeconds * 1000)),
      timeoutSeconds_(options.timeoutSeconds),
      replyOverdue_(veldar::ReplyOverdueMs(options.fast, options.baud)) {
  RequireConnection(options);
  // Registered before the ports open, so no reply can arrive uncounted; SendAndWait compares this
  // counter with a snapshot.
  ctrl_.SetReceiveDataCallback([this] { ++notifications_; });
  ports_ = OpenLink(ctrl_, options);
}

int LoadSession::Exchange(const std::function<void(tavrix::CTavrixCtrl&)>& fill) {
  // The table is reset to one step before `fill` writes step 0 and only that step is sent.
  ctrl_.SetLoadStepsCount(1);
  fill(ctrl_);
  return SendAndWait([this] { ctrl_.SetLoadSendOneCommBuf(0); });
}

void LoadSession::ReadInputs() {
  SendAndWait([this] { ctrl_.SetLoadReadInputDatas(Port()); });
}

int LoadSession::SendAndWait(const std::function<void()>& send) {
  // Any notification after this snapshot counts as the answer to this request.
  const std::size_t seen = notifications_;
  const auto answered = [&] { return notifications_ > seen; };
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  send();
  // A reply overdue is lost (none came, or the link dropped it garbled): the request goes out
  // again at once, a bounded number of times, all within the timeout.
  for (int resends = 0; !answered(); ++resends) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A resend is allowed only below kMaxPromptResends and while a full overdue interval fits in
    // the time left; otherwise the wait runs to the deadline. With a 2000 ms timeout and 300 ms
    // overdue, waits of 300 ms repeat until the limit is reached or under 300 ms remain, then one
    // final wait uses the rest.
    const bool mayResend = resends < veldar::kMaxPromptResends && replyOverdue_ < left;
    // The request fails when no time is left, or when the final wait, which allows no resend, ends
    // without an answer.
    if (left.count() <= 0 || (!dispatcher_.RunUntil(answered, mayResend ? replyOverdue_ : left) && !mayResend)) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", timeoutSeconds_);
      throw LinkError(std::string("no answer from the load within ") + seconds + " s");
    }
    // Sent again only if the reply did not arrive just as the wait ended.
    if (!answered()) send();
  }
  const int code = ctrl_.GetLoadIsHaveNewData();
  if (code == loadlink::code::Status) CheckStatuses();
  return code;
}

void LoadSession::CheckStatuses() {
  // Ports are checked in list order and the first non-Ok status throws, with its COM number and
  // hex status in the message.
  for (std::int32_t port : ports_) {
    const auto status = static_cast<std::uint8_t>(ctrl_.GetLoadReturnParam(static_cast<std::int16_t>(port)));
    if (status == loadlink::status::Ok) continue;
    char text[120];
    std::snprintf(text, sizeof text, "the load on COM%d refused the request: status 0x%02X, %s",
                  static_cast<int>(port), status, StatusMeaning(status));
    throw LinkError(text);
  }
}

}  // namespace loadctl
