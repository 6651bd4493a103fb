// The operations of the main menu, choices 1 to 7. Each takes no arguments,
// runs to completion and returns to the menu.
#pragma once

namespace kestrel {

void selectByCode();      // 1
void exportAscii();       // 2
void trimOnBorder();      // 3
void rotateDataBase();    // 4
void importAscii();       // 5
void fragmentLineWork();  // 6
void formatTextFile();    // 7

}  // namespace kestrel
