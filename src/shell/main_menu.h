// Start-up, the title screen and the main menu: the program's only loop of control.
#pragma once

#include "numbered_files/file_table.h"

namespace kestrel {

void drawTitleScreen();
// Title, pause, then the menu until choice 8, each operation on the numbered
// files of the run. Returns after the screen is cleared.
void runMainMenu(FileTable& files);

}  // namespace kestrel
