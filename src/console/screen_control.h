// Clearing and addressing the screen of the console.
#pragma once

#include <span>
#include <string_view>

namespace kestrel {

// Blanks rows 1-24 and puts the cursor at row 1, column 1; row 25 keeps its text.
void clearScreen();
// Row 1-25, column 1-80; any other position ends the run with Illegal function call.
void moveCursor(int row, int column);
// Each of `texts` printed at row, column in turn, as the screen's putEachAt.
void putEachAt(int row, int column, std::span<const std::string_view> texts, bool heedInterrupt = true);

}  // namespace kestrel
