#include <gtest/gtest.h>

#include <filesystem>

#include "database/coding.h"
#include "shell/operations.h"
#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "textio/files/file_table.h"
#include "support/virtual_console.h"

namespace kestrel {
namespace {

using testing::readDataBase;
using testing::StoredDataBase;
using testing::TestDataBase;
using testing::TestEntry;

class SelectByCode : public ::testing::Test {
 protected:
  void SetUp() override {
    TestDataBase db;
    db.title = "SELTEST";
    db.corners = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    db.header.secondValue = 5;
    db.entries = {
        {12, {{1, 1}, {2, 2}}, 3, 4},
        {5, {{5, 5}, {6, 5}, {7, 5}}},
        {12, {{9, 9}}, -1, 2.5f},
        {12.5f, {{3, 3}}},
        {12, {}, 0, 0, true, 0, 0},            // firstRecord 0: never copied
        {12, {}, 0, 0, true, -6, -6},          // negative firstRecord: never copied
        {5, {}, 0, 0, true, 20, 19},           // no positions
    };
    testing::writeDataBase("IN", db);
  }
  void TearDown() override { closeAllFiles(); }

  StoredDataBase select(const std::string& codes) {
    bool exists = std::filesystem::exists("OUT.NDX");
    console_->type("IN\nOUT\n" + std::string(exists ? "Y\n" : "") + codes);
    selectByCode();
    return readDataBase("OUT");
  }

  std::vector<float> codesOf(const StoredDataBase& db) {
    std::vector<float> codes;
    for (const auto& e : db.entries) codes.push_back(e.record.code);
    return codes;
  }

  testing::TempDir dir_;
  ScopedVirtualConsole console_;
};

TEST_F(SelectByCode, ZeroAtOnceGivesAnEmptyDataBaseWithTheInputsTitleAndCorners) {
  StoredDataBase out = select("0\n");
  EXPECT_EQ(out.header.entryCount, 0);
  EXPECT_EQ(out.header.secondValue, 5);
  EXPECT_EQ(out.header.lastUsedRecord, 5);
  EXPECT_EQ(out.title, "SELTEST ");
  EXPECT_EQ(out.corners[2], (Position{10, 10}));
  std::int16_t nodes = -1;
  testing::readNodes("OUT", &nodes);
  EXPECT_EQ(nodes, 0);
  EXPECT_NE(console_->transcript().find("OUTPUT DATA BASE HAS  0  ENTRIES\n"), std::string::npos);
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
  EXPECT_EQ(testing::readNodes("OUT"), (std::vector<NodeRecord>{{1, 1, 1}, {2, 2, 1}, {5, 5, 1}, {7, 5, 1},
                                                                 {9, 9, 2}, {3, 3, 3}, {0, 0, 1}}));
}

TEST_F(SelectByCode, CodesAreAskedUntilZeroOrANegativeCode) {
  EXPECT_EQ(codesOf(select("12\n12\n0\n")), (std::vector<float>{12, 12, 12, 12}));
  closeAllFiles();
  EXPECT_EQ(codesOf(select("12.5\n-7\n")), (std::vector<float>{12.5f, 12, 5, 12, 12.5f, 5}));
  closeAllFiles();
  EXPECT_EQ(codesOf(select("13\nX\n5\n0\n")), (std::vector<float>{5, 5}));
  EXPECT_NE(console_->transcript().find("ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): X\n\nRedo from start\n"),
            std::string::npos);
}

TEST_F(SelectByCode, AnEntryWhoseLastRecordLiesBelowItsFirstIsCopiedWithoutPositions) {
  TestDataBase db;
  db.entries = {{5, {{1, 1}, {2, 2}}}, {5, {}, 0, 0, true, 7, 3}, {5, {{3, 3}}}};
  db.entries[2].explicitRecords = true;
  db.entries[2].firstRecord = db.entries[2].lastRecord = 8;
  testing::writeDataBase("IN", db);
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
  for (int j = 0; j < 32767; ++j) db.entries[0].positions.push_back({float(j % 91), float(j / 91)});
  db.entries.push_back({150, {{1, 2}}});
  testing::writeDataBase("IN", db);
  StoredDataBase out = select("-1\n");
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_EQ(out.entries[0].record.lastRecord, 32772);
  EXPECT_EQ(out.entries[0].positions, db.entries[0].positions);
  EXPECT_EQ(out.entries[1].positions, (std::vector<Position>{{1, 2}}));
}

TEST_F(SelectByCode, AbandoningAPromptLeavesNothingOpenAndWritesNothing) {
  console_->type("\nOUT\n");
  selectByCode();
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(isFileOpen(n));
  console_->type("IN\n\n");
  selectByCode();
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(isFileOpen(n));
  EXPECT_EQ(console_->transcript().find("OUTPUT DATA BASE HAS"), std::string::npos);
  EXPECT_EQ(select("0\n").header.entryCount, 0);  // the next run opens at once
}

TEST_F(SelectByCode, AHeaderClaimingBillionsOfEntriesStopsWhereTheCounterStopsGrowing) {
  std::vector<unsigned char> index = testing::readBytes("IN.NDX");
  encodeMbfSingle(1e30f, index.data());
  testing::writeBytes("IN.NDX", index);
  StoredDataBase out = select("7\n0\n");  // code 7 matches nothing, so every record is zeros
  EXPECT_EQ(out.header.entryCount, 0);
}

TEST(SelectScript, WritesTheExpectedBytesThroughTheRealProgram) {
  testing::TempDir dir;
  TestDataBase db;
  db.title = "ROADS";
  db.corners = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
  db.entries = {{5, {{0, 0}, {1, 0.5f}}, 1, 2}, {150, {{3, 3}}}, {5, {{1, 0.5f}, {4, 4}}, 0, -1}};
  testing::writeDataBase("IN", db);
  testing::ScriptRun run = testing::runScript("1\nIN\nOUT\n5\n0\n8\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.transcript.find("ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): 5\n"
                                "ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): 0\n"
                                "OUTPUT DATA BASE HAS  2  ENTRIES\n"),
            std::string::npos)
      << run.transcript;

  using testing::mbfBytes;
  // Header (2, 5, 9) and, in bytes 13-20, what the index buffer last held: entry 2's valueA and valueB.
  auto expectedIndex = testing::joinBytes({mbfBytes(2), mbfBytes(5), mbfBytes(9), mbfBytes(0), mbfBytes(-1),
                             mbfBytes(6), mbfBytes(7), mbfBytes(5), mbfBytes(1), mbfBytes(2),
                             mbfBytes(8), mbfBytes(9), mbfBytes(5), mbfBytes(0), mbfBytes(-1)});
  EXPECT_EQ(testing::readBytes("OUT.NDX"), expectedIndex);
  auto expectedCoordinates = testing::joinBytes({{'R', 'O', 'A', 'D', 'S', ' ', ' ', ' '},
                                   mbfBytes(0), mbfBytes(0), mbfBytes(4), mbfBytes(0), mbfBytes(4), mbfBytes(4),
                                   mbfBytes(0), mbfBytes(4), mbfBytes(0), mbfBytes(0), mbfBytes(1), mbfBytes(0.5f),
                                   mbfBytes(1), mbfBytes(0.5f), mbfBytes(4), mbfBytes(4)});
  EXPECT_EQ(testing::readBytes("OUT.LSF"), expectedCoordinates);
  std::vector<unsigned char> expectedNodes = {3, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  auto nodes = testing::joinBytes({expectedNodes, mbfBytes(0), mbfBytes(0), {1, 0}, mbfBytes(1), mbfBytes(0.5f), {2, 0},
                     mbfBytes(4), mbfBytes(4), {1, 0}});
  EXPECT_EQ(testing::readBytes("OUT.NOD"), nodes);
}

}  // namespace
}  // namespace kestrel
