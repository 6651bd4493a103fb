#include "errors/interrupt.h"

#include "errors/run_error.h"

namespace kestrel {

std::atomic<int> interruptSignal{0};

void checkInterrupt() {
  if (interruptSignal != 0) raiseError(kInterrupted);
}

namespace {
extern "C" void onInterrupt(int signal) { interruptSignal = signal; }
}  // namespace

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Past the file size limit a write then fails with EFBIG, reported as Disk
  // full like any other full disk, instead of the signal killing the run with
  // its files unflushed.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace kestrel
