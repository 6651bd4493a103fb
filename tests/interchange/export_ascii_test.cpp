#include <gtest/gtest.h>

#include <string>

#include "errors/run_error.h"
#include "menu/menu_choices.h"
#include "support/data_base_files.h"
#include "support/menu_run.h"
#include "support/raised_error.h"

namespace kestrel {
namespace {

using test::TestDataBase;
using test::TestEntry;

// The title keeps the blank that fills it to eight characters, and the lines end in CR LF on any
// platform.
const char kMaptestHead[] =
    "MAPTEST \r\n"
    "  0.000   0.000\r\n"
    " 10.500   0.000\r\n"
    " 10.500   8.250\r\n"
    "  0.000   8.250\r\n";

// A data base without entries, matching kMaptestHead. The corners are exact in binary, so no
// rounding enters the expected head.
TestDataBase maptest() {
  TestDataBase db;
  db.title = "MAPTEST ";
  db.corners = {{{0, 0}, {10.5f, 0}, {10.5f, 8.25f}, {0, 8.25f}}};
  db.header.secondValue = 5;
  return db;
}

class ExportAscii : public ::testing::Test, protected test::MenuRun {
 protected:
  // The codes must end with 0 or a negative code, or the export would ask for more than was typed.
  std::string exportWith(const TestDataBase& db, const std::string& codes) {
    test::writeDataBase("MAPTEST", db);
    console->type("MAPTEST\nOUT.TXT\n" + codes);
    exportAscii(files);
    return test::readText("OUT.TXT");
  }
};

// As a single, 0.0005 lies slightly above the half and so prints as 0.001.
TEST_F(ExportAscii, TheMaptestExampleComesOutByteForByte) {
  TestDataBase db = maptest();
  db.entries = {{101, {{1, 1}, {2.5f, 1.25f}, {-3.125f, 0.0005f}}}};
  EXPECT_EQ(exportWith(db, "-1\n"), std::string(kMaptestHead) +
                                        "     1    3  101      0      0\r\n"
                                        "                 1.000     1.000\r\n"
                                        "                 2.500     1.250\r\n"
                                        "                -3.125     0.001\r\n");
  EXPECT_FALSE(files.isOpen(1) || files.isOpen(2) || files.isOpen(3));
}

// The entry would match -1 or 101, so its absence shows that 0 selects nothing, while the head
// needs no code at all.
TEST_F(ExportAscii, ZeroAtOnceWritesTheTitleAndTheCornersOnly) {
  TestDataBase db = maptest();
  db.entries = {{101, {{1, 1}}}};
  EXPECT_EQ(exportWith(db, "0\n"), kMaptestHead);
}

TEST_F(ExportAscii, AnEmptyDataBaseStillAsksAgainAfterAPositiveCode) {
  EXPECT_EQ(exportWith(maptest(), "101\n5\n0\n"), kMaptestHead);
  EXPECT_EQ(console->keysLeft(), 0u);
  // The prompts of successive rounds stand one under another.
  EXPECT_EQ(console->row(3), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 101");
  EXPECT_EQ(console->row(4), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 5");
  EXPECT_EQ(console->row(5), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 0");
}

// Each code starts a new pass over the entries, so asking for 101 again repeats entries 1 and 3.
// Entries keep their data base numbers, and 101.5 is not taken for 101.
TEST_F(ExportAscii, CodesAreWrittenInTheOrderAskedAndRepeatedCodesTwice) {
  TestDataBase db = maptest();
  db.entries = {{101, {{1, 1}}}, {5, {{2, 2}}}, {101, {{3, 3}}}, {101.5f, {{4, 4}}}};
  EXPECT_EQ(exportWith(db, "101\n5\n101\n0\n"), std::string(kMaptestHead) +
                                                    "     1    1  101      0      0\r\n"
                                                    "                 1.000     1.000\r\n"
                                                    "     3    1  101      0      0\r\n"
                                                    "                 3.000     3.000\r\n"
                                                    "     2    1    5      0      0\r\n"
                                                    "                 2.000     2.000\r\n"
                                                    "     1    1  101      0      0\r\n"
                                                    "                 1.000     1.000\r\n"
                                                    "     3    1  101      0      0\r\n"
                                                    "                 3.000     3.000\r\n");
}

// The last two numbers are the first and last record, and the count is last - first + 1: 9 - 10 +
// 1 = 0 and 5 - 10 + 1 = -4. Neither count gives a position line, but only a first record of 0 or
// less drops the entry.
TEST_F(ExportAscii, EntriesWithoutPositionsAreEntryLinesAloneAndUnusedOnesAreLeftOut) {
  TestDataBase db = maptest();
  db.entries = {
      {7, {}, 0, 0, true, 10, 9},    // positionCount 0
      {7, {}, 0, 0, true, 0, 3},     // firstRecord 0: not exported
      {7, {}, 0, 0, true, -6, -6},   // negative firstRecord: not exported
      {7, {}, 0, 0, true, 10, 5},    // positionCount -4
  };
  EXPECT_EQ(exportWith(db, "-1\n"), std::string(kMaptestHead) +
                                        "     1    0    7      0      0\r\n"
                                        "     4   -4    7      0      0\r\n");
}

TEST_F(ExportAscii, AnEntryOfTheLargestCountIsWrittenWhole) {
  // Records 7 to 32773 lie past the end of the file and read as (0, 0); the
  // loop counter must get past the count of 32767.
  TestDataBase db = maptest();
  // 32773 - 7 + 1 = 32767 positions, the largest count a 16-bit integer holds. The second entry
  // shows that the export goes on properly afterwards.
  db.entries = {{12, {}, 0, 0, true, 7, 32773}, {150, {{7, 8}}}};
  std::string text = exportWith(db, "-1\n");
  std::string longLine = "     1 %32767   12      0      0\r\n";
  std::string zeros;
  for (int j = 0; j < 32767; ++j) zeros += "                 0.000     0.000\r\n";
  std::string expected = std::string(kMaptestHead) + longLine + zeros + "     2    1  150      0      0\r\n" +
                         "                 7.000     8.000\r\n";
  // Compared as a truth value so that a failure prints two sizes instead of more than a megabyte
  // of text.
  EXPECT_TRUE(text == expected) << text.size() << " bytes written, " << expected.size() << " expected";
}

// 999.9996 rounds to 1000.000, one character too wide for its field, and -100.000 is too wide
// because of its sign. The whole-number fields round 2.5 to 3, and -0.4 keeps its sign as -0. The
// code -5 selects like -1.
TEST_F(ExportAscii, ValuesTooLargeForTheirFieldsCarryThePercentMark) {
  TestDataBase db = maptest();
  db.entries = {{101, {{999.9996f, -100}, {0.0005f, -0.0004f}}, 12345.5f, 2.5f},
                {-7, {{1e7f, -12345678}}, -0.4f, -123456}};
  EXPECT_EQ(exportWith(db, "-5\n"), std::string(kMaptestHead) +
                                        "     1    2  101  12346      3\r\n"
                                        "               %1000.000   %-100.000\r\n"
                                        "                 0.001    -0.000\r\n"
                                        "     2    1   -7     -0 %-123456\r\n"
                                        "               % 10.000E+06   %-12.346E+06\r\n");
}

// The only key typed is the empty answer, and the export returns without an error or a question
// for the file name.
TEST_F(ExportAscii, AnEmptyDataBaseNameAsksNothingMore) {
  console->type("\n");
  exportAscii(files);
  EXPECT_EQ(console->keysLeft(), 0u);
  EXPECT_FALSE(files.isOpen(1) || files.isOpen(3));
}

// The data base exists here, so the error can only come from the second, empty answer.
TEST_F(ExportAscii, AnEmptyFileNameEndsTheRunBeforeAnythingIsWritten) {
  test::writeDataBase("MAPTEST", maptest());
  console->type("MAPTEST\n\n");
  EXPECT_EQ(test::raisedError([&] { exportAscii(files); }), kBadFileNameOrNumber)
      << "the export went on without a file name";
}

}  // namespace
}  // namespace kestrel
