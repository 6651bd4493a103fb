// Ctrl-C and SIGTERM only set a flag; the run ends at the next check, on the
// ordinary path of a fatal error, so files are closed and the terminal restored.
#pragma once

#include <csignal>

namespace kestrel {

extern volatile std::sig_atomic_t interruptSignal;

void checkInterrupt();
// Routes SIGINT and SIGTERM to the flag above.
void installInterruptHandlers();

}  // namespace kestrel
