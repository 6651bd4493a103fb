#include "shell/program.h"

#include <cstdio>

#include "shell/main_menu.h"
#include "textio/console.h"
#include "textio/fatal_report.h"
#include "textio/file_table.h"
#include "textio/run_error.h"

namespace kestrel {

namespace {

// Closes every file with what was written kept; a failure while doing so is
// reported in place of the error that ended the run only when that was no
// fatal error itself (end of input, interruption).
void closeFilesAtEnd(const RunError*& failure, RunError& closingFailure) {
  try {
    closeAllFiles();
  } catch (const RunError& error) {
    closingFailure = error;
    if (failure == nullptr || failure->number() < 0) failure = &closingFailure;
  }
}

}  // namespace

int runProgram() {
  try {
    runMainMenu();
    const RunError* failure = nullptr;
    RunError closingFailure(0, CallSite::current());
    closeFilesAtEnd(failure, closingFailure);
    if (failure == nullptr) return kExitAfterChoice8;
    reportFatalError(*failure);
    return kExitAfterFatalError;
  } catch (const RunError& error) {
    const RunError* failure = &error;
    RunError closingFailure(0, CallSite::current());
    closeFilesAtEnd(failure, closingFailure);
    if (failure->number() == kKeyboardInputEnded) {
      console().present();
      std::fputs("kestrel: the keyboard input ended before the run did\n", stderr);
      return kExitAtEndOfKeyboardInput;
    }
    if (failure->number() == kInterrupted) {
      console().present();
      std::fputs("kestrel: interrupted\n", stderr);
      return kExitInterrupted;
    }
    reportFatalError(*failure);
    return kExitAfterFatalError;
  }
}

}  // namespace kestrel
