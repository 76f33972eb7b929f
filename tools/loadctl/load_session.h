// A connected control and the loop that waits for its answers: every exchange sends one step and
// waits, within the timeout, for ReceiveData, sending it again whenever its reply is overdue (as
// the poll engine does); a load that refused the request is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "link/serial/host_dispatcher.h"
#include "link/tavrix/tavrix_ctrl.h"
#include "tools/loadctl/options.h"

namespace loadctl {

class LoadSession {
 public:
  // Connects as the options say; throws LinkError when a port cannot be opened.
  explicit LoadSession(const Options& options);

  tavrix::CTavrixCtrl& Ctrl() { return ctrl_; }
  loadlink::HostDispatcher& Dispatcher() { return dispatcher_; }
  // The port that port-taking methods name: the single port, or the first listed one.
  std::int16_t Port() const { return static_cast<std::int16_t>(ports_.front()); }
  // Every port of the link, in list order.
  const std::vector<std::int32_t>& Ports() const { return ports_; }

  // Makes a one-step table, lets `fill` write step 0, sends it and waits for its answer.
  // Returns the code of the reply; throws LinkError on silence or a refusal.
  int Exchange(const std::function<void(tavrix::CTavrixCtrl&)>& fill);
  // Requests the readings with SetLoadReadInputDatas and waits for them.
  void ReadInputs();

 private:
  int SendAndWait(const std::function<void()>& send);
  // Throws LinkError naming the first port whose status answer is not a success.
  void CheckStatuses();

  loadlink::HostDispatcher dispatcher_;
  tavrix::CTavrixCtrl ctrl_;
  std::vector<std::int32_t> ports_;
  std::chrono::milliseconds timeout_;
  double timeoutSeconds_;
  std::chrono::milliseconds replyOverdue_;
  std::size_t notifications_ = 0;
};

}  // namespace loadctl
