#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "database/data_base.h"
#include "errors/run_error.h"
#include "files/random_file.h"
#include "menu/menu_choices.h"
#include "numbered_files/numbered_opens.h"
#include "operations/border_polygon.h"
#include "operations/trim_crossing.h"
#include "operations/trim_on_border.h"
#include "support/data_base_files.h"
#include "support/menu_run.h"
#include "support/raised_error.h"
#include "support/run_binary.h"
#include "support/size_limit.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::readDataBase;
using test::StoredDataBase;
using test::TestDataBase;
using test::storedAs;
using test::TestEntry;
using Positions = std::vector<Position>;

const Positions kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Positions kTriangle = {{0, 0}, {10, 0}, {0, 10}};
const Positions kFarSquare = {{20, 20}, {30, 20}, {30, 30}, {20, 30}};

// Row 25 after a progress text at column 1 and another at column 40.
std::string progressRow(const std::string& inputText, const std::string& newText) {
  return inputText + std::string(39 - inputText.size(), ' ') + newText;
}

class TrimOnBorder : public ::testing::Test, protected test::MenuRun {
 protected:
  void writeBorderEntries(const std::vector<TestEntry>& borders) {
    TestDataBase db;
    db.entries = borders;
    test::writeDataBase("BORDER", db);
  }
  void writeBorders(const std::vector<Positions>& borders) {
    std::vector<TestEntry> entries;
    for (const Positions& border : borders) entries.push_back({400, border});
    writeBorderEntries(entries);
  }

  void writeInput(std::vector<TestEntry> entries) {
    TestDataBase db;
    db.title = "TRIMIN";
    db.corners = {{{-1, -2}, {3, -4}, {5, 6}, {-7, 8}}};
    db.header.secondValue = 9;
    db.entries = std::move(entries);
    test::writeDataBase("IN", db);
  }

  StoredDataBase trim(const std::string& borderName = "BORDER") {
    // An output left by an earlier run in the same test is confirmed.
    console->type(std::filesystem::exists("OUT.NDX") ? "IN\nOUT\nY\n" : "IN\nOUT\n");
    console->type(borderName + "\n");
    trimOnBorder(files);
    EXPECT_EQ(console->keysLeft(), 0u);
    return readDataBase("OUT");
  }

  std::vector<Positions> trimOn(const std::vector<Positions>& borders, std::vector<TestEntry> entries) {
    writeBorders(borders);
    writeInput(std::move(entries));
    return positionsOf(trim());
  }

  static std::vector<Positions> positionsOf(const StoredDataBase& db) {
    std::vector<Positions> all;
    for (const auto& e : db.entries) all.push_back(e.positions);
    return all;
  }

  const std::string& transcript() { return console->transcript(); }
  bool shown(const std::string& text) { return transcript().find(text) != std::string::npos; }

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

  const std::vector<Positions> expected = {
      {{0, 5}, {5, 5}, {10, 5}},  // both crossing searches stop at a first midpoint on the border
      {{5, 5}, {10, 5}},
      {{10, 8}, {5, 8}},
      {{3, 3}},
      {{1, 1}, {2, 3}, {9, 9}},
      {{5, 5}},
      {{1, 1}},  // the scan ends at (12, 1): (2, 2) is not looked at
      {{5, 5}, {50, 50}, {60, 60}},
  };
  EXPECT_EQ(positionsOf(out), expected);
  ASSERT_EQ(out.entries.size(), 8u);
  EXPECT_EQ(out.entries[0].record, (EntryRecord{6, 8, 5, 1, 2}));
  EXPECT_EQ(out.entries[1].record, (EntryRecord{9, 10, 650, -3, 4}));
  EXPECT_EQ(out.entries[2].record, (EntryRecord{11, 12, 650, -3, 4}));
  EXPECT_EQ(out.entries[5].record, (EntryRecord{17, 17, 150, 7, 7}));
  EXPECT_EQ(out.entries[6].record.code, 350);
  EXPECT_EQ(out.entries[7].record, (EntryRecord{19, 21, 550, 0.5f, 0.25f}));
  EXPECT_EQ(out.header.entryCount, 8);
  EXPECT_EQ(out.header.secondValue, 5);
  EXPECT_EQ(out.header.lastUsedRecord, 21);
  EXPECT_EQ(out.title, "TRIMIN  ");
  EXPECT_EQ(out.corners[3], (Position{-7, 8}));

  // A stretch written when the line leaves says NEW ENTRY, one written at the line's end NEW LINE;
  // an entry that yields nothing shows only its own number.
  EXPECT_TRUE(shown("INPUT ENTRY =  1\nNEW ENTRY =  1\n" + std::string(78, ' ') + "\nINPUT ENTRY =  2\n" +
                    std::string(78, ' ') + "\nINPUT ENTRY =  3\nNEW ENTRY =  2\nNEW LINE=  3\n"))
      << transcript();
  // The polygon message stays on row 24 (moved up to row 23 by the closing line's line end);
  // codes without a class show nothing. The closing line starts right after the last
  // progress text on row 25.
  EXPECT_EQ(transcript().find("CANNOT TRIM 400 POLYGONS"), transcript().rfind("CANNOT TRIM 400 POLYGONS"));
  EXPECT_EQ(console->row(23), "CANNOT TRIM 400 POLYGONS");
  EXPECT_EQ(console->row(24), "");
  EXPECT_EQ(console->row(25), "INPUT ENTRY =  15OUTPUT DATA BASE HAS  8  ENTRIES");
}

TEST_F(TrimOnBorder, ALineThatEntersGetsACrossingPointWithinTheToleranceOfTheBorder) {
  std::vector<Positions> out = trimOn({kSquare}, {{5, {{-3, 5}, {4, 5}}}});
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 2u);
  EXPECT_LE(std::fabs(out[0][0].x), kCrossingTolerance);
  EXPECT_EQ(out[0][0].y, 5);
  EXPECT_EQ(out[0][1], (Position{4, 5}));
  EXPECT_EQ(console->row(25), progressRow("INPUT ENTRY =  1", "NEW LINE=  1OUTPUT DATA BASE HAS  1"));
}

TEST_F(TrimOnBorder, EntriesWithNoRecordOrNoPositionAreSkipped) {
  TestEntry unrecorded{5, {{3, 3}}};
  unrecorded.explicitRecords = true;  // firstRecord 0: reading it would ask for record 0
  unrecorded.lastRecord = 2;
  TestEntry empty{5, {}};
  empty.explicitRecords = true;
  empty.firstRecord = 10;
  empty.lastRecord = 9;
  std::vector<Positions> out = trimOn({kSquare}, {unrecorded, empty, {150, {{2, 2}}}});
  EXPECT_EQ(out, (std::vector<Positions>{{{2, 2}}}));
  EXPECT_FALSE(shown("INPUT ENTRY =  1\n")) << transcript();
  EXPECT_TRUE(shown("INPUT ENTRY =  2\n" + std::string(78, ' ') + "\nINPUT ENTRY =  3\nNEW LINE=  1")) << transcript();
}

TEST_F(TrimOnBorder, OnATriangle) {
  std::vector<Positions> out = trimOn({kTriangle}, {
                                                       {350, {{8, 8}, {1, 1}, {20, 1}, {2, 2}}},
                                                       {5, {{2, 2}, {8, 8}, {1, 3}}},
                                                   });
  // (8, 8) lies in the box but outside the triangle and is passed over; (20, 1) ends the scan.
  // The line's crossing points are first midpoints on the long edge.
  EXPECT_EQ(out, (std::vector<Positions>{{{1, 1}}, {{2, 2}, {5, 5}}, {{4.5f, 5.5f}, {1, 3}}}));
}

TEST_F(TrimOnBorder, EveryBorderIsAPassOverTheWholeInput) {
  writeBorders({kSquare, kFarSquare});
  writeInput({{5, {{5, 5}, {25, 25}}, 1}, {150, {{25, 25}}, 2}});
  StoredDataBase out = trim();
  // The first crossing search stops at the vertex (10, 10), the second at (20, 20).
  EXPECT_EQ(positionsOf(out), (std::vector<Positions>{{{5, 5}, {10, 10}}, {{20, 20}, {25, 25}}, {{25, 25}}}));
  ASSERT_EQ(out.entries.size(), 3u);
  EXPECT_EQ(out.entries[0].record.valueA, 1);
  EXPECT_EQ(out.entries[1].record.valueA, 1);
  EXPECT_EQ(out.entries[2].record, (EntryRecord{10, 10, 150, 2, 0}));
  const std::string blank = std::string(78, ' ') + "\n";
  EXPECT_TRUE(shown(blank + "INPUT ENTRY =  1\nNEW ENTRY =  1\n" + blank + "INPUT ENTRY =  2\n" + blank +
                    "INPUT ENTRY =  1\nNEW LINE=  2\n" + blank + "INPUT ENTRY =  2\nNEW LINE=  3"))
      << transcript();
  // The closing line does not fit after the last progress text: its last item goes to the next row.
  EXPECT_EQ(console->row(25), progressRow("INPUT ENTRY =  2", "NEW LINE=  3OUTPUT DATA BASE HAS  3"));
  EXPECT_EQ(console->row(23), " ENTRIES");
}

TEST_F(TrimOnBorder, ABorderEntryWithNoRecordIsPassedOver) {
  TestEntry unrecorded{400, {}};
  unrecorded.explicitRecords = true;
  unrecorded.firstRecord = 0;
  unrecorded.lastRecord = 3;  // would read records 0 to 3
  writeBorderEntries({unrecorded, {400, kSquare}});
  writeInput({{7, {{3, 3}}}});
  StoredDataBase out = trim();
  EXPECT_EQ(positionsOf(out), (std::vector<Positions>{{{3, 3}}}));
  EXPECT_EQ(transcript().find("INPUT ENTRY"), transcript().rfind("INPUT ENTRY"));  // one pass only
}

TEST_F(TrimOnBorder, EntriesAndBordersOfMoreThan8000PositionsAreNeitherRefusedNorCut) {
  // The border's last three vertices, beyond the 8000th, make the square of the first 8997
  // (which all lie on its bottom edge).
  Positions border;
  for (int i = 0; i < 8997; ++i) border.push_back({float(i) * (10.0f / 8997), 0});
  border.insert(border.end(), {{10, 0}, {10, 10}, {0, 10}});
  Positions text;
  for (int j = 0; j < 9500; ++j) text.push_back({float(j % 9) + 0.5f, float(j % 7) + 0.5f});
  std::vector<Positions> out = trimOn({border}, {{550, text}, {150, {{5, 9.5f}}}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], text);
  EXPECT_EQ(out[1], (Positions{{5, 9.5f}}));
}

// The border test multiplies distances between positions and vertices: a
// border square at +-1e19 trims as any other, but one whose coordinates have
// squares beyond a single (magnitudes of 2^64 on) is refused, by the number
// of its entry, instead of finding everything outside it.
TEST_F(TrimOnBorder, ABorderWhoseSquaresOverflowASingleIsRefusedByItsEntry) {
  const TestEntry inside{10, {{1, 1}, {2, 2}}};
  auto square = [](float s) { return TestEntry{400, {{-s, -s}, {s, -s}, {s, s}, {-s, s}}}; };
  writeInput({inside});
  writeBorderEntries({square(1e19f)});
  EXPECT_EQ(trim().entries.size(), 1u);

  for (float huge : {1e20f, 0x1p64f, 1e36f}) {
    SCOPED_TRACE(huge);
    files.closeAll();
    writeBorderEntries({square(10), square(huge)});
    std::optional<RunError> error = test::raisedRunError([&] { trim(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), kOverflow);
    EXPECT_EQ(error->message(), "Overflow");  // as the report prints it
    EXPECT_EQ(error->detail(), "Overflow in border entry 2");
    files.closeAll();
    // What the first border gave is written; the header stays as set-up wrote it.
    StoredDataBase out = readDataBase("OUT");
    EXPECT_EQ(out.header.entryCount, 0);
    EXPECT_EQ(std::filesystem::file_size("OUT.NDX"), 2u * 20u);
  }
}

TEST_F(TrimOnBorder, NoBorderOrNoInputEntryGivesAnEmptyOutput) {
  writeInput({{7, {{3, 3}}}});
  StoredDataBase out = trim("NOSUCH");  // reads as an empty data base: no border entries
  EXPECT_EQ(out.header.entryCount, 0);
  EXPECT_EQ(out.header.lastUsedRecord, 5);
  EXPECT_EQ(out.title, "TRIMIN  ");
  EXPECT_FALSE(std::filesystem::exists("NOSUCH.NDX"));  // and nothing is created
  EXPECT_FALSE(std::filesystem::exists("NOSUCH.LSF"));
  EXPECT_TRUE(shown("OUTPUT DATA BASE HAS  0  ENTRIES\n")) << transcript();
  EXPECT_FALSE(shown("INPUT ENTRY"));

  // An empty border name is used as typed.
  EXPECT_EQ(trim("").header.entryCount, 0);
  EXPECT_FALSE(std::filesystem::exists(".NDX"));
  EXPECT_FALSE(std::filesystem::exists(".LSF"));

  writeBorderEntries({});
  EXPECT_EQ(trim().header.entryCount, 0);

  writeBorders({kSquare});
  writeInput({});
  EXPECT_EQ(trim().header.entryCount, 0);
  std::int16_t nodeCount = -1;
  test::readNodes("OUT", &nodeCount);
  EXPECT_EQ(nodeCount, 0);
}

TEST_F(TrimOnBorder, AnEmptyDataBaseNameReturnsBeforeTheBorderIsAsked) {
  writeInput({{7, {{3, 3}}}});
  console->type("IN\n\n");
  trimOnBorder(files);
  EXPECT_FALSE(shown("ENTER NAME OF DATA BASE CONTAINING BORDER")) << transcript();
  EXPECT_FALSE(std::filesystem::exists("OUT.NDX"));
  console->type("\nOUT\n");
  trimOnBorder(files);
  EXPECT_FALSE(shown("ENTER NAME OF DATA BASE CONTAINING BORDER")) << transcript();
  EXPECT_EQ(std::filesystem::file_size("OUT.NDX"), 0u);  // opened, but no header written
  EXPECT_EQ(console->keysLeft(), 0u);
}

TEST_F(TrimOnBorder, TheHeaderIsWrittenAtSetUpAndABorderThatCannotBeOpenedEndsTheRun) {
  writeInput({{7, {{3, 3}}}});
  console->type("IN\nOUT\nNODIR/BORDER\n");
  EXPECT_EQ(test::raisedError([&] { trimOnBorder(files); }), kPathNotFound);
  files.closeAll();  // as the run does on its way to the report
  StoredDataBase out = readDataBase("OUT");
  EXPECT_EQ(out.header.entryCount, 0);
  EXPECT_EQ(out.header.secondValue, 5);
  EXPECT_EQ(out.header.lastUsedRecord, 5);
  EXPECT_EQ(out.title, "TRIMIN  ");
  EXPECT_EQ(out.corners[1], (Position{3, -4}));
}

// A triangle near 40000, where neighbouring singles lie 1/256 apart and the
// border's band (about 0.0008 here) holds none of them where a horizontal line
// meets the edge from (40010, 40003) to (40007, 40012), at x = 40009.333...
TEST(TrimCrossing, ASearchWhereTheStepsStopShrinkingEndsAtTheBorder) {
  BorderPolygon border;
  border.borderX = {40000, 40010, 40007};
  border.borderY = {40000, 40003, 40012};
  border.vertexCount = 3;
  const float below = 40009.33203125f;
  const float above = 40009.3359375f;
  ASSERT_EQ(std::nextafter(below, 1e6f), above);
  ASSERT_EQ(borderTest(3, border.borderX, border.borderY, below, 40005), kInsideBorder);
  ASSERT_EQ(borderTest(3, border.borderX, border.borderY, above, 40005), kOutsideBorder);

  Position inside{40005, 40005}, outside{40015, 40005};
  for (bool entering : {false, true}) {
    Position c = entering ? findCrossing(border, outside, inside, true) : findCrossing(border, inside, outside, false);
    EXPECT_GE(c.x, below) << entering;
    EXPECT_LE(c.x, above) << entering;
    EXPECT_EQ(c.y, 40005) << entering;
  }
}

TEST(TrimCrossing, AFirstHalvingBelowTheToleranceGivesTheMidpointUntested) {
  BorderPolygon border;
  border.borderX = {0, 10, 10, 0};
  border.borderY = {0, 0, 10, 10};
  border.vertexCount = 4;
  Position c = findCrossing(border, {-0.0012f, 5}, {0.0006f, 5}, true);
  EXPECT_NEAR(c.x, -0.0003, 1e-7);
  EXPECT_LT(c.x, 0);  // outside the border, and not tested again
  EXPECT_EQ(c.y, 5);
}

// What a trim told and left: every report in order, the error it ended
// with, and the output's files as closed after it.
struct TrimOutcome {
  std::vector<std::string> told;
  int error = 0;
  std::vector<unsigned char> index, coordinates;
  bool operator==(const TrimOutcome&) const = default;
};

class TellingReport : public OperationReport {
 public:
  explicit TellingReport(std::vector<std::string>& told) : told_(told) {}
  void entryNumber(float k) override { told_.push_back("rotate " + std::to_string(k)); }
  void entryNumbers(std::uint32_t, std::uint32_t, bool) override { told_.push_back("rotate numbers"); }
  void placeEntryNumber() override { told_.push_back("rotate place"); }
  void trimming(float k) override { told_.push_back("entry " + std::to_string(k)); }
  void trimmed(float count, bool cut) override { told_.push_back((cut ? "cut " : "left ") + std::to_string(count)); }
  void polygonNotTrimmed(float k) override { told_.push_back("polygon " + std::to_string(k)); }

 private:
  std::vector<std::string>& told_;
};

TrimOutcome trimUnder(bool inRuns, rlim_t limit) {
  std::filesystem::remove("OUT.NDX");
  std::filesystem::remove("OUT.LSF");
  TrimOutcome outcome;
  TellingReport report(outcome.told);
  FileTable files;
  DataBaseFiles in{openRandomFile(files, 1, "IN.NDX", 20), openRandomFile(files, 2, "IN.LSF", 8)};
  DataBaseFiles out{openRandomFile(files, 3, "OUT.NDX", 20), openRandomFile(files, 4, "OUT.LSF", 8)};
  DataBaseFiles borders{openRandomFile(files, 5, "BORDER.NDX", 20), openRandomFile(files, 6, "BORDER.LSF", 8)};
  outcome.error = test::withSizeLimit(limit, [&] {
    Trim trim(in, out, report);
    if (inRuns) {
      trim.trimOn(borders, StopToken{});
    } else {
      trim.trimOnRecordByRecord(borders);
    }
  });
  int closing = test::withSizeLimit(limit, [&] { files.closeAll(); });
  if (outcome.error == 0) outcome.error = closing;
  outcome.index = test::readBytes("OUT.NDX");
  outcome.coordinates = test::readBytes("OUT.LSF");
  return outcome;
}

// Trimming in runs on several threads tells and writes what trimming entry
// by entry through the record routines does: every class, entries far
// larger than a run holds, damaged entries that only the record routines
// can take, two borders, and size limits that stop it part way.
TEST(TrimInRuns, TellsAndWritesWhatTrimmingEntryByEntryDoes) {
  test::TempDir dir;
  std::mt19937 random(11);
  TestDataBase db;
  for (int k = 0; k < 12000; ++k) {
    float codes[] = {10, 150, 310, 410, 520, 800};
    int count = k % 997 == 0 ? 9000 : int(random() % 40);
    std::vector<Position> positions;
    for (int j = 0; j < count; ++j) positions.push_back({float(random() % 1000) / 10, float(random() % 900) / 10});
    db.entries.push_back({codes[random() % 6], positions, float(k % 13), 2.5f});
  }
  db.entries[1000] = storedAs(10, 30, 25);        // a count below zero
  db.entries[11990] = storedAs(10, 10.5f, 12.5f);  // records that are no whole numbers
  db.entries[5000] = storedAs(10, 0, 3);          // not in use
  db.entries[6000] = storedAs(10, 0, -5);         // not in use, nor of a count
  db.entries[7000] = storedAs(10, 5e6f, 5e6f);    // records past the end of the file
  test::writeDataBase("IN", db);
  TestDataBase border;
  border.entries = {{400, {{10, 10}, {90, 12}, {80, 80}, {20, 70}, {10, 10}}},
                    {400, {{40, 40}, {60, 40}, {50, 60}, {40, 40}}}};
  test::writeDataBase("BORDER", border);
  int stopped = 0;
  for (rlim_t limit : {rlim_t(0), rlim_t(30000), rlim_t(300000), rlim_t(1300000)}) {
    TrimOutcome plain = trimUnder(false, limit);
    TrimOutcome inRuns = trimUnder(true, limit);
    stopped += plain.error == kDiskFull;
    EXPECT_EQ(inRuns.error, plain.error) << limit;
    EXPECT_EQ(inRuns.told, plain.told) << limit;
    EXPECT_TRUE(inRuns.index == plain.index && inRuns.coordinates == plain.coordinates) << limit;
  }
  EXPECT_GE(stopped, 2);
}

TEST(TrimScript, WritesTheExpectedBytesThroughTheRealProgram) {
  test::TempDir dir;
  TestDataBase border;
  border.entries = {{400, kSquare}};
  test::writeDataBase("EDGE", border);
  TestDataBase db;
  db.title = "ROADS";
  db.corners = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
  db.entries = {{5, {{-5, 5}, {5, 5}, {15, 5}}, 1, 2}};
  test::writeDataBase("IN", db);
  test::ScriptRun run = test::runScript("3\nIN\nOUT\nEDGE\n8\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.transcript.find("ENTER NAME OF DATA BASE CONTAINING BORDER: EDGE\n" + std::string(78, ' ') +
                                "\nINPUT ENTRY =  1\nNEW ENTRY =  1OUTPUT DATA BASE HAS  1 \n ENTRIES\n"),
            std::string::npos)
      << run.transcript;

  // Header (1, 5, 8), and in bytes 13-20 what the index buffer last held: the entry's valueA and valueB.
  EXPECT_EQ(test::readBytes("OUT.NDX"), test::indexFileBytes({1, 5, 8}, {1, 2}, {{6, 8, 5, 1, 2}}));
  EXPECT_EQ(test::readBytes("OUT.LSF"), test::coordinateFileBytes("ROADS", db.corners, {{0, 5}, {5, 5}, {10, 5}}));
  EXPECT_EQ(test::readBytes("OUT.NOD"), test::nodeFileBytes(2, {{0, 5, 1}, {10, 5, 1}}));
}

}  // namespace
}  // namespace kestrel
