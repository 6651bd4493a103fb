// The fatal-error report that ends a run on a failure nothing traps.
#pragma once

#include "errors/run_error.h"

namespace kestrel {

// Prints the message with the place of the failure, "Hit any key to return to
// system", and waits for a key. The caller has closed the files and ends the run.
void reportFatalError(const RunError& error);

}  // namespace kestrel
