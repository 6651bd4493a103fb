// The program entry: with arguments it runs the command-line tool they name;
// without, it chooses the console once and runs the menu on it.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "console/console.h"
#include "console/script_console.h"
#include "errors/interrupt.h"
#include "shell/program.h"
#include "terminal/terminal_console.h"
#include "cli/tool_entry.h"

namespace {

// The long runs take and free buffers of a few hundred kilobytes on many
// threads. Handed back to the system as they are freed, each costs a system
// call and a flush of every thread's address translations, and the next run
// takes the same memory fresh again, a page fault a page: more than the
// copying they serve. Kept by the allocator instead, they go back at exit.
void keepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the allocator takes
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel;
  keepFreedMemory();
  if (argc > 1) return cli::runTool(argc, argv);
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
