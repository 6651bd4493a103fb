/*
 * Shows the title once, then loops over the menu: draw it, read a number, run the operation of
 * that number on the run's file table, and draw it again. Texts and operations sit in constant
 * tables, so that the loop holds no knowledge of a single operation. An error thrown by an
 * operation is not caught here and ends the loop.
 */
#include "shell/main_menu.h"

#include <chrono>
#include <cstdint>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen_control.h"
#include "console/screen_print.h"
#include "menu/menu_choices.h"
#include "text/print.h"

namespace kestrel {

namespace {

// 18 ticks of the 18.2-per-second PC clock.
constexpr auto kTitlePause = std::chrono::milliseconds(18 * 10000 / 182);

struct PlacedText {
  int row;
  int column;
  const char* text;
};

constexpr PlacedText kTitleScreen[] = {
    {4, 29, "  K  E  S  T  R  E  L"},
    {6, 29, "    Version 1.00       "},
    {8, 29, "     KMU-100-01"},
    {10, 23, "  Written by the KESTREL map group  "},
    {11, 29, "KESTREL Map Data Office"},
    {14, 29, "     DISCLAIMER          "},
    {16, 10, "Although program tests have been made, no guarantee (expressed"},
    {17, 10, "or implied) is made by the author regarding program correctness,"},
    {18, 10, "accuracy, or proper execution on all computer systems."},
};

// The numbers in these texts are tied to kOperations by position alone, so a line moved or added
// here needs the same change there and in the bounds of runMainMenu.
constexpr const char* kMenuLines[] = {
    "",
    "",
    "",
    "",
    "                       K  E  S  T  R  E  L         ",
    "                                                         ",
    "",
    "",
    "",
    "  1  -  SELECT A SUBSET BY CODE INTO OUTPUT DATA BASE",
    "  2  -  CONVERT SELECTED CODES INTO AN ASCII FILE",
    "  3  -  TRIM ON POLYGONAL BORDER AND WRITE TO OUTPUT DATA BASE",
    "  4  -  ROTATE INPUT DATA BASE AND WRITE OUTPUT DATA BASE",
    "  5  -  READ AN ASCII FILE AND CREATE OUTPUT DATA BASE",
    "  6  -  FRAGMENT LINEWORK AT NODE POINTS",
    "  7  -  FORMAT A TEXT FILE FOR THE 500 CODES",
    "  8  -  EXIT",
    "",
};

// Operation i stands for menu choice i + 1.
constexpr void (*kOperations[])(FileTable&) = {selectByCode,   exportAscii,      trimOnBorder,  rotateDataBase,
                                     importAscii,    fragmentLineWork, formatTextFile};

void drawMainMenu() {
  clearScreen();
  for (const char* line : kMenuLines) printLine(line);
}

}  // namespace

void drawTitleScreen() {
  clearScreen();
  for (const PlacedText& placed : kTitleScreen) {
    moveCursor(placed.row, placed.column);
    printItem(screenTarget(), placed.text, Separator::kSemicolon);
  }
}

void runMainMenu(FileTable& files) {
  drawTitleScreen();
  // The division is in whole numbers: 180000 / 182 gives a pause of 989 milliseconds.
  console().pauseForKey(kTitlePause);
  for (;;) {
    drawMainMenu();
    std::int16_t choice = askItem<std::int16_t>("                                 ENTER CHOICE BY NUMBER: ");
    // The bounds keep the index inside the seven operations: choice 3 takes element 2,
    // trimOnBorder.
    if (choice >= 1 && choice <= 7) {
      kOperations[choice - 1](files);
    } else if (choice == 8) {
      clearScreen();
      return;
    } else {
      // Zero, negative numbers and 9 upward end here; the key wait keeps the message up until the
      // menu is drawn over it.
      clearScreen();
      printLine("INVALID CHOICE - HIT ANY KEY TO RETRY");
      waitKey();
    }
  }
}

}  // namespace kestrel
