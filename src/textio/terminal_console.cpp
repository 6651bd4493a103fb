#include "textio/terminal_console.h"

#include "textio/run_error.h"

namespace kestrel {

// Placeholder until the ncurses form lands: refuses to start.
std::unique_ptr<TerminalConsole> TerminalConsole::start() { return nullptr; }
TerminalConsole::~TerminalConsole() = default;
int TerminalConsole::readKey() { raiseError(kKeyboardInputEnded); }
void TerminalConsole::pauseForKey(std::chrono::milliseconds) {}
void TerminalConsole::discardTypeahead() {}
void TerminalConsole::present() {}

}  // namespace kestrel
