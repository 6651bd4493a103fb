/*
 * Exercises name prompts that return the chosen name as a plain string, empty when the user gives
 * up, and keep the opened files in a table reached through free functions. Keys are typed ahead on
 * a virtual console, and the tests then compare screen rows and open file numbers: 1 and 2 for the
 * input, 3 and 4 for the output. The output prompt takes no argument, so it must find the current
 * input by itself, and files left open would carry over into later tests.
 */
#include "prompts/data_base_prompts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "textio/files/file_table.h"
#include "support/virtual_console.h"

namespace kestrel {
namespace {

using testing::TempDir;
using testing::writeText;

class DataBasePrompts : public ::testing::Test {
 protected:
  // The open files belong to no member of the fixture, so they are closed here, before console_
  // and dir_ are destroyed.
  void TearDown() override { closeAllFiles(); }
  TempDir dir_;
  ScopedVirtualConsole console_;
};

TEST_F(DataBasePrompts, AnEmptyAnswerOpensNothingAfterClearingTheScreen) {
  console_->screen().put("OLD TEXT");
  // One empty line for each of the two prompts below.
  console_->type("\n\n");
  EXPECT_EQ(askInputDataBase(), "");
  EXPECT_EQ(askOutputDataBase(), "");
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(isFileOpen(n)) << n;
  EXPECT_EQ(console_->row(1), "ENTER OUTPUT DATA BASE NAME:");
  EXPECT_EQ(console_->row(2), "");
}

TEST_F(DataBasePrompts, AMissingInputIsReportedAndAskedForAgainWithoutClearing) {
  // A lone coordinate file does not make a data base, while a lone index file does: GOOD is
  // accepted and its coordinate file is added.
  writeText("MAP.LSF", "");  // only the coordinate file: refused like a missing data base
  writeText("GOOD.NDX", "");
  console_->type("MAP\nkGOOD\n");
  EXPECT_EQ(askInputDataBase(), "GOOD");
  EXPECT_EQ(console_->row(1), "ENTER INPUT DATA BASE NAME: MAP");
  EXPECT_EQ(console_->row(2), "AN ERROR HAS OCCURRED OPENING DATA BASE MAP");
  EXPECT_EQ(console_->row(3), "CHECK DATA BASE NAME. HIT ANY KEY TO RETRY");
  EXPECT_EQ(console_->row(4), "ENTER INPUT DATA BASE NAME: GOOD");
  EXPECT_TRUE(isFileOpen(1));
  EXPECT_TRUE(isFileOpen(2));
  EXPECT_TRUE(std::filesystem::exists("GOOD.LSF"));  // created empty
}

TEST_F(DataBasePrompts, ANewOutputIsAcceptedAtOnce) {
  console_->type("FRESH\n");
  EXPECT_EQ(askOutputDataBase(), "FRESH");
  EXPECT_TRUE(isFileOpen(3));
  EXPECT_TRUE(isFileOpen(4));
  // An empty second row shows that no confirmation was asked for a name not yet in use.
  EXPECT_EQ(console_->row(2), "");
}

TEST_F(DataBasePrompts, AnExistingOutputNeedsAYes) {
  writeText("OLD.NDX", "");
  // The answers come in pairs of name and reply. Even YES is turned down, as the reply has to be
  // the single letter.
  console_->type("OLD\nN\nOLD\nn\nOLD\nYES\nOLD\n\nOLD\ny\n");
  EXPECT_EQ(askOutputDataBase(), "OLD");
  EXPECT_EQ(console_->row(1), "ENTER OUTPUT DATA BASE NAME: OLD");
  EXPECT_EQ(console_->row(2), "A FILE WITH THE NAME OF OLD ALREADY EXISTS");
  EXPECT_EQ(console_->row(3), "DO YOU WANT TO CONTINUE(Y/N)? N");
  EXPECT_EQ(console_->row(4), "ENTER OUTPUT DATA BASE NAME: OLD");
  EXPECT_EQ(console_->row(15), "DO YOU WANT TO CONTINUE(Y/N)? y");
  EXPECT_TRUE(isFileOpen(3));
}

TEST_F(DataBasePrompts, AnOutputInAMissingDirectoryGivesError76) {
  // The k dismisses the error and the empty line then gives up, which is why the result is an
  // empty string.
  console_->type("NODIR/OUT\nk\n");
  EXPECT_EQ(askOutputDataBase(), "");
  EXPECT_EQ(console_->row(2), "AN ERROR       76            HAS OCCURRED (SEE BASICA MANUAL)");
  EXPECT_EQ(console_->row(3), "HIT ANY KEY TO RETRY");
  EXPECT_EQ(console_->row(4), "ENTER OUTPUT DATA BASE NAME:");
}

TEST_F(DataBasePrompts, AnOutputThatIsADirectoryGivesError75) {
  // A directory in the place of the index file gives error 75, while a missing parent directory
  // gives 76.
  std::filesystem::create_directory("DIR.NDX");
  console_->type("DIR\nk\n");
  EXPECT_EQ(askOutputDataBase(), "");
  EXPECT_EQ(console_->row(2), "AN ERROR       75            HAS OCCURRED (SEE BASICA MANUAL)");
}

TEST_F(DataBasePrompts, TheInputDataBaseIsRefusedAsOutputHoweverItIsSpelled) {
  writeText("SAME.NDX", "");
  std::filesystem::create_directory("sub");
  console_->type("SAME\nSAME\nk./sub/../SAME\nkOTHER\n");
  EXPECT_EQ(askInputDataBase(), "SAME");
  // The input is still open under numbers 1 and 2 at this point. Both spellings of SAME must be
  // refused before OTHER is accepted.
  EXPECT_EQ(askOutputDataBase(), "OTHER");
  EXPECT_EQ(console_->row(1), "ENTER OUTPUT DATA BASE NAME: SAME");
  EXPECT_EQ(console_->row(2), "INPUT AND OUTPUT DATA BASE MUST DIFFER. HIT ANY KEY TO RETRY");
  EXPECT_EQ(console_->row(3), "ENTER OUTPUT DATA BASE NAME: ./sub/../SAME");
  EXPECT_EQ(console_->row(4), "INPUT AND OUTPUT DATA BASE MUST DIFFER. HIT ANY KEY TO RETRY");
  EXPECT_EQ(console_->row(5), "ENTER OUTPUT DATA BASE NAME: OTHER");
  // Refusing an output must leave the input open.
  EXPECT_TRUE(isFileOpen(1));
  EXPECT_TRUE(isFileOpen(3));
}

TEST_F(DataBasePrompts, ClosingTheDataBasesFreesTheirNumbers) {
  writeText("IN.NDX", "");
  // Two full rounds of answers; only the second needs a y, since OUT exists by then.
  console_->type("IN\nOUT\nIN\nOUT\ny\n");
  askInputDataBase();
  askOutputDataBase();
  // Without this call the input from the first round would still hold its file numbers when the
  // second round begins.
  closeDataBases();
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(isFileOpen(n)) << n;
  EXPECT_EQ(askInputDataBase(), "IN");
  EXPECT_EQ(askOutputDataBase(), "OUT");
}

}  // namespace
}  // namespace kestrel
