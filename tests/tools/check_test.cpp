// kestrel check: clean on whatever the program's own operations write, and
// on a damaged data base the fault it has, by name, with status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "tool_fixtures.h"

namespace kestrel::tools {
namespace {

using kestrel::test::TestDataBase;
using kestrel::test::TestEntry;
using test::contains;
using test::patchBytes;
using test::patchSingle;
using test::runInProcess;

// Looks only at the beginnings of lines, so the same words further along a line do not count. A
// last line without a line end is still looked at, and a final line end adds no empty line.
int linesStarting(const std::string& text, const std::string& start) {
  int count = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (text.compare(at, start.size(), start) == 0) ++count;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return count;
}

TEST(Check, EveryDataBaseOfTheTourIsClean) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  kestrel::test::ScriptRun tour = kestrel::test::runScript(test::kTourAnswers);
  ASSERT_EQ(tour.status, 0) << tour.errors;
  // Comparing the whole output also rules out warnings, which would leave the status at 0.
  for (const char* base : {"HARBOUR", "BORDER", "ROADS", "PIECES", "INSIDE", "TURNED", "AGAIN"}) {
    test::ToolRun run = runInProcess({"check", base});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, std::string(base) + ": 0 faults, 0 warnings\n");
  }
}

// An ASCII interchange file of `entries` random entries of every class and
// of no class, positions on a grid of thousandths so that ends meet often.
std::string randomInterchangeFile(std::mt19937& random, int entries) {
  const int codes[] = {10, 20, 150, 250, 310, 410, 420, 510, 610, 700, 0};
  // The upper bounds are inclusive, hence the size less 1 for an index into the codes. The grid
  // steps run from 0 to 40, so the largest x is 40 * 9.875 = 395 and the largest y 40 * 9.125 =
  // 365, both inside the 400 by 400 corners.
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
  // The fixed seed makes runs repeatable. One generator serves all rounds, so each round gets a
  // different file.
  std::mt19937 random(13);
  for (int round = 0; round < 3; ++round) {
    kestrel::test::writeText("random.txt", randomInterchangeFile(random, 300));
    for (const char* base : {"RANDOM", "PICKED", "CUT", "TRIMMED", "ROTATED", "BACK"}) {
      // Clears what the round before left, so that a check cannot pass on old files. In the first
      // round there is nothing to remove, which std::filesystem::remove reports by its result and
      // not by an exception.
      for (const char* extension : {".NDX", ".LSF", ".NOD"}) std::filesystem::remove(std::string(base) + extension);
    }
    // The answers build on each other: RANDOM has to be made from random.txt before the other
    // operations can start from it, and random.out has to be written before the second 5 reads it
    // into BACK. Changing one answer shifts the meaning of those after it.
    kestrel::test::ScriptRun run = kestrel::test::runScript(
        "5\nrandom.txt\nRANDOM\n1\nRANDOM\nPICKED\n10\n410\n700\n0\n6\nRANDOM\nCUT\n3\nRANDOM\nTRIMMED\nBORDER\n"
        "4\nRANDOM\nROTATED\n30\n2\nRANDOM\nrandom.out\n-1\n5\nrandom.out\nBACK\n8\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* base : {"RANDOM", "PICKED", "CUT", "TRIMMED", "ROTATED", "BACK"}) {
      test::ToolRun check = runInProcess({"check", base});
      EXPECT_EQ(check.status, 0) << base << " of round " << round << "\n" << check.out;
      // Warnings are allowed here, since the random codes include 700, which has no class and is
      // warned about. That is why the output is searched for faults and not compared as a whole.
      EXPECT_EQ(linesStarting(check.out, "fault:"), 0) << check.out;
    }
  }
}

// A small sound data base and its node file: a line, a single position, a
// closed polygon and a text, in records 6 to 14.
void writeSound(const std::string& base) {
  // Record 1 holds the title and records 2 to 5 the corners. The entries follow without gaps: the
  // line in 6 to 8, the single position in 9, the polygon in 10 to 13 and the text in 14. The
  // nodes are the two ends of the line and the point where the polygon closes, 3 in all; the
  // damages below count on these numbers.
  TestDataBase db;
  db.title = "DAMAGED";
  db.corners = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
  db.entries = {
      {10, {{10, 10}, {20, 10}, {30, 20}}},
      {150, {{40, 40}}},
      {410, {{50, 50}, {60, 50}, {60, 60}, {50, 50}}},
      {510, {{70, 70}}, 1, 0},
  };
  kestrel::test::writeDataBase(base, db);
  // Has to come after the data base is written, because the node file is built from it.
  test::writeBuiltNodeFile(base);
}

// Byte offsets of fields: index record k + 1 starts at 20 k, coordinate record n at 8 (n - 1).
constexpr std::size_t entryField(int k, int field) { return 20 * std::size_t(k) + 4 * std::size_t(field); }
// The exponent is the last of a value's four bytes, hence the "+ 3" in the damages:
// positionField(7, 0) + 3 is 48 + 3 = 51, the exponent byte of x in record 7.
constexpr std::size_t positionField(int record, int field) { return 8 * std::size_t(record - 1) + 4 * std::size_t(field); }
// The five singles of one 20-byte index record, so entryField(2, kLast) is 40 + 4 = 44. The header
// fills the first record, and offsets 0, 4 and 8 of D.NDX are its entry count, second value and
// last used record.
enum Field { kFirst = 0, kLast = 1, kCode = 2, kValueA = 3, kValueB = 4 };

struct Damage {
  const char* name;
  // A plain function pointer, so the lambdas can capture nothing and must name the files of data
  // base D themselves.
  void (*apply)();
  std::vector<const char*> lines;  // every line reported, faults first
};

// Many rows damage entry 2 or record 7, the middle position of the line. Neither is a node, so the
// node file still agrees and adds no fault of its own; damage to an end of the line would. An
// exponent byte e stands for magnitudes from 2^(e - 129) up: 193 begins at 2^64 and 254 at 2^125,
// while 192 stays below 2^64 and must bring no message.
const Damage kDamages[] = {
    {"entry count past the index", [] { patchSingle("D.NDX", 0, 7); },
     {"fault: header: entry count 7, but the index file holds 4 entries"}},
    // The builder takes the entries the count gives: fewer nodes.
    {"fractional entry count", [] { patchSingle("D.NDX", 0, 2.5f); },
     {"fault: header: entry count 2.5 is not a whole number of 0 or more",
      "fault: node file: node count 3, but the node builder finds 2 nodes"}},
    {"negative entry count", [] { patchSingle("D.NDX", 0, -1); },
     {"fault: header: entry count -1 is not a whole number of 0 or more",
      "fault: node file: node count 3, but the node builder finds 0 nodes"}},
    {"last used record past the coordinates", [] { patchSingle("D.NDX", 8, 20); },
     {"fault: header: last used record 20, but the coordinate file holds 14 records"}},
    {"last used record below the records in use", [] { patchSingle("D.NDX", 8, 12); },
     {"fault: header: last used record 12 is below record 14, the last of entry 4"}},
    {"records past the end", [] { patchSingle("D.NDX", entryField(2, kFirst), 20), patchSingle("D.NDX", entryField(2, kLast), 21); },
     {"fault: header: last used record 14 is below record 21, the last of entry 2",
      "fault: entry 2: records 20 to 21 lie past the end of the coordinate file (14 records)"}},
    {"count below zero", [] { patchSingle("D.NDX", entryField(2, kLast), 7); },
     {"fault: entry 2: last record 7 lies before first record 9: a count below zero"}},
    {"count beyond 16 bits", [] { patchSingle("D.NDX", entryField(2, kLast), 40000); },
     {"fault: entry 2: first record 9 and last record 40000 span more than 32767 positions"}},
    {"overlapping ranges", [] { patchSingle("D.NDX", entryField(2, kFirst), 8), patchSingle("D.NDX", entryField(2, kLast), 8); },
     {"fault: entry 2: records 8 to 8 overlap those of entry 1"}},
    {"records of the title and corners", [] { patchSingle("D.NDX", entryField(2, kFirst), 4), patchSingle("D.NDX", entryField(2, kLast), 4); },
     {"fault: entry 2: records 4 to 4 overlap the title and corners (records 1 to 5)"}},
    {"exponent byte 254 in a position", [] { patchBytes("D.LSF", positionField(7, 0) + 3, {254}); },
     {"fault: entry 1: 1 position value has exponent byte 254 or 255 (a magnitude of 2^125 or more), the first in record 7"}},
    {"exponent byte 255 in an entry", [] { patchBytes("D.NDX", entryField(3, kValueB) + 3, {255}); },
     {"fault: entry 3: value B has exponent byte 254 or 255 (a magnitude of 2^125 or more)"}},
    {"exponent byte 255 in the header", [] { patchBytes("D.NDX", 4 + 3, {255}); },
     {"fault: header: second value has exponent byte 254 or 255 (a magnitude of 2^125 or more)"}},
    {"exponent byte 254 in a corner", [] { patchBytes("D.LSF", positionField(3, 1) + 3, {254}); },
     {"fault: corner 2: y has exponent byte 254 or 255 (a magnitude of 2^125 or more)"}},
    {"node file missing", [] { std::filesystem::remove("D.NOD"); }, {"fault: node file: D.NOD is missing"}},
    {"node file short", [] { std::filesystem::resize_file("D.NOD", 15); },
     {"fault: node file: D.NOD holds 15 bytes, too few for its node count of 3"}},
    {"node file empty", [] { std::filesystem::resize_file("D.NOD", 0); },
     {"fault: node file: D.NOD holds 0 bytes, too few for its node count"}},
    {"node file padding", [] { patchBytes("D.NOD", 5, {'x'}); },
     {"fault: node file: bytes 3 to 10 of record 1 are not eight spaces"}},
    {"line-work the builder cannot read", [] { patchSingle("D.NDX", entryField(1, kFirst), -6); },
     {"fault: node file: not compared: the node builder ends with Bad record number at entry 1",
      "warning: entry 1: first record -6 is 0 or less: the operations pass it over"}},
    {"code of no class", [] { patchSingle("D.NDX", entryField(2, kCode), 700); },
     {"warning: entry 2: code 700 has no class"}},
    {"first record of 0", [] { patchSingle("D.NDX", entryField(2, kFirst), 0); },
     {"warning: entry 2: first record 0 is 0 or less: the operations pass it over"}},
    {"a position that reads as zero", [] { patchBytes("D.LSF", positionField(9, 1), {1, 2, 3, 0}); },
     {"warning: entry 2: 1 position value has exponent byte 0, 1 or 2 with other bytes set: read as 0, the first in record 9"}},
    {"a value that reads as zero", [] { patchBytes("D.NDX", entryField(4, kValueA), {0, 0, 5, 2}); },
     {"warning: entry 4: value A has exponent byte 0, 1 or 2 with other bytes set: read as 0"}},
    // Readers never look past the records in use; what lies there is no part of the data base.
    {"bytes past the end of each file",
     [] {
       // The sound files hold 5 * 20 = 100, 14 * 8 = 112 and 4 * 10 = 40 bytes, which gives the
       // totals 107, 212 and 43 in the messages. The first pair is spelled out because the type of
       // the others is taken from it.
       for (auto [name, bytes] : {std::pair{"D.NDX", 7}, {"D.LSF", 100}, {"D.NOD", 3}}) {
         std::filesystem::resize_file(name, std::filesystem::file_size(name) + std::uintmax_t(bytes));
       }
     },
     {"warning: index file: D.NDX holds 7 bytes past the end of the data base's records (107 bytes in all)",
      "warning: coordinate file: D.LSF holds 100 bytes past the end of the data base's records (212 bytes in all)",
      "warning: node file: D.NOD holds 3 bytes past the end of the data base's records (43 bytes in all)"}},
    // Squares of magnitudes from 2^64 on overflow a single, as trim's border test takes them.
    {"a position whose square overflows", [] { patchBytes("D.LSF", positionField(7, 0) + 3, {193}); },
     {"warning: entry 1: 1 position value has exponent byte 193 to 253 (a magnitude of 2^64 or more, whose square "
      "overflows a single), the first in record 7"}},
    {"a corner whose square overflows", [] { patchBytes("D.LSF", positionField(3, 1) + 3, {253}); },
     {"warning: corner 2: y has exponent byte 193 to 253 (a magnitude of 2^64 or more, whose square overflows a "
      "single)"}},
    {"a position just short of 2^64", [] { patchBytes("D.LSF", positionField(7, 0) + 3, {192}); }, {}},
};

TEST(Check, EachDamageIsNamedAndFaultsGiveStatus1) {
  kestrel::test::TempDir dir;
  writeSound("D");
  // Shows that the undamaged files bring no message, so whatever the loop finds comes from the
  // damage.
  ASSERT_EQ(runInProcess({"check", "D"}).out, "D: 0 faults, 0 warnings\n");
  for (const Damage& damage : kDamages) {
    // Written anew for each case, as the damages change, shorten or remove the files and would
    // otherwise add up.
    writeSound("D");
    damage.apply();
    test::ToolRun run = runInProcess({"check", "D"});
    std::string expected;
    int faults = 0, warnings = 0;
    for (const char* line : damage.lines) {
      expected += std::string(line) + "\n";
      // The conditional picks which counter to raise. The summary is thus derived from the listed
      // lines: the two fault lines of the fractional entry count give "D: 2 faults, 0 warnings".
      // Every listed line must begin with "fault:" or it counts as a warning.
      ++(std::string(line).starts_with("fault:") ? faults : warnings);
    }
    expected += "D: " + std::to_string(faults) + (faults == 1 ? " fault, " : " faults, ") + std::to_string(warnings) +
                (warnings == 1 ? " warning\n" : " warnings\n");
    EXPECT_EQ(run.out, expected) << damage.name;
    // Warnings alone leave the status at 0.
    EXPECT_EQ(run.status, faults > 0 ? 1 : 0) << damage.name;
    EXPECT_EQ(run.err, "") << damage.name;
  }
}

TEST(Check, AStaleNodeFileIsReported) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // Makes ROADS out of HARBOUR from the codes 10 and 20 alone, so its node file is well formed but
  // holds fewer nodes.
  kestrel::test::ScriptRun run = kestrel::test::runScript("1\nHARBOUR\nROADS\n10\n20\n0\n8\n");
  ASSERT_EQ(run.status, 0);
  // The node file of another data base: ROADS has 6 nodes, HARBOUR 8.
  std::filesystem::copy_file("ROADS.NOD", "HARBOUR.NOD", std::filesystem::copy_options::overwrite_existing);
  test::ToolRun check = runInProcess({"check", "HARBOUR"});
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(contains(check.out, "fault: node file: node count 6, but the node builder finds 8 nodes\n")) << check.out;
  // The same count, one node moved.
  test::makeSampleMap();
  // Node records are 10 bytes long and the first one holds the count, so 10 * 3 is the start of
  // node 3 and 4 more bytes lead to its y. The message quotes the builder's node with y = 30, not
  // the 31 written here.
  patchSingle("HARBOUR.NOD", 10 * 3 + 4, 31);
  check = runInProcess({"check", "HARBOUR"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "fault: node file: node 3 differs from the node builder's: (90, 30) with 2 ends\n"
            "HARBOUR: 1 fault, 0 warnings\n");
  // The info tool prints the builder's count of 8 and only points to the check for the details.
  test::ToolRun info = runInProcess({"info", "HARBOUR"});
  EXPECT_TRUE(contains(info.out, "nodes:             8, not what the node builder would write (see kestrel check)\n"));
}

TEST(Check, MoreEndsThanANodeFileCountsIsAFaultNotTheEndOfTheRun) {
  kestrel::test::TempDir dir;
  TestDataBase db;
  // 16384 lines with two ends each make 32768 ends, one more than a signed 16-bit count can hold.
  // No two lines share an end.
  for (int k = 0; k < 16384; ++k) db.entries.push_back({10, {{float(k), 0}, {float(k), 1}}});
  kestrel::test::writeDataBase("MANY", db);
  // The builder cannot finish on this data base, so a node file without nodes is put in place.
  // Without one, the missing file would be the fault reported.
  kestrel::test::writeBytes("MANY.NOD", kestrel::test::nodeFileBytes(0, {}));
  test::ToolRun run = runInProcess({"check", "MANY"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "fault: node file: not compared: the node builder ends with Overflow on this data base\n"
                     "MANY: 1 fault, 0 warnings\n");
}

TEST(Check, ClaimsBeyondTheFilesCostNoMoreThanTheFiles) {
  kestrel::test::TempDir dir;
  writeSound("D");
  patchSingle("D.NDX", 0, 1e30f);  // an entry count no index file holds
  // 3000 entries each claiming 32767 records from record 6 on, of a file of 14.
  std::vector<unsigned char> entries;
  for (int k = 0; k < 3000; ++k) {
    // Records 6 to 32772 are 32767 positions, the most an entry may span before the span itself is
    // a fault. What remains to report is that they lie past the end and overlap.
    entries = kestrel::test::joinBytes({entries, kestrel::test::mbfBytes(6), kestrel::test::mbfBytes(32772),
                                           kestrel::test::mbfBytes(310), kestrel::test::mbfBytes(0),
                                           kestrel::test::mbfBytes(0)});
  }
  // Offset 100 is the end of the header and the four sound entries, so the added ones are numbers
  // 5 to 3004. The four keep their records, and entry 5 already overlaps them.
  patchBytes("D.NDX", 100, entries);
  test::ToolRun run = runInProcess({"check", "D"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.out, "fault: header: entry count 1e+30, but the index file holds 3004 entries\n"));
  EXPECT_TRUE(contains(run.out, "fault: entry 3004: records 6 to 32772 overlap those of entry 5\n"));
  EXPECT_EQ(linesStarting(run.out, "fault: entry 5: "), 2);  // past the end, overlapping
  test::ToolRun info = runInProcess({"info", "D"});
  // The info tool adds up what the entries claim, 3000 * 32767 = 98301000 positions, although the
  // coordinate file holds just 14 records.
  EXPECT_TRUE(contains(info.out, "position set           3000   98301000\n")) << info.out;
}

}  // namespace
}  // namespace kestrel::tools
