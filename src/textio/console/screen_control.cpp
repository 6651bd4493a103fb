/*
 * Passes clearing and cursor moves on to the screen of the object console() returns.
 */
#include "textio/console/screen_control.h"

#include "textio/console/console.h"

namespace kestrel {

void clearScreen() { console().screen().clear(); }

void moveCursor(int row, int column) { console().screen().moveCursor(row, column); }

}  // namespace kestrel
