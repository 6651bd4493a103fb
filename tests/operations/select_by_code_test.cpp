/*
 * Checks that selecting entries by code copies the right ones from the data base IN to OUT, with
 * their positions closed up, and builds the node table of the result. The menu tests share a
 * fixture that writes IN, types the answers to the prompts, runs selectByCode and reads OUT back.
 * One test drives the real program and compares the three output files byte for byte. The last
 * test holds Selection against a plain loop over every entry: both run on the same input under the
 * same size limit, and their errors, files and nodes must agree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "database/coding.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "files/random_file.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_table.h"
#include "numbered_files/numbered_opens.h"
#include "operations/select_by_code.h"
#include "support/data_base_files.h"
#include "support/menu_run.h"
#include "support/run_binary.h"
#include "support/size_limit.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::readDataBase;
using test::StoredDataBase;
using test::TestDataBase;
using test::TestEntry;

// Each test starts with a newly written IN, and console and files come from MenuRun. The first
// four entries hold 2, 3, 1 and 1 positions, so their positions take coordinate records 6-7, 8-10,
// 11 and 12. Several expected values below rest on this layout, so a changed or added entry shifts
// them.
class SelectByCode : public ::testing::Test, protected test::MenuRun {
 protected:
  void SetUp() override {
    TestDataBase db;
    db.title = "SELTEST";
    db.corners = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    db.header.secondValue = 5;
    // The values of an entry are its code, positions, valueA and valueB; after true come a
    // firstRecord and lastRecord that are stored as given, which is how the entries with odd
    // record numbers are made.
    db.entries = {
        {12, {{1, 1}, {2, 2}}, 3, 4},
        {5, {{5, 5}, {6, 5}, {7, 5}}},
        {12, {{9, 9}}, -1, 2.5f},
        {12.5f, {{3, 3}}},
        {12, {}, 0, 0, true, 0, 0},            // firstRecord 0: never copied
        {12, {}, 0, 0, true, -6, -6},          // negative firstRecord: never copied
        {5, {}, 0, 0, true, 20, 19},           // no positions
    };
    test::writeDataBase("IN", db);
  }

  // The codes must end with 0 or a negative code, as the prompt is repeated until one comes. A
  // second call in the same test finds OUT.NDX on disk and has to answer one more prompt with Y;
  // without it the first code would be taken as that answer.
  StoredDataBase select(const std::string& codes) {
    bool exists = std::filesystem::exists("OUT.NDX");
    console->type("IN\nOUT\n" + std::string(exists ? "Y\n" : "") + codes);
    selectByCode(files);
    return readDataBase("OUT");
  }

  std::vector<float> codesOf(const StoredDataBase& db) {
    std::vector<float> codes;
    for (const auto& e : db.entries) codes.push_back(e.record.code);
    return codes;
  }
};

TEST_F(SelectByCode, ZeroAtOnceGivesAnEmptyDataBaseWithTheInputsTitleAndCorners) {
  StoredDataBase out = select("0\n");
  EXPECT_EQ(out.header.entryCount, 0);
  EXPECT_EQ(out.header.secondValue, 5);
  // The title and the four corners fill coordinate records 1 to 5, so an output without positions
  // has 5 as its last used record and the first position copied goes to record 6.
  EXPECT_EQ(out.header.lastUsedRecord, 5);
  EXPECT_EQ(out.title, "SELTEST ");
  EXPECT_EQ(out.corners[2], (Position{10, 10}));
  // Starting from -1 shows that the 0 checked below was read from the node file and is not just
  // the initial value.
  std::int16_t nodes = -1;
  test::readNodes("OUT", &nodes);
  EXPECT_EQ(nodes, 0);
  EXPECT_NE(console->transcript().find("OUTPUT DATA BASE HAS  0  ENTRIES\n"), std::string::npos);
}

TEST_F(SelectByCode, MinusOneCopiesEveryEntryWithAPositiveFirstRecordInOrder) {
  StoredDataBase out = select("-1\n");
  EXPECT_EQ(codesOf(out), (std::vector<float>{12, 5, 12, 12.5f, 5}));
  EXPECT_EQ(out.entries[0].record, (EntryRecord{6, 7, 12, 3, 4}));
  EXPECT_EQ(out.entries[1].record, (EntryRecord{8, 10, 5, 0, 0}));
  EXPECT_EQ(out.entries[1].positions, (std::vector<Position>{{5, 5}, {6, 5}, {7, 5}}));
  EXPECT_EQ(out.entries[2].record, (EntryRecord{11, 11, 12, -1, 2.5f}));
  // The entry without positions gets firstRecord L + 1 and lastRecord L.
  EXPECT_EQ(out.entries[4].record, (EntryRecord{13, 12, 5, 0, 0}));
  EXPECT_EQ(out.header.lastUsedRecord, 12);
  // Codes 12 and 12.5 are line codes too. The entry without positions has its first end beyond
  // the coordinate file, read as (0, 0), and its last end at record 12, the position (3, 3).
  EXPECT_EQ(test::readNodes("OUT"), (std::vector<NodeRecord>{{1, 1, 1}, {2, 2, 1}, {5, 5, 1}, {7, 5, 1},
                                                                 {9, 9, 2}, {3, 3, 3}, {0, 0, 1}}));
}

TEST_F(SelectByCode, CodesAreAskedUntilZeroOrANegativeCode) {
  // Each code is a pass of its own that appends to the output: 12 matches two entries, so asking
  // it twice gives four, the same two in the same order again.
  EXPECT_EQ(codesOf(select("12\n12\n0\n")), (std::vector<float>{12, 12, 12, 12}));
  // The pass for 12.5 copies one entry, then -7 copies all five usable ones and ends the asking
  // without a 0.
  EXPECT_EQ(codesOf(select("12.5\n-7\n")), (std::vector<float>{12.5f, 12, 5, 12, 12.5f, 5}));
  // 13 matches nothing and X is not a number, so the prompt comes again; neither ends the run, and
  // 5 still finds both of its entries, the one without positions included.
  EXPECT_EQ(codesOf(select("13\nX\n5\n0\n")), (std::vector<float>{5, 5}));
  EXPECT_NE(console->transcript().find("ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): X\n\nRedo from start\n"),
            std::string::npos);
}

TEST_F(SelectByCode, AnEntryWhoseLastRecordLiesBelowItsFirstIsCopiedWithoutPositions) {
  TestDataBase db;
  // The second entry has a count of 3 - 7 + 1 = -3, which must be taken as 0. Added as it is, it
  // would move the last used record from 7 back to 4, and the third entry would be written from
  // record 5 on, over the first entry's positions.
  db.entries = {{5, {{1, 1}, {2, 2}}}, {5, {}, 0, 0, true, 7, 3}, {5, {{3, 3}}}};
  db.entries[2].explicitRecords = true;
  db.entries[2].firstRecord = db.entries[2].lastRecord = 8;
  test::writeDataBase("IN", db);
  StoredDataBase out = select("-1\n");
  ASSERT_EQ(out.entries.size(), 3u);
  EXPECT_EQ(out.entries[1].record.firstRecord, 8);
  EXPECT_EQ(out.entries[1].record.lastRecord, 7);
  EXPECT_EQ(out.entries[2].record.firstRecord, 8);
  EXPECT_EQ(out.entries[2].positions, (std::vector<Position>{{3, 3}}));
  EXPECT_EQ(out.entries[0].positions, (std::vector<Position>{{1, 1}, {2, 2}}));
}

TEST_F(SelectByCode, AnEntryOfAsManyPositionsAsACountHoldsIsCopiedWhole) {
  TestDataBase db;
  db.entries.push_back({150, {}});
  // 32767 is the largest value of a 16-bit count. The integer division makes every position
  // different, so a shifted or repeated record shows up. The positions fill records 6 to 32772,
  // past what 16 bits hold, and the entry after them shows that the copying goes on from there.
  for (int j = 0; j < 32767; ++j) db.entries[0].positions.push_back({float(j % 91), float(j / 91)});
  db.entries.push_back({150, {{1, 2}}});
  test::writeDataBase("IN", db);
  StoredDataBase out = select("-1\n");
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_EQ(out.entries[0].record.lastRecord, 32772);
  EXPECT_EQ(out.entries[0].positions, db.entries[0].positions);
  EXPECT_EQ(out.entries[1].positions, (std::vector<Position>{{1, 2}}));
}

// An empty input name and an empty output name are tried in turn. Either must leave file numbers 1
// to 7 closed, since a number still in use would get in the way of the next run, which the last
// check makes.
TEST_F(SelectByCode, AbandoningAPromptLeavesNothingOpenAndWritesNothing) {
  console->type("\nOUT\n");
  selectByCode(files);
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(files.isOpen(n));
  console->type("IN\n\n");
  selectByCode(files);
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(files.isOpen(n));
  EXPECT_EQ(console->transcript().find("OUTPUT DATA BASE HAS"), std::string::npos);
  EXPECT_EQ(select("0\n").header.entryCount, 0);  // the next run opens at once
}

TEST_F(SelectByCode, AHeaderClaimingBillionsOfEntriesStopsWhereTheCounterStopsGrowing) {
  std::vector<unsigned char> index = test::readBytes("IN.NDX");
  // The entry count is the first value of the header. A single can't count past 16777216, because
  // adding 1 gives 16777216 again, so a loop that waits for its counter to pass 1e30 would not
  // end.
  encodeMbfSingle(1e30f, index.data());
  test::writeBytes("IN.NDX", index);
  StoredDataBase out = select("7\n0\n");  // code 7 matches nothing, so every record is zeros
  EXPECT_EQ(out.header.entryCount, 0);
}

TEST(SelectScript, WritesTheExpectedBytesThroughTheRealProgram) {
  test::TempDir dir;
  TestDataBase db;
  db.title = "ROADS";
  db.corners = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
  db.entries = {{5, {{0, 0}, {1, 0.5f}}, 1, 2}, {150, {{3, 3}}}, {5, {{1, 0.5f}, {4, 4}}, 0, -1}};
  test::writeDataBase("IN", db);
  // The leading 1 is the menu choice that starts the select, 5 and 0 are codes, and 8 is the menu
  // choice made after the select has ended.
  test::ScriptRun run = test::runScript("1\nIN\nOUT\n5\n0\n8\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.transcript.find("ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): 5\n"
                                "ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): 0\n"
                                "OUTPUT DATA BASE HAS  2  ENTRIES\n"),
            std::string::npos)
      << run.transcript;

  // Header (2, 5, 9) and, in bytes 13-20, what the index buffer last held: entry 2's valueA and valueB.
  EXPECT_EQ(test::readBytes("OUT.NDX"), test::indexFileBytes({2, 5, 9}, {0, -1}, {{6, 7, 5, 1, 2}, {8, 9, 5, 0, -1}}));
  EXPECT_EQ(test::readBytes("OUT.LSF"),
            test::coordinateFileBytes("ROADS", db.corners, {{0, 0}, {1, 0.5f}, {1, 0.5f}, {4, 4}}));
  // The two copied lines share the end (1, 0.5), the last position of one and the first of the
  // other, so that node counts 2; the entry of code 150 was not selected and adds none.
  EXPECT_EQ(test::readBytes("OUT.NOD"), test::nodeFileBytes(3, {{0, 0, 1}, {1, 0.5f, 2}, {4, 4, 1}}));
}

// What a select of several codes leaves: the error it ended with, the
// output's files as closed after it and the node table it built.
struct SelectOutcome {
  int error = 0;
  std::vector<unsigned char> index, coordinates;
  std::vector<NodeRecord> nodes;
  bool operator==(const SelectOutcome&) const = default;
};

// Runs one way of selecting on fresh output files and returns all it left. Both outputs are
// removed first, so nothing of an earlier trial can stay in them, and the bytes are read only
// after the files are closed, when buffered records have been written.
template <class Select>
SelectOutcome selectUnder(const std::string& output, rlim_t limit, const Select& select) {
  std::filesystem::remove(output + ".NDX");
  std::filesystem::remove(output + ".LSF");
  SelectOutcome outcome;
  FileTable files;
  DataBaseFiles in{openRandomFile(files, 1, "IN.NDX", 20), openRandomFile(files, 2, "IN.LSF", 8)};
  DataBaseFiles out{openRandomFile(files, 3, output + ".NDX", 20), openRandomFile(files, 4, output + ".LSF", 8)};
  // When select raises an error the assignment is skipped and nodes stays empty, so two runs
  // stopped by the same error still compare equal there.
  outcome.error = test::withSizeLimit(limit, [&] { outcome.nodes = select(in, out); });
  // Closing can write what is still buffered and so meet the size limit itself. Its error counts
  // only if the select had none: the first error is the one kept.
  int closing = test::withSizeLimit(limit, [&] { files.closeAll(); });
  if (outcome.error == 0) outcome.error = closing;
  outcome.index = test::readBytes(output + ".NDX");
  outcome.coordinates = test::readBytes(output + ".LSF");
  return outcome;
}

// The codes in turn, each a pass over every entry through the record routines.
std::vector<NodeRecord> selectRecordByRecord(const DataBaseFiles& in, const DataBaseFiles& out,
                                             const std::vector<float>& codes) {
  DataBaseHead head = readHeader(in);
  float count = 0, lastUsed = 5;
  for (float code : codes) {
    float bound = lastHeldEntry(in, head.header.entryCount);
    for (float k = 1; k <= bound; k = k + 1.0f) {
      EntryRecord e = readEntry(in, k);
      if (!(e.firstRecord > 0 && (code < 0 || code == e.code))) continue;
      std::int16_t n = positionCount(e);
      if (n < 0) n = 0;
      // The positions are renumbered to follow the last used record: with 5 used, three positions
      // go to records 6 to 8. With none, first is 6 and lastUsed stays 5, which is how an empty
      // entry is stored.
      float first = lastUsed + 1.0f;
      for (int j = 1; j <= n; ++j) writePosition(out, first + float(j) - 1.0f, readPosition(in, e.firstRecord + float(j) - 1.0f));
      lastUsed = float(n) + lastUsed;
      count = count + 1.0f;
      writeEntry(out, count, {first, lastUsed, e.code, e.valueA, e.valueB});
    }
  }
  // The header comes last, as the count and the last used record are known only now; a run stopped
  // earlier leaves no header from here.
  writeHeader(out, count, 5, lastUsed, HeaderPart::kWithTitleAndCorners, head.title, head.corners);
  return buildNodeTableRecordByRecord(out, count);
}

// After the first code a select goes straight to the entries of each code;
// it must write what a pass over every entry for each code writes: for
// codes asked twice, codes that match nothing, many codes (which file the
// entries by code), a last -1, damaged entries and size limits that stop it.
TEST(SelectOfManyCodes, WritesWhatAPassOverEveryEntryForEachCodeWrites) {
  test::TempDir dir;
  // The fixed seed makes every run of the test use the same entries, codes and limits. All of them
  // are drawn from this one generator, so one draw added or removed changes everything after it.
  std::mt19937 random(7);
  TestDataBase db;
  for (int k = 0; k < 120000; ++k) {
    std::vector<Position> positions;
    for (int j = 0; j < int(random() % 6); ++j) positions.push_back({float(random() % 50), float(random() % 40)});
    db.entries.push_back({float(1 + random() % 24), positions, float(k % 31), -0.5f});
  }
  db.entries[100] = {7, {}, 0, 0, true, 0, 0};           // not in use
  db.entries[2000] = {7, {}, 0, 0, true, 12, 3};         // a count below zero
  db.entries[4000] = {7, {}, 0, 0, true, 1e6f, 1e6f};    // records past the end of the file
  db.entries[6000] = {7, {}, 0, 0, true, 10.5f, 12.5f};  // records that are no whole numbers
  test::writeDataBase("IN", db);
  int stoppedByLimit = 0;
  for (int trial = 0; trial < 16; ++trial) {
    std::vector<float> codes;
    int asked = trial % 4 == 0 ? 14 : 1 + int(random() % 8);
    // Entries have codes 1 to 24, so 30 is the code that matches nothing.
    for (int i = 0; i < asked; ++i) codes.push_back(random() % 9 == 0 ? 30.0f : float(1 + random() % 24));
    if (trial % 5 == 0) codes.push_back(-1);
    // Even trials get a limit from 2000 to 2001999 bytes, so that runs stop at different points;
    // odd trials pass 0.
    rlim_t limit = trial % 2 == 0 ? rlim_t(2000 + random() % 2000000) : 0;
    SelectOutcome plain = selectUnder("PLAIN", limit, [&](const DataBaseFiles& in, const DataBaseFiles& out) {
      return selectRecordByRecord(in, out, codes);
    });
    SelectOutcome chosen = selectUnder("CHOSEN", limit, [&](const DataBaseFiles& in, const DataBaseFiles& out) {
      // The calls keep the order of the plain loop: all codes, then the header, then the node
      // table. Under a size limit the order of the writes decides what the files hold when the
      // error comes.
      Selection selection(in, out, StopToken{});
      for (float code : codes) selection.select(code);
      selection.writeHeader();
      return selection.nodeTable();
    });
    stoppedByLimit += plain.error == kDiskFull;
    EXPECT_TRUE(chosen == plain) << "trial " << trial << ", " << codes.size() << " codes, limit " << limit
                                 << ", errors " << chosen.error << " and " << plain.error;
  }
  // Without this check the comparison could pass with no run ever stopped, for instance after a
  // change that makes the output smaller than the limits.
  EXPECT_GE(stoppedByLimit, 3);  // the limits do stop runs part way
}

}  // namespace
}  // namespace kestrel
