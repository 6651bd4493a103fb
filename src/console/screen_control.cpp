/*
 * Forwards each call to the screen of the console that console() returns at that moment, keeping
 * no state here.
 */
#include "console/screen_control.h"

#include "console/console.h"

namespace kestrel {

void clearScreen() { console().screen().clear(); }

void moveCursor(int row, int column) { console().screen().moveCursor(row, column); }

void putEachAt(int row, int column, std::span<const std::string_view> texts, bool heedInterrupt) {
  console().screen().putEachAt(row, column, texts, heedInterrupt);
}

}  // namespace kestrel
