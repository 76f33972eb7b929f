// How a procedure command lets go of the load. Whatever ends it (its normal end, Ctrl-C, SIGTERM or
// SIGHUP, a lost link, a refusal, an error found once the load was driven), loadctl sends the load
// its short open and its input off and waits, at most 3 s (longer on a line too slow for that),
// until the load's own answers read back show both; when they do not, it says so on stderr and
// the command exits with status 1. Only the normal end with --leave-on keeps the load as the
// procedure left it, for scripts that chain commands. (The window keeps its own end-of-run state;
// a command that exits must not leave a unit under load.)
//
// Made right after the procedure's PollHost, before anything that drives the load: its destructor
// then runs after the procedure's controllers are gone, on every way out that did not pass Finish.
#pragma once

#include "tools/loadctl/poll_host.h"

namespace loadctl {

class SafeExit {
 public:
  // The options give --leave-on and the line's speed.
  SafeExit(PollHost& host, const Options& options);
  ~SafeExit();
  SafeExit(const SafeExit&) = delete;
  SafeExit& operator=(const SafeExit&) = delete;

  // The procedure ran to its end with exit status `status`: the load is left safe unless
  // --leave-on. Returns `status`, or 1 when the load did not confirm the safe state.
  int Finish(int status);

  // Whether a load of this process was let go of without confirming the safe state: the command
  // then exits with status 1 whatever the procedure returned.
  static bool LoadUnconfirmed();

 private:
  // Sends the safe state until the load confirms it or confirmMs_ have passed; false (with the
  // message on stderr) when it did not confirm.
  bool LeaveLoadSafe();

  PollHost& host_;
  bool leaveOn_;
  int stepMs_;     // what one step of the safe state may take on this line
  int confirmMs_;  // the bound of the wait
  bool finished_ = false;
};

}  // namespace loadctl
