/*
 * Checks the 25-row, 80-column text screen: where printed items land, when the text scrolls, and
 * what the transcript records. Rows 1 to 24 scroll as a window while row 25 stays, so two tests
 * write row 25 first and look for it afterwards. printItem starts from the cursor the call before
 * it left, so the order of calls decides each position. The tests that read a transcript take
 * their Screen from a virtual console.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/interrupt.h"
#include "errors/run_error.h"
#include "support/raised_error.h"
#include "support/virtual_console.h"
#include "text/print.h"

namespace kestrel {
namespace {

// Only trailing blanks go, so leading ones still show the column a text starts in.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(PrintItem, CommasMoveToPrintZonesOf14Columns) {
  Screen screen;
  printItem(screen, "ABC", Separator::kComma);
  printItem(screen, float(7), Separator::kComma);
  printItem(screen, "X", Separator::kEnd);
  // Zones start at columns 1, 15, 29 and so on. The number prints as " 7 " from column 15, which
  // puts its digit in column 16.
  EXPECT_EQ(screen.cell(1, 16), '7');
  EXPECT_EQ(screen.cell(1, 29), 'X');
  EXPECT_EQ(screen.row(), 2);
}

TEST(PrintItem, NumberItemsCarryABlankOnEachSide) {
  Screen screen;
  printItem(screen, "OUTPUT DATA BASE HAS ", Separator::kSemicolon);
  printItem(screen, float(7), Separator::kSemicolon);
  printItem(screen, " ENTRIES", Separator::kEnd);
  EXPECT_EQ(trimmed(screen.rowText(1)), "OUTPUT DATA BASE HAS  7  ENTRIES");
}

TEST(PrintItem, CommaNearTheRightEdgeEndsTheLine) {
  Screen screen;
  screen.moveCursor(1, 60);
  printItem(screen, "A", Separator::kComma);  // column 61: 10 blanks would leave fewer than 14 columns
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);
  printItem(screen, "", Separator::kComma);   // from column 1 the next zone starts at column 15
  EXPECT_EQ(screen.column(), 15);
}

TEST(PrintItem, FitRuleStartsALongItemOnTheNextRowOfTheScreenOnly) {
  Screen screen;
  // Columns 60 to 80 leave 21 places, too few for 30 characters, so the item starts on row 2.
  screen.moveCursor(1, 60);
  std::string item(30, 'S');
  printItem(screen, item, Separator::kSemicolon);
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(trimmed(screen.rowText(2)), item);

  // At column 1 an item longer than the row is not moved; it runs on.
  Screen wide;
  printItem(wide, std::string(85, 'W'), Separator::kSemicolon);
  // 80 characters fill row 1 and the other 5 go to row 2, leaving the cursor in column 6.
  EXPECT_EQ(wide.row(), 2);
  EXPECT_EQ(wide.column(), 6);
}

TEST(Screen, LineEndOnRow24ScrollsTheWindowAndLeavesRow25) {
  Screen screen;
  screen.moveCursor(25, 1);
  screen.put("BOTTOM");
  screen.moveCursor(1, 1);
  // The 24th line end comes on row 24 and scrolls once: LINE1 is lost, LINE24 moves up to row 23
  // and row 24 is blank.
  for (int i = 1; i <= 24; ++i) {
    printItem(screen, "LINE" + std::to_string(i), Separator::kEnd);
  }
  EXPECT_EQ(trimmed(screen.rowText(1)), "LINE2");
  EXPECT_EQ(trimmed(screen.rowText(23)), "LINE24");
  EXPECT_EQ(trimmed(screen.rowText(24)), "");
  EXPECT_EQ(trimmed(screen.rowText(25)), "BOTTOM");
  EXPECT_EQ(screen.row(), 24);
}

TEST(Screen, LineEndOnRow25ScrollsTheWindowAndGoesToRow24) {
  Screen screen;
  screen.put("TOP");
  screen.moveCursor(25, 70);
  // The first 11 characters fill columns 70 to 80; the window then scrolls and the last two go on
  // row 24.
  screen.put("0123456789ABC");  // past column 80 on row 25
  EXPECT_EQ(trimmed(screen.rowText(25)), std::string(69, ' ') + "0123456789A");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(trimmed(screen.rowText(24)), "BC");
  EXPECT_EQ(trimmed(screen.rowText(1)), "");  // TOP scrolled away
}

TEST(Screen, ClearKeepsRow25AndMoveCursorRefusesOffScreen) {
  Screen screen;
  screen.moveCursor(25, 1);
  screen.put("PROGRESS");
  screen.moveCursor(3, 3);
  screen.put("TEXT");
  screen.clear();
  EXPECT_EQ(trimmed(screen.rowText(3)), "");
  EXPECT_EQ(trimmed(screen.rowText(25)), "PROGRESS");
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    std::optional<RunError> error = test::raisedRunError([&] { screen.moveCursor(row, column); });
    ASSERT_TRUE(error) << row << "," << column;
    EXPECT_EQ(error->number(), kIllegalFunctionCall);
    EXPECT_EQ(error->message(), "Illegal function call");
  }
}

TEST(Transcript, RecordsLinesAndStartsANewLineOnACursorMove) {
  test::ScopedVirtualConsole console;
  Screen& screen = console->screen();
  screen.put("PROMPT: ");
  screen.put("ANSWER");
  screen.lineEnd();
  screen.moveCursor(25, 1);
  screen.put("INPUT ENTRY =  1");
  screen.moveCursor(25, 40);
  screen.put("NEW LINE=  1");
  screen.put(" DONE");
  // Text joins the line before it when the cursor has not been moved in between. The move after
  // lineEnd adds no empty line.
  EXPECT_EQ(console->transcript(), "PROMPT: ANSWER\nINPUT ENTRY =  1\nNEW LINE=  1 DONE");
}

// putEachAt against moveCursor and put text by text: the same cells, cursor
// and transcript, whatever was on the screen and in the transcript before.
TEST(Screen, PutEachAtGivesWhatPlacingEachTextInTurnGives) {
  struct Case {
    int row, column;
    std::vector<std::string> texts;
    bool lineOpenThere;  // the transcript's last text ended where the texts begin
  };
  // A shorter text does not erase a longer one: " 2 " written over " 1.0E+07 " leaves " 2 0E+07 "
  // on the row.
  std::vector<Case> cases = {
      {25, 1, {" 1 ", " 2 ", " 10 ", " 11 ", " 100 "}, false},
      {25, 1, {" 9999999 ", " 1.0E+07 ", " 2 "}, false},        // longer then shorter
      {25, 1, {" 7 "}, true},
      {25, 1, {"", " 8 ", "", ""}, false},                       // empty texts write nothing
      {12, 70, {"ABCDEFGHIJ", "ABCDEFGHIJK", "X"}, false},       // the second reaches column 80
      {1, 80, {"Y", "Z"}, false},
      {24, 3, {"AB", "A"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> views(c.texts.begin(), c.texts.end());
    test::VirtualConsole each;
    test::VirtualConsole one;
    // Both consoles start from the same contents; the # marks on row 25 show which cells the texts
    // did not overwrite.
    for (test::VirtualConsole* console : {&each, &one}) {
      Screen& screen = console->screen();
      screen.put("BEFORE");
      screen.moveCursor(25, 1);
      screen.put(std::string(30, '#'));
      if (c.lineOpenThere) {
        screen.moveCursor(c.row, c.column);
        screen.put("");
        // Two columns back, "OP" ends just where the texts will begin. Column 1 has no room for
        // it, so there only the cursor is placed.
        screen.moveCursor(c.row, c.column > 2 ? c.column - 2 : c.column);
        screen.put(c.column > 2 ? "OP" : "");
      }
    }
    each.screen().putEachAt(c.row, c.column, views);
    for (std::string_view text : views) {
      one.screen().moveCursor(c.row, c.column);
      one.screen().put(text);
    }
    std::string label = std::to_string(c.row) + "," + std::to_string(c.column) + " " + c.texts.front();
    EXPECT_EQ(each.transcript(), one.transcript()) << label;
    EXPECT_EQ(each.screen().cells(), one.screen().cells()) << label;
    EXPECT_EQ(each.screen().row(), one.screen().row()) << label;
    EXPECT_EQ(each.screen().column(), one.screen().column()) << label;
  }
}

TEST(Screen, PutEachAtInterruptedWritesNoTextButHasMovedTheCursor) {
  test::VirtualConsole console;
  Screen& screen = console.screen();
  screen.put("TEXT");
  std::vector<std::string_view> texts = {" 1 ", " 2 "};
  interruptSignal = SIGINT;
  EXPECT_EQ(test::raisedError([&] { screen.putEachAt(25, 1, texts); }), int(kInterrupted));
  // The variable outlives this test, so left set it could interrupt later ones.
  interruptSignal = 0;
  EXPECT_EQ(console.transcript(), "TEXT\n");
  // Column 2 is where the digit of " 1 " would stand; column 1 would be blank either way.
  EXPECT_EQ(screen.cell(25, 2), ' ');
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace kestrel
