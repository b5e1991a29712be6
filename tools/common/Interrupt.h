// SIGINT and SIGTERM as a request to stop: the handler only records the
// signal, and the tools look at it between frames, finish the file they are
// writing, keep the complete ones, print their summary and exit with 128 +
// the signal's number, as a shell reports a program killed by it.
#pragma once

namespace qv {

// Installs the handlers without SA_RESTART, so that a read blocked on a pipe
// or a terminal returns and the tool sees the request at once.
void CatchInterrupts();
// The signal that asked to stop, or 0.
int InterruptSignal();
// How many of the two signals arrived: a second one means "stop now", even
// inside a write that waits for a slow reader.
int InterruptCount();
// 130 for SIGINT, 143 for SIGTERM.
int InterruptedExitStatus(int signal_number);
// Forgets a recorded signal (for tests that run a tool twice in a process).
void ClearInterrupt();

}  // namespace qv
