#include "shell/program.h"

#include <cstdio>
#include <new>
#include <optional>

#include "console/console.h"
#include "errors/interrupt.h"
#include "errors/run_error.h"
#include "numbered_files/file_table.h"
#include "shell/fatal_report.h"
#include "shell/main_menu.h"

namespace kestrel {

namespace {

// How a run ends on the error that ended it: end of input and interruption
// with a line on standard error, every other error with the report.
int endOnError(const RunError& failure) {
  if (failure.number() == kKeyboardInputEnded) {
    console().present();
    std::fputs("kestrel: the keyboard input ended before the run did\n", stderr);
    return kExitAtEndOfKeyboardInput;
  }
  if (failure.number() == kInterrupted) {
    console().present();
    std::fputs("kestrel: interrupted\n", stderr);
    return kExitInterrupted;
  }
  reportFatalError(failure);
  return kExitAfterFatalError;
}

}  // namespace

int runProgram() {
  FileTable files{interruptToken()};
  std::optional<RunError> failure;
  try {
    runMainMenu(files);
  } catch (const RunError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    failure = RunError(kOutOfMemory, CallSite::current());
  }
  // Every file is closed with what was written kept. A failure while doing so
  // is reported in place of the error that ended the run only when that was
  // no fatal error itself (end of input, interruption).
  try {
    files.closeAll();
  } catch (const RunError& closing) {
    if (!failure || failure->number() < 0) failure = closing;
  }
  return failure ? endOnError(*failure) : kExitAfterChoice8;
}

}  // namespace kestrel
