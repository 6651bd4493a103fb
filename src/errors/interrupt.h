// Ctrl-C and SIGTERM only set a flag; the run ends at the next check, on the
// ordinary path of a fatal error, so files are closed and the terminal
// restored. The flag is the program's own, set by its signal handlers: the
// menu and the commands hand the work a StopToken of it.
#pragma once

#include <atomic>
#include <csignal>

#include "errors/stop_token.h"

namespace kestrel {

// The signal that interrupted the run, 0 for none. Threads of the long runs
// read it beside the one that takes the signal: an atomic, which is also
// safe to set in a signal handler, being free of locks.
extern std::atomic<int> interruptSignal;
static_assert(std::atomic<int>::is_always_lock_free);

void checkInterrupt();
// A token that stops when the program is interrupted.
inline StopToken interruptToken() { return StopToken(interruptSignal); }
// Routes SIGINT and SIGTERM to the flag above.
void installInterruptHandlers();

}  // namespace kestrel
