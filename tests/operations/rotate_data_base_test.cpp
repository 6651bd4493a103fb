#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database/coding.h"
#include "database/data_base.h"
#include "database/record_routines.h"
#include "files/random_file.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_table.h"
#include "numbered_files/numbered_opens.h"
#include "operations/rotate_position.h"
#include "shell/main_menu.h"
#include "support/data_base_files.h"
#include "support/menu_run.h"
#include "support/size_limit.h"

namespace kestrel {
namespace {

using test::nodeFileBytes;
using test::readBytes;
using test::readDataBase;
using test::readNodes;
using test::StoredDataBase;
using test::TestDataBase;
using test::storedAs;
using test::TestEntry;
using test::writeBytes;
using test::writeDataBase;

using Positions = std::vector<Position>;

// Coordinate record n of a data base, read byte by byte.
Position coordinateRecord(const std::string& base, std::size_t n) {
  std::vector<unsigned char> bytes = readBytes(base + ".LSF");
  bytes.resize(std::max(bytes.size(), 8 * n), 0);
  const unsigned char* record = bytes.data() + 8 * (n - 1);
  return {decodeMbfSingle(record), decodeMbfSingle(record + 4)};
}

class RotateTest : public ::testing::Test, protected test::MenuRun {
 protected:
  void rotate(const std::string& degrees, const std::string& answers = "IN\nOUT\n") {
    console->type(answers + degrees + "\n");
    rotateDataBase(files);
    EXPECT_EQ(console->keysLeft(), 0u);
  }
};

struct AngleCase {
  const char* degrees;
  Position ofXAxis;  // where (1, 0) goes
  Position ofYAxis;  // where (0, 1) goes
  float tolerance;   // 0: exactly
};

void expectNear(Position actual, Position expected, float tolerance) {
  if (tolerance == 0) {
    EXPECT_EQ(actual, expected);
  } else {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
  }
}

TEST_F(RotateTest, TurnsCornersPositionsOfEveryCodeAndNodesClockwise) {
  const AngleCase cases[] = {
      {"0", {1, 0}, {0, 1}, 0},
      {"90", {0, -1}, {1, 0}, 1e-6f},
      {"-90", {0, 1}, {-1, 0}, 1e-6f},
      // The factor lies below pi / 180 and the radians are rounded to a single,
      // so a full turn falls short by about 0.00004 degrees.
      {"360", {1, 8e-7f}, {-8e-7f, 1}, 5e-8f},
  };
  TestDataBase db;
  db.corners = {{{1, 0}, {0, 1}, {-3.5f, 2.25f}, {0, 0}}};
  db.header.secondValue = 5;
  db.entries = {{10, {{1, 0}, {0, 1}}}, {550, {{1, 0}}, 3, 4}, {900, {{0, 1}}}, {150, {{-3.5f, 2.25f}}}};
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.degrees);
    writeDataBase("IN", db);
    writeBytes("IN.NOD", nodeFileBytes(2, {{1, 0, 2}, {0, 1, 7}}));
    rotate(c.degrees);
    StoredDataBase in = readDataBase("IN");
    StoredDataBase out = readDataBase("OUT");
    EXPECT_EQ(out.title, in.title);
    EXPECT_EQ(out.header.entryCount, 4);
    ASSERT_EQ(out.entries.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(out.entries[k].record, in.entries[k].record) << k;
    expectNear(out.corners[0], c.ofXAxis, c.tolerance);
    expectNear(out.corners[1], c.ofYAxis, c.tolerance);
    expectNear(out.entries[0].positions[0], c.ofXAxis, c.tolerance);
    expectNear(out.entries[0].positions[1], c.ofYAxis, c.tolerance);
    expectNear(out.entries[1].positions[0], c.ofXAxis, c.tolerance);
    expectNear(out.entries[2].positions[0], c.ofYAxis, c.tolerance);
    std::vector<NodeRecord> nodes = readNodes("OUT");
    ASSERT_EQ(nodes.size(), 2u);
    expectNear({nodes[0].x, nodes[0].y}, c.ofXAxis, c.tolerance);
    expectNear({nodes[1].x, nodes[1].y}, c.ofYAxis, c.tolerance);
    EXPECT_EQ(nodes[0].endCount, 2);
    EXPECT_EQ(nodes[1].endCount, 7);
    if (c.tolerance == 0) {
      EXPECT_EQ(out.entries[3].positions[0], (Position{-3.5f, 2.25f}));
    } else {
      EXPECT_NE(out.entries[0].positions[0], (Position{1, 0}));  // not even a full turn comes back exactly
    }
    for (const char* file : {"OUT.NDX", "OUT.LSF", "OUT.NOD"}) std::filesystem::remove(file);
  }
}

TEST(RotatePosition, FormsEachCoordinateInDoubleAndRoundsOnce) {
  // The sine and cosine of 33.3 degrees. Rounding each product to a single
  // before the sum would give 6.8300047 and 10.170012.
  const float sine = 0.5490227341651917f, cosine = 0.8358074426651001f;
  float x = 0.125f, y = 12.25f;
  rotatePosition(x, y, sine, cosine);
  EXPECT_EQ(x, 6.8300042152404785f);
  EXPECT_EQ(y, 10.170013427734375f);
}

// Entries keep their fields and their record numbers; a negative firstRecord is
// read from its absolute value; records no entry covers are not written, and
// nothing of the data base written over outlasts it there.
TEST_F(RotateTest, CopiesRecordForRecordAndWritesNoUncoveredRecord) {
  TestDataBase old;
  old.entries = {{10, Positions(8, Position{77, 77})}};  // records 6 to 13
  writeDataBase("OUT", old);

  TestDataBase db;
  db.header.secondValue = -7;
  db.entries = {
      storedAs(550, -6, -5),                     // reads records 6 and 7, those of the next entry
      {10, {{1, 0}, {0, 1}}},                    // records 6 and 7
      storedAs(900, 0, -1),                      // no positions: none is read, not even record 0
      storedAs(20, 10, 11, {{2, 0}, {0, -2}}),   // records 10 and 11; 8 and 9 are covered by no entry
  };
  writeDataBase("IN", db);
  std::vector<unsigned char> index = readBytes("IN.NDX");
  std::vector<unsigned char> lastUsed = test::mbfBytes(-40);
  std::copy(lastUsed.begin(), lastUsed.end(), index.begin() + 8);
  writeBytes("IN.NDX", index);

  rotate("90", "IN\nOUT\nY\n");
  StoredDataBase in = readDataBase("IN");
  StoredDataBase out = readDataBase("OUT");
  EXPECT_EQ(out.header.entryCount, 4);
  EXPECT_EQ(out.header.secondValue, 7);
  EXPECT_EQ(out.header.lastUsedRecord, 40);
  ASSERT_EQ(out.entries.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(out.entries[k].record, in.entries[k].record) << k;
  EXPECT_NEAR(coordinateRecord("OUT", 6).x, 0, 1e-6);
  EXPECT_EQ(coordinateRecord("OUT", 6).y, -1);
  EXPECT_EQ(coordinateRecord("OUT", 7).x, 1);
  EXPECT_EQ(coordinateRecord("OUT", 10).y, -2);
  EXPECT_EQ(coordinateRecord("OUT", 11).x, -2);
  for (std::size_t n : {8, 9}) EXPECT_EQ(coordinateRecord("OUT", n), (Position{0, 0})) << n;
  EXPECT_EQ(std::filesystem::file_size("OUT.LSF"), 11u * 8u);
}

// Nodes and line ends go through the same sine and cosine, so a node on a
// line stays exactly on it and fragmenting the output finds it again.
TEST_F(RotateTest, NodeOnALineStaysOnItExactly) {
  const Position end{123.456f, -78.9f}, middle{-0.3f, 1e5f};
  TestDataBase db;
  db.entries = {{10, {end, {7.25f, 1.5f}, middle, {-9, -9}}}};
  writeDataBase("IN", db);
  writeBytes("IN.NOD", nodeFileBytes(2, {{end.x, end.y, 1}, {middle.x, middle.y, 3}}));
  rotate("33.3");
  StoredDataBase out = readDataBase("OUT");
  std::vector<NodeRecord> nodes = readNodes("OUT");
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ((Position{nodes[0].x, nodes[0].y}), out.entries[0].positions[0]);
  EXPECT_EQ((Position{nodes[1].x, nodes[1].y}), out.entries[0].positions[2]);
  EXPECT_NE(out.entries[0].positions[0], end);

  console->type("OUT\nPIECES\n");
  fragmentLineWork(files);
  StoredDataBase pieces = readDataBase("PIECES");
  ASSERT_EQ(pieces.entries.size(), 2u);
  EXPECT_EQ(pieces.entries[0].positions.back(), out.entries[0].positions[2]);
  EXPECT_EQ(pieces.entries[1].positions.size(), 2u);
}

TEST_F(RotateTest, NodeFileIsCarriedNodeByNode) {
  std::vector<NodeRecord> many;
  for (int i = 0; i < 2500; ++i) many.push_back({float(i), float(-i), static_cast<std::int16_t>(i % 5)});
  struct NodeCase {
    const char* name;
    bool present;
    std::int16_t nodeCount;
    std::vector<NodeRecord> records;
    std::int16_t outputCount;
    std::vector<NodeRecord> outputNodes;
  };
  const NodeCase cases[] = {
      {"missing", false, 0, {}, 0, {}},
      {"count 0 with stale records", true, 0, {{1, 1, 1}}, 0, {}},
      {"negative count", true, -3, {{1, 1, 1}}, -3, {}},
      {"more nodes than the builder's old table", true, 2500, many, 2500, many},
      {"count beyond the records held", true, 3, {{1, 2, 3}}, 3, {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}}},
  };
  writeDataBase("IN", {});
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("IN.NOD");
    if (c.present) writeBytes("IN.NOD", nodeFileBytes(c.nodeCount, c.records));
    rotate("0");
    EXPECT_EQ(readBytes("OUT.NOD"), nodeFileBytes(c.outputCount, c.outputNodes));
    // A missing node file reads as an empty one and is not created.
    EXPECT_EQ(std::filesystem::exists("IN.NOD"), c.present);
    for (const char* file : {"OUT.NDX", "OUT.LSF", "OUT.NOD"}) std::filesystem::remove(file);
  }
}

TEST_F(RotateTest, ShowsProgressOnTheBottomRowAndClosesWithTheEntryCount) {
  TestDataBase db;
  db.entries = {{10, {{1, 1}}}, {10, {{2, 2}}}, {10, {{3, 3}}}};
  writeDataBase("IN", db);
  rotate("45");
  EXPECT_EQ(console->row(25), " 3 OUTPUT DATA BASE HAS  3  ENTRIES");
}

TEST_F(RotateTest, EmptyInputStillWritesHeaderCornersAndClosingLine) {
  TestDataBase db;
  db.title = "EMPTY";
  db.corners = {{{1, 0}, {0, 0}, {0, 0}, {0, 0}}};
  writeDataBase("IN", db);
  writeBytes("IN.NOD", nodeFileBytes(1, {{0, 1, 2}}));
  rotate("90");
  StoredDataBase out = readDataBase("OUT");
  EXPECT_EQ(out.header.entryCount, 0);
  EXPECT_EQ(out.title, "EMPTY   ");
  EXPECT_EQ(out.corners[0].y, -1);
  EXPECT_EQ(readNodes("OUT")[0].x, 1);
  EXPECT_EQ(console->row(25), "");
  EXPECT_NE(console->transcript().find("OUTPUT DATA BASE HAS  0  ENTRIES"), std::string::npos);
}

TEST_F(RotateTest, RefusesTheInputDataBaseAsOutput) {
  TestDataBase db;
  db.entries = {{10, {{1, 0}}}};
  writeDataBase("IN", db);
  std::vector<unsigned char> before = readBytes("IN.LSF");
  rotate("90", "IN\nIN\nxOUT\n");
  EXPECT_NE(console->transcript().find("INPUT AND OUTPUT DATA BASE MUST DIFFER. HIT ANY KEY TO RETRY"),
            std::string::npos);
  EXPECT_EQ(readBytes("IN.LSF"), before);
  EXPECT_EQ(readDataBase("OUT").entries.size(), 1u);
}

TEST_F(RotateTest, MenuChoiceFourRunsAgainAfterBeingAbandoned) {
  TestDataBase db;
  db.entries = {{10, {{1, 0}}}};
  writeDataBase("IN", db);
  console->type("4\n\n\n4\n\nOTHER\n4\nIN\nOUT\n90\n8\n");
  runMainMenu(files);
  EXPECT_EQ(console->keysLeft(), 0u);
  EXPECT_EQ(readDataBase("OUT").entries.at(0).positions.at(0).y, -1);
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// The loop in runs against rotating each record by itself: every entry of
// every kind written back unchanged, counts of 0 or less and negative first
// records included, over several runs and blocks of both files.
TEST_F(RotateTest, EveryEntryAndPositionIsWhatRotatingEachRecordGives) {
  TestDataBase db;
  db.header.secondValue = 5;
  for (int k = 0; k < 9000; ++k) {
    Positions positions;
    for (int j = 0; j < k % 7; ++j) positions.push_back({float(k % 300) * 0.75f - 40, float(j) * 3.5f + 1});
    db.entries.push_back({float(k % 700), positions, float(k), -2.5f});
  }
  db.entries[10] = storedAs(10, 30, 25);     // a negative count: nothing read or written
  db.entries[11] = storedAs(20, 40, 39);     // a count of 0
  db.entries[12] = storedAs(410, -50, -48);  // read from record 50 on, written back with -50
  writeDataBase("IN", db);
  rotate("33.3");
  StoredDataBase in = readDataBase("IN");
  StoredDataBase out = readDataBase("OUT");
  ASSERT_EQ(out.entries.size(), in.entries.size());
  std::vector<unsigned char> inIndex = readBytes("IN.NDX");
  std::vector<unsigned char> outIndex = readBytes("OUT.NDX");
  EXPECT_TRUE(std::equal(inIndex.begin() + 20, inIndex.end(), outIndex.begin() + 20));
  float radians = static_cast<float>(double(33.3f) * 0.01745329);
  float sine = static_cast<float>(std::sin(double(radians)));
  float cosine = static_cast<float>(std::cos(double(radians)));
  std::vector<unsigned char> inPositions = readBytes("IN.LSF");
  std::vector<unsigned char> outPositions = readBytes("OUT.LSF");
  ASSERT_EQ(outPositions.size(), inPositions.size());
  for (std::size_t at = 5 * 8; at < inPositions.size(); at += 8) {
    Position p{decodeMbfSingle(&inPositions[at]), decodeMbfSingle(&inPositions[at + 4])};
    rotatePosition(p.x, p.y, sine, cosine);
    ASSERT_EQ((Position{decodeMbfSingle(&outPositions[at]), decodeMbfSingle(&outPositions[at + 4])}), p) << at / 8 + 1;
  }
}


// What rotating record by record through the record routines leaves on disk
// under a file size limit, the files closed after the error as the run
// closes them: the error and the bytes of both files.
struct LeftOnDisk {
  int error = 0;
  std::vector<unsigned char> index, coordinates;
  bool operator==(const LeftOnDisk&) const = default;
};

LeftOnDisk leftOnDisk(int error, const std::string& base) {
  return {error, readBytes(base + ".NDX"), readBytes(base + ".LSF")};
}

LeftOnDisk rotatedRecordByRecord(const std::string& output, float degrees, rlim_t limit) {
  std::filesystem::remove(output + ".NDX");
  std::filesystem::remove(output + ".LSF");
  FileTable files;
  DataBaseFiles in{openRandomFile(files, 1, "IN.NDX", 20), openRandomFile(files, 2, "IN.LSF", 8)};
  DataBaseFiles out{openRandomFile(files, 3, output + ".NDX", 20), openRandomFile(files, 4, output + ".LSF", 8)};
  float radians = static_cast<float>(double(degrees) * 0.01745329);
  auto sine = static_cast<float>(std::sin(double(radians)));
  auto cosine = static_cast<float>(std::cos(double(radians)));
  int error = test::withSizeLimit(limit, [&] {
    DataBaseHead head = readHeader(in);
    for (Position& corner : head.corners) rotatePosition(corner.x, corner.y, sine, cosine);
    writeHeader(out, head.header, HeaderPart::kWithTitleAndCorners, head.title, head.corners);
    for (float k = 1; k <= head.header.entryCount; k = k + 1.0f) {
      EntryRecord entry = readEntry(in, k);
      std::int16_t count = positionCount(entry);
      float record = std::fabs(entry.firstRecord);
      for (int j = 1; j <= count; ++j, record = record + 1.0f) {
        Position p = readPosition(in, record);
        rotatePosition(p.x, p.y, sine, cosine);
        writePosition(out, record, p);
      }
      writeEntry(out, k, entry);
    }
  });
  test::withSizeLimit(limit, [&] { files.closeAll(); });
  return leftOnDisk(error, output);
}

// The loop in runs, with its stretches of entries put into the blocks held at
// once, against the record routines under file size limits that cut the
// output in the header, in the first blocks and in later runs.
TEST_F(RotateTest, UnderASizeLimitLeavesWhatRotatingRecordByRecordLeaves) {
  TestDataBase db;
  for (int k = 0; k < 9000; ++k) {
    Positions positions;
    for (int j = 0; j < k % 7; ++j) positions.push_back({float(k % 300) * 0.75f - 40, float(j) * 3.5f + 1});
    db.entries.push_back({float(k % 700), positions, float(k), -2.5f});
  }
  db.entries[3000] = storedAs(10, 30, 25);
  db.entries[5000] = storedAs(410, -50, -48);
  db.entries[7000] = storedAs(20, 0, 0);  // Bad record number, if the limit lets the run get there
  writeDataBase("IN", db);
  for (rlim_t limit : {rlim_t(0), rlim_t(30), rlim_t(5000), rlim_t(65536), rlim_t(65600), rlim_t(140000),
                       rlim_t(190000), rlim_t(250000)}) {
    LeftOnDisk plain = rotatedRecordByRecord("PLAIN", 33.3f, limit);
    std::filesystem::remove("OUT.NDX");
    std::filesystem::remove("OUT.LSF");
    int error = test::withSizeLimit(limit, [&] { rotate("33.3"); });
    test::withSizeLimit(limit, [&] { files.closeAll(); });
    EXPECT_NE(plain.error, 0) << limit;  // a size limit or the bad record: no run gets through
    EXPECT_TRUE(leftOnDisk(error, "OUT") == plain) << limit;
  }
}

}  // namespace
}  // namespace kestrel
