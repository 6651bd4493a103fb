#include "prompts/data_base_prompts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "files/random_file.h"
#include "numbered_files/numbered_opens.h"
#include "support/menu_run.h"
#include "text/text_file.h"

namespace kestrel {
namespace {

using test::writeText;

// The name a prompt opened, or none when it was abandoned.
std::optional<std::string> nameOf(const std::optional<NamedDataBase>& opened) {
  // Keeps an abandoned prompt apart from a data base whose name is empty.
  if (!opened) return std::nullopt;
  return opened->name;
}

class DataBasePrompts : public ::testing::Test, protected test::MenuRun {};

// Each call clears the screen before asking. That removes OLD TEXT, and it leaves the second
// prompt on row 1 instead of below the first.
TEST_F(DataBasePrompts, AnEmptyAnswerOpensNothingAfterClearingTheScreen) {
  console->screen().put("OLD TEXT");
  console->type("\n\n");
  EXPECT_EQ(nameOf(askInputDataBase(files)), std::nullopt);
  EXPECT_EQ(nameOf(askOutputDataBase(files)), std::nullopt);
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(files.isOpen(n)) << n;
  EXPECT_EQ(console->row(1), "ENTER OUTPUT DATA BASE NAME:");
  EXPECT_EQ(console->row(2), "");
}

TEST_F(DataBasePrompts, AMissingInputIsReportedAndAskedForAgainWithoutClearing) {
  writeText("MAP.LSF", "");  // only the coordinate file: refused like a missing data base
  writeText("GOOD.NDX", "");
  console->type("MAP\nkGOOD\n");
  std::optional<NamedDataBase> input = askInputDataBase(files);
  EXPECT_EQ(nameOf(input), "GOOD");
  EXPECT_EQ(console->row(1), "ENTER INPUT DATA BASE NAME: MAP");
  EXPECT_EQ(console->row(2), "AN ERROR HAS OCCURRED OPENING DATA BASE MAP");
  EXPECT_EQ(console->row(3), "CHECK DATA BASE NAME. HIT ANY KEY TO RETRY");
  EXPECT_EQ(console->row(4), "ENTER INPUT DATA BASE NAME: GOOD");
  EXPECT_TRUE(files.isOpen(1));
  EXPECT_TRUE(files.isOpen(2));
  // The handles given are the table's files 1 and 2.
  ASSERT_TRUE(input);
  EXPECT_EQ(&input->files.index, &files.as<RandomFile>(1));
  EXPECT_EQ(&input->files.coordinates, &files.as<RandomFile>(2));
  EXPECT_FALSE(std::filesystem::exists("GOOD.LSF"));  // read as empty, not created
  EXPECT_EQ(input->files.coordinates.recordsHeld(), 0u);
}

TEST_F(DataBasePrompts, ANewOutputIsAcceptedAtOnce) {
  console->type("FRESH\n");
  std::optional<NamedDataBase> output = askOutputDataBase(files);
  EXPECT_EQ(nameOf(output), "FRESH");
  EXPECT_TRUE(files.isOpen(3));
  EXPECT_TRUE(files.isOpen(4));
  ASSERT_TRUE(output);
  EXPECT_EQ(&output->files.index, &files.as<RandomFile>(3));
  EXPECT_EQ(&output->files.coordinates, &files.as<RandomFile>(4));
  EXPECT_EQ(console->row(2), "");
}

TEST_F(DataBasePrompts, AnExistingOutputNeedsAYes) {
  writeText("OLD.NDX", "");
  // N, n, YES and an empty answer all lead back to the name prompt; of the five answers only y is
  // accepted. Each round fills three rows, so the fifth question stands on row 5 * 3 = 15.
  console->type("OLD\nN\nOLD\nn\nOLD\nYES\nOLD\n\nOLD\ny\n");
  EXPECT_EQ(nameOf(askOutputDataBase(files)), "OLD");
  EXPECT_EQ(console->row(1), "ENTER OUTPUT DATA BASE NAME: OLD");
  EXPECT_EQ(console->row(2), "A FILE WITH THE NAME OF OLD ALREADY EXISTS");
  EXPECT_EQ(console->row(3), "DO YOU WANT TO CONTINUE(Y/N)? N");
  EXPECT_EQ(console->row(4), "ENTER OUTPUT DATA BASE NAME: OLD");
  EXPECT_EQ(console->row(15), "DO YOU WANT TO CONTINUE(Y/N)? y");
  EXPECT_TRUE(files.isOpen(3));
}

TEST_F(DataBasePrompts, AnOutputInAMissingDirectoryGivesError76) {
  // After the key k, the empty line abandons the repeated prompt; without it the prompt would
  // still be waiting for a name.
  console->type("NODIR/OUT\nk\n");
  EXPECT_EQ(nameOf(askOutputDataBase(files)), std::nullopt);
  EXPECT_EQ(console->row(2), "AN ERROR       76            HAS OCCURRED (SEE BASICA MANUAL)");
  EXPECT_EQ(console->row(3), "HIT ANY KEY TO RETRY");
  EXPECT_EQ(console->row(4), "ENTER OUTPUT DATA BASE NAME:");
}

TEST_F(DataBasePrompts, AnOutputThatIsADirectoryGivesError75) {
  // The directory bears the full index file name, so it is opening DIR that fails. The error
  // appears on row 2, where the question about an existing file would otherwise stand.
  std::filesystem::create_directory("DIR.NDX");
  console->type("DIR\nk\n");
  EXPECT_EQ(nameOf(askOutputDataBase(files)), std::nullopt);
  EXPECT_EQ(console->row(2), "AN ERROR       75            HAS OCCURRED (SEE BASICA MANUAL)");
}

TEST_F(DataBasePrompts, TheInputDataBaseIsRefusedAsOutputHoweverItIsSpelled) {
  writeText("SAME.NDX", "");
  // The directory sub has to exist for ./sub/../SAME to lead to the same file on disk.
  std::filesystem::create_directory("sub");
  console->type("SAME\nSAME\nk./sub/../SAME\nkOTHER\n");
  std::optional<NamedDataBase> input = askInputDataBase(files);
  ASSERT_EQ(nameOf(input), "SAME");
  EXPECT_EQ(nameOf(askOutputDataBase(files, &*input)), "OTHER");
  EXPECT_EQ(console->row(1), "ENTER OUTPUT DATA BASE NAME: SAME");
  // The refusal comes before any question about overwriting, although SAME.NDX exists. Message and
  // key request share a row, so each refused name takes two rows.
  EXPECT_EQ(console->row(2), "INPUT AND OUTPUT DATA BASE MUST DIFFER. HIT ANY KEY TO RETRY");
  EXPECT_EQ(console->row(3), "ENTER OUTPUT DATA BASE NAME: ./sub/../SAME");
  EXPECT_EQ(console->row(4), "INPUT AND OUTPUT DATA BASE MUST DIFFER. HIT ANY KEY TO RETRY");
  EXPECT_EQ(console->row(5), "ENTER OUTPUT DATA BASE NAME: OTHER");
  EXPECT_TRUE(files.isOpen(1));
  EXPECT_TRUE(files.isOpen(3));
}

// An output that another run is writing (it holds the writer's lock) is
// refused with Permission denied, the number for a file locked by another
// user, through the error line the prompt shows for any refusal but 53; the
// data base is left as the other run has it.
TEST_F(DataBasePrompts, AnOutputAnotherRunIsWritingGivesError70) {
  writeText("BUSY.NDX", "its own bytes");
  int writer = ::open("BUSY.NDX", O_RDWR);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  console->type("BUSY\nk\n");
  EXPECT_EQ(nameOf(askOutputDataBase(files)), std::nullopt);
  EXPECT_EQ(console->row(2), "AN ERROR       70            HAS OCCURRED (SEE BASICA MANUAL)");
  EXPECT_EQ(console->row(3), "HIT ANY KEY TO RETRY");
  EXPECT_EQ(test::readText("BUSY.NDX"), "its own bytes");
  ::close(writer);
  // Once the other run has finished, the data base is an existing one.
  console->type("BUSY\nY\n");
  EXPECT_EQ(nameOf(askOutputDataBase(files)), "BUSY");
}

// A run may not write what it reads: an output whose files are among those
// open (an ASCII file being imported) or those of the input under other
// names is refused with File already open.
TEST_F(DataBasePrompts, AnOutputOverAFileTheRunReadsGivesError55) {
  writeText("MAP.NDX", "");
  writeText("MAP.LSF", "  text being imported\r\n");
  openTextFile(files, 1, "MAP.LSF", TextMode::kInput);
  console->type("MAP\nk\n");
  EXPECT_EQ(nameOf(askOutputDataBase(files)), std::nullopt);
  EXPECT_EQ(console->row(2), "AN ERROR       55            HAS OCCURRED (SEE BASICA MANUAL)");
  files.close(1);

  writeText("IN.NDX", "");
  writeText("IN.NOD", "nodes");
  std::filesystem::create_hard_link("IN.NOD", "OTHER.NOD");
  console->type("IN\nOTHER\nk\n");
  std::optional<NamedDataBase> input = askInputDataBase(files);
  ASSERT_TRUE(input);
  EXPECT_EQ(nameOf(askOutputDataBase(files, &*input)), std::nullopt);
  EXPECT_EQ(console->row(2), "AN ERROR       55            HAS OCCURRED (SEE BASICA MANUAL)");
  EXPECT_EQ(test::readText("IN.NOD"), "nodes");
}

// Once both names are given the output's three files start empty, so that
// nothing of a longer data base written over outlasts the new one; an
// operation abandoned at the input prompt leaves the data base as it was.
TEST_F(DataBasePrompts, TheOutputStartsEmptyOnlyWhenTheOperationGoesOn) {
  writeText("IN.NDX", "");
  for (const char* name : {"OLD.NDX", "OLD.LSF", "OLD.NOD"}) writeText(name, std::string(1000, 'x'));
  console->type("\nOLD\nY\n");
  EXPECT_FALSE(askDataBases(files));
  for (const char* name : {"OLD.NDX", "OLD.LSF", "OLD.NOD"}) EXPECT_EQ(std::filesystem::file_size(name), 1000u) << name;

  console->type("IN\nOLD\nY\n");
  std::optional<DataBasePair> bases = askDataBases(files);
  ASSERT_TRUE(bases);
  EXPECT_EQ(bases->output.files.index.recordsHeld(), 0u);
  EXPECT_EQ(bases->output.files.coordinates.recordsHeld(), 0u);
  closeDataBases(files);
  for (const char* name : {"OLD.NDX", "OLD.LSF", "OLD.NOD"}) EXPECT_EQ(std::filesystem::file_size(name), 0u) << name;
}

TEST_F(DataBasePrompts, ClosingTheDataBasesFreesTheirNumbers) {
  writeText("IN.NDX", "");
  // The last y is needed because the first round has already created OUT.
  console->type("IN\nOUT\nIN\nOUT\ny\n");
  std::optional<NamedDataBase> input = askInputDataBase(files);
  ASSERT_TRUE(input);
  askOutputDataBase(files, &*input);
  closeDataBases(files);
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(files.isOpen(n)) << n;
  // Asking again works only if numbers 1 to 4 are free, so this goes further than the loop above:
  // the numbers can really be used a second time.
  std::optional<NamedDataBase> again = askInputDataBase(files);
  EXPECT_EQ(nameOf(again), "IN");
  ASSERT_TRUE(again);
  EXPECT_EQ(nameOf(askOutputDataBase(files, &*again)), "OUT");
}

}  // namespace
}  // namespace kestrel
