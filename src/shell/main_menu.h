// Start-up, the title screen and the main menu: the program's only loop of control.
#pragma once

namespace kestrel {

void drawTitleScreen();
void drawMainMenu();
// Title, pause, then the menu until choice 8. Returns after the screen is cleared.
void runMainMenu();

}  // namespace kestrel
