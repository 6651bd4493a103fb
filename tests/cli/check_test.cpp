// kestrel check: clean on whatever the program's own operations write, and
// on a damaged data base the fault it has, by name, with status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "support/damage_table.h"
#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "cli_fixtures.h"

namespace kestrel::cli {
namespace {

using kestrel::test::TestDataBase;
using kestrel::test::TestEntry;
using test::contains;
using kestrel::test::patchBytes;
using test::patchSingle;
using test::runInProcess;

// Walks `text` line by line and compares only at each line's first character, so `start` found in
// the middle of a line does not count. A last line without a newline is still looked at.
int linesStarting(const std::string& text, const std::string& start) {
  int count = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (text.compare(at, start.size(), start) == 0) ++count;
    // After the last line `at` becomes the size of the text and the loop ends; a newline at the
    // very end therefore adds no empty line.
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return count;
}

TEST(Check, EveryDataBaseOfTheTourIsClean) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  kestrel::test::ScriptRun tour = kestrel::test::runScript(test::kTourAnswers);
  // The data bases checked below exist only if the whole tour ran, so a failed tour stops the test
  // here.
  ASSERT_EQ(tour.status, 0) << tour.errors;
  // The first two come from makeSampleMap, the other five from the tour's answers.
  for (const char* base : {"HARBOUR", "BORDER", "ROADS", "PIECES", "INSIDE", "TURNED", "AGAIN"}) {
    test::ProgramRun run = runInProcess({"check", base});
    EXPECT_EQ(run.status, 0) << run.out;
    // The whole output is compared, so a single warning would fail this too, though the status
    // might still be 0.
    EXPECT_EQ(run.out, std::string(base) + ": 0 faults, 0 warnings\n");
  }
}

// An ASCII interchange file of `entries` random entries of every class and
// of no class, positions on a grid of thousandths so that ends meet often.
std::string randomInterchangeFile(std::mt19937& random, int entries) {
  // The 11 codes are drawn by index, each as likely as the next; the last, 0, gives entries of no
  // class.
  const int codes[] = {10, 20, 150, 250, 310, 410, 420, 510, 610, 700, 0};
  // The factors below keep each position inside the 400 by 400 corners: 40 * 9.875 = 395 and 40 *
  // 9.125 = 365. Both factors have three decimals, so %7.3f writes each product exactly, and
  // 395.000 just fills its seven columns.
  std::uniform_int_distribution<int> code(0, std::size(codes) - 1), count(1, 12), grid(0, 40);
  std::string text = "RANDOM  \r\n  0.000   0.000\r\n400.000   0.000\r\n400.000 400.000\r\n  0.000 400.000\r\n";
  char line[80];
  for (int k = 1; k <= entries; ++k) {
    int positions = count(random);
    std::snprintf(line, sizeof line, "%6d %4d %4d %6d %6d\r\n", k, positions, codes[code(random)], k % 7, 0);
    text += line;
    for (int j = 0; j < positions; ++j) {
      std::snprintf(line, sizeof line, "               %7.3f   %7.3f\r\n", grid(random) * 9.875, grid(random) * 9.125);
      text += line;
    }
  }
  return text;
}

TEST(Check, EveryDataBaseTheOperationsWriteFromRandomOnesIsClean) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // One generator serves all three rounds, so each round gets other entries, while the fixed seed
  // makes a failing round come back on the next run.
  std::mt19937 random(13);
  for (int round = 0; round < 3; ++round) {
    kestrel::test::writeText("random.txt", randomInterchangeFile(random, 300));
    // The rounds share their names. Without this, a file left by the round before could be checked
    // in place of one this round should have written.
    for (const char* base : {"RANDOM", "PICKED", "CUT", "TRIMMED", "ROTATED", "BACK"}) {
      for (const char* extension : {".NDX", ".LSF", ".NOD"}) std::filesystem::remove(std::string(base) + extension);
    }
    // The answers import RANDOM, select 10, 410 and 700 from it (0 ends the list), fragment it,
    // trim it by BORDER, turn it by 30 degrees, export it and import that text as BACK; 8 ends the
    // menu. BORDER is why the sample map is made first.
    kestrel::test::ScriptRun run = kestrel::test::runScript(
        "5\nrandom.txt\nRANDOM\n1\nRANDOM\nPICKED\n10\n410\n700\n0\n6\nRANDOM\nCUT\n3\nRANDOM\nTRIMMED\nBORDER\n"
        "4\nRANDOM\nROTATED\n30\n2\nRANDOM\nrandom.out\n-1\n5\nrandom.out\nBACK\n8\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* base : {"RANDOM", "PICKED", "CUT", "TRIMMED", "ROTATED", "BACK"}) {
      test::ProgramRun check = runInProcess({"check", base});
      EXPECT_EQ(check.status, 0) << base << " of round " << round << "\n" << check.out;
      // Random entries may draw warnings, so only lines that begin with "fault:" are held against
      // the data base.
      EXPECT_EQ(linesStarting(check.out, "fault:"), 0) << check.out;
    }
  }
}

// The interrupted copy: the sample map's coordinate file cut short by
// 4 bytes (head -c 284), the index and node files beside it. Each reader's
// answer for damages of every kind is in support/damage_table.h.
TEST(Check, ACoordinateFileCutShortIsAFaultWithStatus1) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  std::vector<unsigned char> coordinates = kestrel::test::readBytes("HARBOUR.LSF");
  ASSERT_EQ(coordinates.size(), 288u);
  // 288 bytes are 36 records of 8; 284 leave 35 whole records and half of the 36th.
  coordinates.resize(284);
  kestrel::test::writeBytes("CUT.LSF", coordinates);
  std::filesystem::copy_file("HARBOUR.NDX", "CUT.NDX");
  std::filesystem::copy_file("HARBOUR.NOD", "CUT.NOD");
  test::ProgramRun run = runInProcess({"check", "CUT"});
  EXPECT_EQ(run.status, 1);
  // One cut shows in three places: the file's odd length, the header that still names record 36,
  // and entry 11, whose second record is the halved one.
  EXPECT_EQ(run.out,
            "fault: coordinate file: CUT.LSF: the last 4 bytes are no whole record (284 bytes in all, records of 8)\n"
            "fault: header: last used record 36, but the coordinate file holds 35 records\n"
            "fault: entry 11: records 35 to 36 end in a record of which the coordinate file holds only 4 of 8 bytes\n"
            "CUT: 3 faults, 0 warnings\n");
}

TEST(Check, AStaleNodeFileIsReported) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // Selects codes 10 and 20 of HARBOUR into ROADS, which gives a node file with fewer nodes.
  kestrel::test::ScriptRun run = kestrel::test::runScript("1\nHARBOUR\nROADS\n10\n20\n0\n8\n");
  ASSERT_EQ(run.status, 0);
  // The node file of another data base: ROADS has 6 nodes, HARBOUR 8.
  std::filesystem::copy_file("ROADS.NOD", "HARBOUR.NOD", std::filesystem::copy_options::overwrite_existing);
  test::ProgramRun check = runInProcess({"check", "HARBOUR"});
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(contains(check.out, "fault: node file: node count 6, but the node builder finds 8 nodes\n")) << check.out;
  // The same count, one node moved.
  test::makeSampleMap();
  // Node file records take 10 bytes and the first holds the count, so node 3 starts at byte 30 and
  // its second coordinate at byte 34. The 30 there becomes 31, and the fault names the builder's
  // value, not the file's.
  patchSingle("HARBOUR.NOD", 10 * 3 + 4, 31);
  check = runInProcess({"check", "HARBOUR"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "fault: node file: node 3 differs from the node builder's: (90, 30) with 2 ends\n"
            "HARBOUR: 1 fault, 0 warnings\n");
  test::ProgramRun info = runInProcess({"info", "HARBOUR"});
  EXPECT_TRUE(contains(info.out, "nodes:             8, not what the node builder would write (see kestrel check)\n"));
}

TEST(Check, MoreEndsThanANodeFileCountsIsAFaultNotTheEndOfTheRun) {
  kestrel::test::TempDir dir;
  TestDataBase db;
  // Each line stands at an x of its own, so no ends meet: 16384 lines give 32768 nodes, one more
  // than a 16-bit count can hold.
  for (int k = 0; k < 16384; ++k) db.entries.push_back({10, {{float(k), 0}, {float(k), 1}}});
  kestrel::test::writeDataBase("MANY", db);
  kestrel::test::writeBytes("MANY.NOD", kestrel::test::nodeFileBytes(0, {}));
  test::ProgramRun run = runInProcess({"check", "MANY"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "fault: node file: not compared: the node builder ends with Overflow on this data base\n"
                     "MANY: 1 fault, 0 warnings\n");
}

TEST(Check, ClaimsBeyondTheFilesCostNoMoreThanTheFiles) {
  kestrel::test::TempDir dir;
  kestrel::test::writeSoundDataBase();
  patchSingle("D.NDX", 0, 1e30f);  // an entry count no index file holds
  // 3000 entries each claiming 32767 records from record 6 on, of a file of 14.
  std::vector<unsigned char> entries;
  for (int k = 0; k < 3000; ++k) {
    // Index records are five numbers of 4 bytes: here first record 6, last record 32772, code 310
    // and two zeros. 32772 - 6 + 1 = 32767 records claimed.
    entries = kestrel::test::joinBytes({entries, kestrel::test::mbfBytes(6), kestrel::test::mbfBytes(32772),
                                           kestrel::test::mbfBytes(310), kestrel::test::mbfBytes(0),
                                           kestrel::test::mbfBytes(0)});
  }
  // Byte 100 is where entry 5 starts, after the header and four entries of 20 bytes each. With the
  // 3000 added, the index holds 3004 entries.
  patchBytes("D.NDX", 100, entries);
  test::ProgramRun run = runInProcess({"check", "D"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.out, "fault: header: entry count 1e+30, but the index file holds 3004 entries\n"));
  EXPECT_TRUE(contains(run.out, "fault: entry 3004: records 6 to 32772 lie past the end of the coordinate file (14 "
                                "records)\n"));
  // The four entries before them must add no fault of their own.
  EXPECT_EQ(linesStarting(run.out, "fault: entry "), 3000);  // one fault an entry
  test::ProgramRun info = runInProcess({"info", "D"});
  // The entries are still counted under the class of their code, but with 0 positions, since none
  // of their records is read.
  EXPECT_TRUE(contains(info.out, "position set           3000          0\n")) << info.out;
  EXPECT_TRUE(contains(info.out, "damaged:           3000 entries whose records are not read")) << info.out;
}

}  // namespace
}  // namespace kestrel::cli
