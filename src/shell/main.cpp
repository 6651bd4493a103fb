// The program entry: chooses the console once and runs the menu on it.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "shell/program.h"
#include "textio/console/console.h"
#include "textio/errors/interrupt.h"
#include "textio/console/script_console.h"
#include "textio/terminal/terminal_console.h"

int main() {
  using namespace kestrel;
  installInterruptHandlers();
  std::unique_ptr<Console> chosen;
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    chosen = TerminalConsole::start();
    if (!chosen) return kExitAfterFatalError;
  } else {
    chosen = std::make_unique<ScriptConsole>(STDIN_FILENO, stdout);
  }
  setConsole(chosen.get());
  int status = runProgram();
  setConsole(nullptr);
  chosen.reset();  // restores the terminal
  return status;
}
