// Turns the codes ncurses reads into the keys of console/console.h.
#pragma once

namespace kestrel {

// A key the program has no use for (a function key, arrow up or down): it
// still counts as "any key", and the line editor ignores it.
inline constexpr int kKeyUnnamed = 1999;

// `code` is what wgetch returned: a byte, or a KEY_ code for a sequence the
// terminal description (or addMissingKeySequences) names.
int decodeKey(int code);

// Teaches ncurses the usual sequences of the editing keys that the terminal
// description leaves out (Home as ESC [ 1 ~ under xterm, for instance), so
// they never reach the line editor as Escape and text.
void addMissingKeySequences();

}  // namespace kestrel
