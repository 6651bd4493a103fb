/*
 * Imports small interchange texts and checks the data base that comes out, or the error that ends
 * the import. Most tests go through the fixture: importFile writes the text, types the answers,
 * runs importAscii and reads the data base back, while failure wraps importFile to catch the error
 * and close the files. Several texts are kHead with entries added, and the expected record numbers
 * follow from five records for the title and corners, so positions start at record 6. The last
 * group of cases drives the whole program by script and matches its fatal error report.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "errors/run_error.h"
#include "menu/menu_choices.h"
#include "support/data_base_files.h"
#include "support/menu_run.h"
#include "support/raised_error.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::readDataBase;
using test::StoredDataBase;
using test::TestDataBase;
using test::TestEntry;

// The title and four corners make nine fields; they fill records 1 to 5 of the coordinate file, 8
// bytes each.
const char kHead[] =
    "ROUNDTRP\r\n"
    "  0.000   0.000\r\n"
    "100.000   0.000\r\n"
    "100.000  80.250\r\n"
    "  0.000  80.250\r\n";

// Three entries numbered 3, 7 and 9 in the file, the middle one without positions.
const char kEntries[] =
    "     3    2   12      4     -2\r\n"
    "                 1.125    10.000\r\n"
    "                -3.500   999.999\r\n"
    "     7    0  501      0      0\r\n"
    "     9    3  401      0      0\r\n"
    "                 5.000     5.000\r\n"
    "                 6.000     5.000\r\n"
    "                 5.000     5.000\r\n";

class ImportAscii : public ::testing::Test, protected test::MenuRun {
 protected:
  StoredDataBase importFile(const std::string& text, const std::string& base = "NEW") {
    test::writeText("IN.TXT", text);
    // Looked up before the import creates the file: the extra Y answers the overwrite question,
    // which is asked only for a data base that exists. Typed without need, it would stay unread.
    bool exists = std::filesystem::exists(base + ".NDX");
    console->type("IN.TXT\n" + base + "\n" + (exists ? "Y\n" : ""));
    importAscii(files);
    return readDataBase(base);
  }

  // The error number and message that end an import of `text` into NEW,
  // with the files closed as the run closes them on its way to the report.
  RunError failure(const std::string& text) {
    // When importAscii raises, importFile never reaches readDataBase, so callers look at the files
    // on disk themselves.
    std::optional<RunError> error = test::raisedRunError([&] { importFile(text); });
    files.closeAll();
    if (error) return *error;
    ADD_FAILURE() << "the import did not end the run";
    // ADD_FAILURE does not leave the function, so something must be returned; number 0 then fails
    // the caller's comparison with the expected error too.
    return RunError(0, CallSite::current());
  }
};

TEST_F(ImportAscii, EntriesAreRenumberedFromOneAndPackedFromRecordSix) {
  StoredDataBase db = importFile(std::string(kHead) + kEntries);
  EXPECT_EQ(db.header.entryCount, 3);
  EXPECT_EQ(db.header.secondValue, 1);
  // The five head records and 2 + 0 + 3 positions: 5 + 5 = 10.
  EXPECT_EQ(db.header.lastUsedRecord, 10);
  EXPECT_EQ(db.title, "ROUNDTRP");
  EXPECT_EQ(db.corners[2], (Position{100, 80.25f}));
  ASSERT_EQ(db.entries.size(), 3u);
  // Two positions from record 6 end at 6 + 2 - 1 = 7. The 3 that numbers this entry in the file is
  // not kept.
  EXPECT_EQ(db.entries[0].record, (EntryRecord{6, 7, 12, 4, -2}));
  EXPECT_EQ(db.entries[0].positions, (std::vector<Position>{{1.125f, 10}, {-3.5f, 999.999f}}));
  // No positions: lastRecord is firstRecord - 1 and the next entry starts at the same record.
  EXPECT_EQ(db.entries[1].record, (EntryRecord{8, 7, 501, 0, 0}));
  EXPECT_EQ(db.entries[2].record, (EntryRecord{8, 10, 401, 0, 0}));
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> nodes = test::readNodes("NEW", &nodeCount);
  // Entry 1 gives a node at each of its two ends, the entry without positions gives none, and the
  // closed polygon gives one where its ends meet: 2 + 0 + 1.
  ASSERT_EQ(nodeCount, 3);
  EXPECT_EQ(nodes[0].x, 1.125f);
  EXPECT_EQ(nodes[2].endCount, 2);  // the closed polygon at (5, 5)
  EXPECT_NE(console->transcript().find("OUTPUT DATA BASE HAS  3  ENTRIES\n"), std::string::npos);
  EXPECT_FALSE(files.isOpen(1) || files.isOpen(3) || files.isOpen(4));
}

TEST_F(ImportAscii, CommasAndOtherLineBreaksImportIdentically) {
  importFile(std::string(kHead) + kEntries, "LINES");
  std::string commas = std::string(kHead) +
                       "3,2,12,4,-2\r\n1.125,10,-3.5,999.999\r\n7,0,501,0,0\r\n9,3,401,0,0,5,5,6,5,5,5\r\n";
  importFile(commas, "COMMAS");
  // Line ends fall in the middle of entry heads and coordinate pairs here, so a reader that
  // expected a fixed set of fields on each line would fail.
  std::string spread = "ROUNDTRP\n0 0 100 0\n100 80.25 0\n80.25\n3\n2\n12 4\n-2 1.125 10 -3.5\n999.999 7 0 501\n"
                       "0 0 9 3 401 0 0 5 5\n6 5\n5\n5\n";
  importFile(spread, "SPREAD");
  for (const char* other : {"COMMAS", "SPREAD"}) {
    EXPECT_EQ(test::readBytes(std::string(other) + ".NDX"), test::readBytes("LINES.NDX")) << other;
    EXPECT_EQ(test::readBytes(std::string(other) + ".LSF"), test::readBytes("LINES.LSF")) << other;
  }
}

TEST_F(ImportAscii, AnExportedDataBaseComesBackRenumberedAndPacked) {
  TestDataBase in;
  in.title = "ROUNDTRP";
  // No coordinate in this test has more than three decimals; the exact comparisons below rely on
  // the exported text carrying each value without loss.
  in.corners = {{{-99.999f, 0.001f}, {999.999f, 0}, {999.999f, 500.5f}, {0, 500.5f}}};
  in.entries = {
      {12, {{123.457f, -45.5f}, {0.1f, 0.2f}}, 3, -4},
      {12, {}, 0, 0, true, 0, 2},  // firstRecord 0: not exported
      {150, {{7, 8}}, 99999, -99999},
      {320, {{1, 2}, {3, 4}, {5.125f, 6.875f}}},
  };
  test::writeDataBase("SRC", in);
  console->type("SRC\nOUT.TXT\n-1\n");
  exportAscii(files);
  StoredDataBase out = importFile(test::readText("OUT.TXT"));
  EXPECT_EQ(out.header.entryCount, 3);
  // Entries of 2, 1 and 3 positions are kept: 5 + 6 = 11.
  EXPECT_EQ(out.header.lastUsedRecord, 11);
  EXPECT_EQ(out.title, in.title);
  EXPECT_EQ(out.corners, in.corners);
  // Leaves out in.entries[1], the one that is not exported, so that index k means the same entry
  // on both sides.
  const TestEntry* kept[] = {&in.entries[0], &in.entries[2], &in.entries[3]};
  ASSERT_EQ(out.entries.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(out.entries[k].record.code, kept[k]->code);
    EXPECT_EQ(out.entries[k].record.valueA, kept[k]->valueA);
    EXPECT_EQ(out.entries[k].record.valueB, kept[k]->valueB);
    EXPECT_EQ(out.entries[k].positions, kept[k]->positions) << k;
  }
  // The two kept entries before it take records 6 to 7 and 8.
  EXPECT_EQ(out.entries[2].record.firstRecord, 9);
}

TEST_F(ImportAscii, ATitleAndCornersAloneGiveAnEmptyDataBase) {
  // The 0x1A byte ends the input. Were the junk after it read, it would begin an entry and the
  // import would not finish normally.
  StoredDataBase db = importFile(std::string(kHead) + "\x1a" "junk after the end\r\n");
  EXPECT_EQ(db.header.entryCount, 0);
  EXPECT_EQ(db.header.secondValue, 1);
  EXPECT_EQ(db.header.lastUsedRecord, 5);
  // Starts at -1 so that the 0 expected below can only come from the node file.
  std::int16_t nodeCount = -1;
  test::readNodes("NEW", &nodeCount);
  EXPECT_EQ(nodeCount, 0);
  EXPECT_NE(console->transcript().find("OUTPUT DATA BASE HAS  0  ENTRIES\n"), std::string::npos);
}

TEST_F(ImportAscii, ATitleWithACommaShiftsEveryLaterField) {
  // The comma ends the title, so 5 becomes the x of the first corner and each later number moves
  // one place on. The 7 completes the eight corner values.
  StoredDataBase db = importFile("AB,5\r\n1 2\r\n3 4\r\n5 6\r\n7\r\n");
  EXPECT_EQ(db.title.substr(0, 2), "AB");
  EXPECT_EQ(db.corners, (CornerPositions{{{5, 1}, {2, 3}, {4, 5}, {6, 7}}}));
  EXPECT_EQ(db.header.entryCount, 0);
}

TEST_F(ImportAscii, TheOutputIsAskedForOnlyAfterTheHeadOfTheFile) {
  // Only two of the eight corner values are present, so the head cannot be completed.
  RunError error = failure("ROUNDTRP\r\n1 2\r\n");
  EXPECT_EQ(error.number(), kInputPastEndOfFile);
  EXPECT_FALSE(std::filesystem::exists("NEW.NDX"));
  EXPECT_EQ(console->keysLeft(), 4u);  // "NEW" and Enter were never read
}

TEST_F(ImportAscii, AnEmptyOutputNameCreatesNothing) {
  test::writeText("IN.TXT", kHead);
  // Typed directly, since importFile would go on to read a data base that is not there.
  console->type("IN.TXT\n\n");
  importAscii(files);
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_FALSE(std::filesystem::exists("NEW.NDX"));
}

TEST_F(ImportAscii, ATruncatedFileEndsTheRunWithTheHeaderAsFirstWritten) {
  // The entry promises three positions and the file holds one.
  EXPECT_EQ(failure(std::string(kHead) + "     1    3   12      0      0\r\n  1.0 2.0\r\n").number(),
            kInputPastEndOfFile);
  StoredDataBase db = readDataBase("NEW");
  EXPECT_EQ(db.header.entryCount, 0);
  EXPECT_EQ(db.header.lastUsedRecord, 5);
  EXPECT_EQ(db.title, "ROUNDTRP");
  // The node file is made only once the entries have been read, so a run cut short leaves none.
  EXPECT_FALSE(std::filesystem::exists("NEW.NOD"));
}

TEST_F(ImportAscii, ABlankLineAfterTheLastPositionStartsOneMoreEntry) {
  // The blank line is read as an empty field, which opens a fourth entry; the file then ends
  // before the rest of its head.
  EXPECT_EQ(failure(std::string(kHead) + kEntries + "\r\n").number(), kInputPastEndOfFile);
}

TEST_F(ImportAscii, OverflowMarksAndOutOfRangeCountsEndTheRun) {
  EXPECT_EQ(failure(std::string(kHead) + "     1    1   12      0      0\r\n  %1000.000 2.0\r\n").number(),
            kTypeMismatch);
  // 40000 is above 32767, the most a 16-bit count holds. NEW.NDX is left from the failure above,
  // so importFile answers the overwrite question this time.
  EXPECT_EQ(failure(std::string(kHead) + "     1 40000   12      0      0\r\n").number(), kOverflow);
}

TEST_F(ImportAscii, ANegativeCountEndsTheRunAndLeavesEarlierEntriesIntact) {
  RunError error = failure(std::string(kHead) +
                           "     1    2   12      0      0\r\n  1 2\r\n  3 4\r\n"
                           "     2   -1   12      0      0\r\n  5 6\r\n");
  EXPECT_EQ(error.message(), "Negative position count in entry 2");
  // Nothing of the refused entry is written: two index records, two positions.
  EXPECT_EQ(test::readBytes("NEW.NDX").size(), 2u * 20u);
  // Five head records and the two positions of entry 1, 8 bytes each: 7 * 8 = 56.
  EXPECT_EQ(test::readBytes("NEW.LSF").size(), 7u * 8u);
  StoredDataBase db = readDataBase("NEW");
  // The header still counts no entries although entry 1 is on disk: its totals are not brought up
  // to date entry by entry.
  EXPECT_EQ(db.header.entryCount, 0);
  EXPECT_EQ(db.header.lastUsedRecord, 5);
  // Entry 1 and its positions stay as written: records 6 and 7.
  using test::singleBytes;
  std::vector<unsigned char> index = test::readBytes("NEW.NDX");
  std::vector<unsigned char> coordinates = test::readBytes("NEW.LSF");
  // Skips the 20-byte header record; an index record is five singles of 4 bytes.
  EXPECT_EQ(std::vector<unsigned char>(index.begin() + 20, index.end()), singleBytes({6, 7, 12, 0, 0}));
  // Skips the five head records, 5 * 8 = 40 bytes.
  EXPECT_EQ(std::vector<unsigned char>(coordinates.begin() + 40, coordinates.end()), singleBytes({1, 2, 3, 4}));
}

TEST_F(ImportAscii, AnEntryOfTheLargestCountIsReadWhole) {
  // 32767 positions: the loop counter must get past the count.
  std::string text = std::string(kHead) + "     1 32767   12      0      0\r\n";
  std::vector<Position> positions;
  for (int j = 0; j < 32767; ++j) {
    // Each pair is different, from (0, 0) to (766, 32), so a position lost, repeated or out of
    // order shows in the comparison.
    positions.push_back({float(j % 1000), float(j / 1000)});
    text += std::to_string(j % 1000) + " " + std::to_string(j / 1000) + "\r\n";
  }
  // A second entry shows that reading goes on at the right field after the long one.
  text += "     2    1  150      0      0\r\n  7 8\r\n";
  StoredDataBase db = importFile(text);
  EXPECT_EQ(db.header.entryCount, 2);
  EXPECT_EQ(db.header.lastUsedRecord, 5 + 32767 + 1);
  ASSERT_EQ(db.entries.size(), 2u);
  // 6 + 32767 - 1 = 32772, already more than a 16-bit integer holds, so record numbers must not be
  // narrowed to one.
  EXPECT_EQ(db.entries[0].record, (EntryRecord{6, 32772, 12, 0, 0}));
  EXPECT_EQ(db.entries[0].positions, positions);
  EXPECT_EQ(db.entries[1].positions, (std::vector<Position>{{7, 8}}));
}

// A data base written over starts empty: nothing of the longer one it
// replaces outlasts it, in any of its three files.
TEST_F(ImportAscii, ADataBaseWrittenOverKeepsNothingOfTheOldOne) {
  // 5000 bytes is longer than each of the new files, which take 80, 80 and 40, so any old tail
  // would show in the sizes.
  for (const char* name : {"NEW.NDX", "NEW.LSF", "NEW.NOD"}) test::writeText(name, std::string(5000, 'x'));
  StoredDataBase db = importFile(std::string(kHead) + kEntries);
  files.closeAll();
  EXPECT_EQ(db.header.entryCount, 3);
  // The header record and three entries.
  EXPECT_EQ(std::filesystem::file_size("NEW.NDX"), 4u * 20u);
  EXPECT_EQ(std::filesystem::file_size("NEW.LSF"), 10u * 8u);
  EXPECT_EQ(std::filesystem::file_size("NEW.NOD"), 4u * 10u);  // three nodes
}

// Record numbers are singles, exact up to 2^24: 512 entries of 32767
// positions end at record 16776709, and the 513th would pass 2^24. It ends
// the run with Overflow before any of it is written.
TEST_F(ImportAscii, AnEntryWhoseRecordsWouldPass2To24EndsTheRunWithOverflow) {
  std::string entry = "1 32767 10 0 0\n";
  for (int j = 0; j < 32767; ++j) entry += "1 2\n";
  std::string text(kHead);
  // The text comes to about 67 MB; reserving it at once avoids copying it again and again as it
  // grows.
  text.reserve(text.size() + 513 * entry.size());
  for (int k = 0; k < 513; ++k) text += entry;
  RunError error = failure(text);
  EXPECT_EQ(error.number(), kOverflow);
  // The header record and the 512 entries that fit. The 513th would have ended at 16776709 + 32767
  // = 16809476, past 16777216.
  EXPECT_EQ(std::filesystem::file_size("NEW.NDX"), 513u * 20u);
  EXPECT_EQ(std::filesystem::file_size("NEW.LSF"), 16776709u * 8u);
  std::vector<unsigned char> index = test::readBytes("NEW.NDX");
  EXPECT_EQ(std::vector<unsigned char>(index.end() - 20, index.end()),
            test::singleBytes({16776709 - 32766, 16776709, 10, 0, 0}));
}

// Whole runs of the program: the report names what is wrong, and the data
// base begun stays as first written.
TEST(ImportAsciiRuns, FailuresEndWithTheFatalErrorReport) {
  struct Case {
    const char* body;
    // Put into a regular expression as it stands, so a message with characters special there, such
    // as a dot or a parenthesis, would have to be escaped.
    const char* message;
  };
  const Case cases[] = {
      {"     1    3   12      0      0\r\n  1.0 2.0\r\n", "Input past end of file"},
      {"     1    1   12      0      0\r\n  %1000.000 2.0\r\n", "Type mismatch"},
      {"     1    1   12      0      0\r\n  1 2\r\n     2   -3   12      0      0\r\n",
       "Negative position count in entry 2"},
  };
  for (const Case& c : cases) {
    // A new directory for each case: with NEW.NDX left from the case before, the overwrite
    // question would take the next line of the script as its answer.
    test::TempDir dir;
    test::writeText("IN.TXT", std::string(kHead) + c.body);
    // The closing 8 would leave the menu normally; the error ends the run before it is used, hence
    // status 1.
    test::ScriptRun run = test::runScript("5\nIN.TXT\nNEW\n8\n");
    EXPECT_EQ(run.status, 1) << c.message;
    // The whole report line fits on one row of the screen.
    std::regex report("\n" + std::string(c.message) + " in module KESTREL  at address [0-9A-F]{4}:[0-9A-F]{4}\n");
    EXPECT_TRUE(std::regex_search(run.transcript, report)) << run.transcript;
    StoredDataBase db = readDataBase("NEW");
    EXPECT_EQ(db.header.entryCount, 0) << c.message;
    EXPECT_EQ(db.header.lastUsedRecord, 5) << c.message;
    EXPECT_EQ(db.title, "ROUNDTRP") << c.message;
    EXPECT_FALSE(std::filesystem::exists("NEW.NOD")) << c.message;
  }
}

TEST_F(ImportAscii, AMissingFileEndsTheRun) {
  // Only the input name is typed, as the error must come before the output name is asked for.
  console->type("NOSUCH.TXT\n");
  EXPECT_EQ(test::raisedError([&] { importAscii(files); }), kFileNotFound) << "a missing file was imported";
}

}  // namespace
}  // namespace kestrel
