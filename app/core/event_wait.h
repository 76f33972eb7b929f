// The two kinds of waiting the program does on its user-interface thread.
#pragma once

namespace veldar {

// Keeps processing window events (timers, answers, user input) until `ms` milliseconds have
// passed. Every handler must tolerate being entered from inside this wait.
void WaitProcessingEvents(int ms);

// Blocks for `ms` milliseconds without processing events.
void PauseWithoutEvents(int ms);

}  // namespace veldar
