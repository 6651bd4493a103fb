/*
 * Checks the title screen and the main menu at two levels. The TitleScreen and MainMenu tests call
 * the drawing and menu code in process, with a scoped virtual console that must exist first, since
 * it supplies the typed keys and holds the screen they inspect. The ScriptForm tests run the whole
 * program on a string of answers and judge it by transcript, error text and exit status: 0 after
 * choice 8, 1 after an untrapped failure, 2 when the answers run out.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "errors/run_error.h"
#include "numbered_files/file_table.h"
#include "support/raised_error.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/virtual_console.h"

namespace kestrel {
namespace {

// Screen rows 1 to 19 in order, so row n is element n - 1; the blank entries pin the vertical
// spacing.
const char* const kMenuRows[] = {
    "",
    "",
    "",
    "",
    "                       K  E  S  T  R  E  L",
    "",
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
    "                                 ENTER CHOICE BY NUMBER:",
};

TEST(TitleScreen, PlacesEachTextAtItsRowAndColumn) {
  test::ScopedVirtualConsole console;
  drawTitleScreen();
  Screen& screen = console->screen();
  // Rows and columns count from 1 but substr counts from 0, so offset 28 is column 29.
  EXPECT_EQ(screen.rowText(4).substr(28, 21), "  K  E  S  T  R  E  L");
  EXPECT_EQ(screen.rowText(6).substr(28, 23), "    Version 1.00       ");
  EXPECT_EQ(screen.rowText(8).substr(28, 5), "     ");
  EXPECT_NE(screen.cell(8, 34), ' ');
  // Both ends of a text starting at column 29 are probed: 15 characters end at 29 + 15 - 1 = 43.
  EXPECT_NE(screen.cell(8, 43), ' ');  // the publication line is 15 characters
  EXPECT_NE(screen.cell(10, 25), ' ');
  EXPECT_NE(screen.cell(11, 29), ' ');
  EXPECT_NE(screen.cell(11, 51), ' ');  // the organisation line is 23 characters
  EXPECT_EQ(screen.rowText(14).substr(28, 25), "     DISCLAIMER          ");
  EXPECT_EQ(console->row(16).substr(9), "Although program tests have been made, no guarantee (expressed");
  EXPECT_EQ(console->row(17).substr(9), "or implied) is made by the author regarding program correctness,");
  EXPECT_EQ(console->row(18).substr(9), "accuracy, or proper execution on all computer systems.");
}

TEST(MainMenu, ShowsTheMenuAndEndsOnChoice8) {
  // With no keys typed the run ends at the prompt, so the screen shows the menu as it waits.
  test::ScopedVirtualConsole waiting;
  FileTable files;
  EXPECT_EQ(test::raisedError([&] { runMainMenu(files); }), kKeyboardInputEnded);
  for (int row = 1; row <= 19; ++row) EXPECT_EQ(waiting->row(row), kMenuRows[row - 1]) << "row " << row;
  EXPECT_EQ(waiting->screen().row(), 19);
  // The prompt's 23 characters follow 33 blanks and end at column 56; one space follows, which
  // leaves the cursor at 58.
  EXPECT_EQ(waiting->screen().column(), 58);
  EXPECT_EQ(waiting->pauses(), 1);
}

TEST(MainMenu, ChoicesAreRoundedAndInvalidOnesAreRefused) {
  struct Case {
    const char* keys;
    int invalidShown;
  };
  // Halves round to the even neighbour, so 7.5 and 8.5 both give 8 while 0.5 gives 0. Each k is
  // the single key that dismisses a refusal.
  const Case cases[] = {
      {"8.5\n", 0},        // rounds to 8
      {"7.5\n", 0},        // rounds to 8 as well
      {"0.5\nk8\n", 1},    // rounds to 0
      {"\nk8\n", 1},       // empty answer gives 0
      {"9\nk-1\nk8\n", 2},
  };
  for (const Case& c : cases) {
    test::ScopedVirtualConsole console;
    FileTable files;
    console->type(c.keys);
    runMainMenu(files);
    // Nothing may be left over: a refusal takes exactly one key, and choice 8 ends the menu
    // without another.
    EXPECT_EQ(console->keysLeft(), 0u) << c.keys;
    std::size_t shown = 0;
    for (std::size_t at = 0; (at = console->transcript().find("INVALID CHOICE - HIT ANY KEY TO RETRY", at)) !=
                             std::string::npos;
         ++at) {
      ++shown;
    }
    EXPECT_EQ(shown, std::size_t(c.invalidShown)) << c.keys;
    // The key after an invalid choice is not shown and does not reach the next prompt.
    EXPECT_EQ(console->transcript().find("ENTER CHOICE BY NUMBER: k"), std::string::npos) << c.keys;
    EXPECT_EQ(console->row(1), "") << c.keys;  // choice 8 clears the screen
  }
}

TEST(ScriptForm, AnswersFromAFileGiveTheTranscriptAndStatus) {
  test::TempDir dir;
  // The x answers the retry message and the 8 after it is the next choice.
  test::ScriptRun run = test::runScript("9\nx8\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.transcript.find("  K  E  S  T  R  E  L\n"), std::string::npos);
  EXPECT_NE(run.transcript.find("ENTER CHOICE BY NUMBER: 9\nINVALID CHOICE - HIT ANY KEY TO RETRY\n"),
            std::string::npos);
  EXPECT_NE(run.transcript.find("ENTER CHOICE BY NUMBER: 8\n"), std::string::npos);
  EXPECT_EQ(run.transcript.find("ENTER CHOICE BY NUMBER: x"), std::string::npos);
}

TEST(ScriptForm, CrLfAndBareCrEndLines) {
  test::TempDir dir;
  // CR LF must count as one line end. The second CR is then the retry key and 8 the choice; were
  // LF taken as that key, the CR would be an empty answer and the 8 would be lost as a retry key.
  test::ScriptRun run = test::runScript("9\r\n\r8\r");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.transcript.find("ENTER CHOICE BY NUMBER: 8\n"), std::string::npos);
}

TEST(ScriptForm, InputThatEndsEarlyEndsTheRunWithStatus2) {
  test::TempDir dir;
  // The refused 9 waits for a key that never comes.
  test::ScriptRun run = test::runScript("9\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("keyboard input ended"), std::string::npos);
  // One newline means the error text is a single line.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
}

TEST(ScriptForm, AnUntrappedFailureEndsWithTheReportAndStatus1) {
  test::TempDir dir;
  // An empty index is enough for the name to be accepted, so the failure comes from the coordinate
  // file and ends the run instead of asking again.
  test::writeText("BAD.NDX", "");
  std::filesystem::create_directory("BAD.LSF");  // the coordinate file cannot be opened
  test::ScriptRun run = test::runScript("1\nBAD\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(std::regex_search(run.transcript,
                                std::regex("ENTER INPUT DATA BASE NAME: BAD\n\nPath/File access error in module "
                                           "KESTREL  at address [0-9A-F]{4}:[0-9A-F]{4}\n")))
      << run.transcript;
  EXPECT_NE(run.transcript.find("\n\nHit any key to return to system\n"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
