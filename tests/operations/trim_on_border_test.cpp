#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <filesystem>
#include <string>
#include <vector>

#include "database/data_base.h"
#include "operations/border_test.h"
#include "operations/trim_crossing.h"
#include "shell/operations.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"
#include "textio/file_table.h"
#include "textio/virtual_console.h"

namespace kestrel {
namespace {

using testing::readDataBase;
using testing::StoredDataBase;
using testing::TestDataBase;
using testing::TestEntry;
using Positions = std::vector<Position>;

const Positions kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Positions kTriangle = {{0, 0}, {10, 0}, {0, 10}};
const Positions kFarSquare = {{20, 20}, {30, 20}, {30, 30}, {20, 30}};

class TrimOnBorder : public ::testing::Test {
 protected:
  void TearDown() override { closeAllFiles(); }

  void writeBorders(const std::vector<Positions>& borders, const std::string& name = "BORDER") {
    TestDataBase db;
    for (const Positions& border : borders) db.entries.push_back({400, border});
    testing::writeDataBase(name, db);
  }

  void writeInput(std::vector<TestEntry> entries) {
    TestDataBase db;
    db.title = "TRIMIN";
    db.corners = {{{-1, -2}, {3, -4}, {5, 6}, {-7, 8}}};
    db.header.secondValue = 9;
    db.entries = std::move(entries);
    testing::writeDataBase("IN", db);
  }

  StoredDataBase trim(const std::string& borderName = "BORDER") {
    console_->type("IN\nOUT\n" + borderName + "\n");
    trimOnBorder();
    return readDataBase("OUT");
  }

  // Trims these input entries on the square and gives the positions of each output entry.
  std::vector<Positions> trimOnSquare(std::vector<TestEntry> entries) {
    writeBorders({kSquare});
    writeInput(std::move(entries));
    return positionsOf(trim());
  }

  static std::vector<Positions> positionsOf(const StoredDataBase& db) {
    std::vector<Positions> all;
    for (const auto& e : db.entries) all.push_back(e.positions);
    return all;
  }

  const std::string& transcript() { return console_->transcript(); }
  bool shown(const std::string& text) { return transcript().find(text) != std::string::npos; }

  testing::TempDir dir_;
  ScopedVirtualConsole console_;
};

TEST_F(TrimOnBorder, EveryClassOnTheSquareKeepsCodesValuesAndRecordOrder) {
  writeBorders({kSquare});
  writeInput({
      {5, {{-5, 5}, {5, 5}, {15, 5}}, 1, 2},
      {6, {{-5, 5}, {15, 5}}},
      {650, {{5, 5}, {15, 5}, {15, 8}, {5, 8}}, -3, 4},
      {7, {{3, 3}}},
      {8, {{1, 1}, {2, 3}, {9, 9}}},
      {150, {{5, 5}, {20, 20}}, 7, 7},
      {250, {{15, 5}}},
      {350, {{1, 1}, {12, 1}, {2, 2}}},
      {550, {{5, 5}, {50, 50}, {60, 60}}, 0.5f, 0.25f},
      {551, {{50, 50}, {5, 5}}},
      {450, {{1, 1}, {2, 2}, {1, 1}}},
      {0, {{5, 5}}},
      {700, {{5, 5}}},
      {99.5f, {{5, 5}}},
      {-5, {{5, 5}}},
  });
  StoredDataBase out = trim();

  ASSERT_EQ(out.entries.size(), 8u);
  const std::vector<Positions> expected = {
      {{0, 5}, {5, 5}, {10, 5}},
      {{5, 5}, {10, 5}},
      {{10, 8}, {5, 8}},
      {{3, 3}},
      {{1, 1}, {2, 3}, {9, 9}},
      {{5, 5}},
      {{1, 1}},
      {{5, 5}, {50, 50}, {60, 60}},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out.entries[i].positions, expected[i]) << i;
  EXPECT_EQ(out.entries[0].record, (EntryRecord{6, 8, 5, 1, 2}));
  EXPECT_EQ(out.entries[1].record, (EntryRecord{9, 10, 650, -3, 4}));
  EXPECT_EQ(out.entries[2].record, (EntryRecord{11, 12, 650, -3, 4}));
  EXPECT_EQ(out.entries[5].record, (EntryRecord{17, 17, 150, 7, 7}));
  EXPECT_EQ(out.entries[7].record, (EntryRecord{19, 21, 550, 0.5f, 0.25f}));
  EXPECT_EQ(out.header.entryCount, 8);
  EXPECT_EQ(out.header.secondValue, 5);
  EXPECT_EQ(out.header.lastUsedRecord, 21);
  EXPECT_EQ(out.title, "TRIMIN  ");
  EXPECT_EQ(out.corners[3], (Position{-7, 8}));
  std::cout << transcript() << "\n---\n";
  for (int r = 20; r <= 25; ++r) std::cout << "[" << console_->row(r) << "]\n";
}

}  // namespace
}  // namespace kestrel
