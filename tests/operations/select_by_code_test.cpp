#include <gtest/gtest.h>

#include <filesystem>

#include "database/coding.h"
#include "menu/menu_choices.h"
#include "support/data_base_files.h"
#include "support/menu_run.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::readDataBase;
using test::StoredDataBase;
using test::TestDataBase;
using test::TestEntry;

class SelectByCode : public ::testing::Test, protected test::MenuRun {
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
    test::writeDataBase("IN", db);
  }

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
  EXPECT_EQ(out.header.lastUsedRecord, 5);
  EXPECT_EQ(out.title, "SELTEST ");
  EXPECT_EQ(out.corners[2], (Position{10, 10}));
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
  EXPECT_EQ(codesOf(select("12\n12\n0\n")), (std::vector<float>{12, 12, 12, 12}));
  EXPECT_EQ(codesOf(select("12.5\n-7\n")), (std::vector<float>{12.5f, 12, 5, 12, 12.5f, 5}));
  EXPECT_EQ(codesOf(select("13\nX\n5\n0\n")), (std::vector<float>{5, 5}));
  EXPECT_NE(console->transcript().find("ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): X\n\nRedo from start\n"),
            std::string::npos);
}

TEST_F(SelectByCode, AnEntryWhoseLastRecordLiesBelowItsFirstIsCopiedWithoutPositions) {
  TestDataBase db;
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
  for (int j = 0; j < 32767; ++j) db.entries[0].positions.push_back({float(j % 91), float(j / 91)});
  db.entries.push_back({150, {{1, 2}}});
  test::writeDataBase("IN", db);
  StoredDataBase out = select("-1\n");
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_EQ(out.entries[0].record.lastRecord, 32772);
  EXPECT_EQ(out.entries[0].positions, db.entries[0].positions);
  EXPECT_EQ(out.entries[1].positions, (std::vector<Position>{{1, 2}}));
}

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
  EXPECT_EQ(test::readBytes("OUT.NOD"), test::nodeFileBytes(3, {{0, 0, 1}, {1, 0.5f, 2}, {4, 4, 1}}));
}

}  // namespace
}  // namespace kestrel
