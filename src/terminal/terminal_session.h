// Takes the terminal over for ncurses and gives it back on every way out of
// the process: the console's destructor, exit(), std::terminate and the death
// of a sanitized build. While the terminal is taken over, whatever is written
// to standard error (when that is the terminal too) is held back and written
// out after the terminal is restored, so it neither spoils the screen nor
// vanishes with the alternate screen.
#pragma once

namespace kestrel {

// Starts ncurses on standard input and output with keys raw and unechoed
// (Ctrl-C still raises SIGINT); false, with the terminal as it was, when the
// terminal cannot be driven.
bool beginTerminalSession();

// Restores the terminal and writes out the held standard error. Does nothing
// when no session is active, so every way out may call it.
void endTerminalSession();

}  // namespace kestrel
