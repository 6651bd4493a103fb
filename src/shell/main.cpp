// The program entry: with arguments it runs the command-line tool they name;
// without, it chooses the console once and runs the menu on it.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "shell/program.h"
#include "textio/console/console.h"
#include "textio/errors/interrupt.h"
#include "textio/console/script_console.h"
#include "textio/terminal/terminal_console.h"
#include "tools/tool_entry.h"

int main(int argc, char** argv) {
  using namespace kestrel;
  if (argc > 1) return tools::runTool(argc, argv);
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
