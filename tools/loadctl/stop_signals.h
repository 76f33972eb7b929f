// The signals that stop loadctl. SIGINT (Ctrl-C), SIGTERM and SIGHUP only set a flag; a monitor and
// the procedures' event loops look at it and do the stopping themselves, never the handler.
// A signal that was ignored when loadctl started (nohup, a background job) stays ignored. SIGPIPE is
// ignored: output to a closed pipe fails instead of ending loadctl before it has left the load safe.
#pragma once

namespace loadctl {

void InstallStopSignals();
// Whether one of the stop signals has arrived.
bool StopRequested();

}  // namespace loadctl
