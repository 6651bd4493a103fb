// Damaged data bases: whatever the files hold, the driver reads what it can,
// passes over what it cannot with a warning that names the entry, and never
// crashes, hangs or takes memory beyond what the files hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>

#include "gis_tools.h"
#include "in_process.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

using kestrel::test::TestDataBase;
using kestrel::test::TestEntry;

// Entry 1 a line of records 6 and 7, entry 3 a single position at record 8;
// entry 2, written with the records `first` and `last` as stored, holds no
// position of its own.
void writeThreeEntries(float first, float last, float code = 10) {
  TestDataBase db;
  db.header.secondValue = 1;
  db.entries.push_back({10, {{1, 1}, {2, 2}}});
  TestEntry damaged{code, {}};
  damaged.explicitRecords = true;
  damaged.firstRecord = first;
  damaged.lastRecord = last;
  db.entries.push_back(damaged);
  db.entries.push_back({150, {{5, 5}}});
  kestrel::test::writeDataBase("MAP", db);
  kestrel::test::writeBytes("MAP.NOD", kestrel::test::nodeFileBytes(0, {}));
}

void patchBytes(const std::string& path, std::size_t offset, const std::vector<unsigned char>& bytes) {
  std::vector<unsigned char> content = kestrel::test::readBytes(path);
  if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size(), 0);
  std::memcpy(content.data() + offset, bytes.data(), bytes.size());
  kestrel::test::writeBytes(path, content);
}

struct DamageCase {
  const char* name;
  std::function<void()> write;
  const char* features;  // as featureIds gives them
  const char* warning;   // a part of the warnings raised
};

// gtest shows a case by its name, not its bytes.
void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

const DamageCase kCases[] = {
    {"EntryPastTheEndOfTheCoordinateFile", [] { writeThreeEntries(100, 103); }, "lines 1; single_positions 3",
     "MAP.NDX: entry 2: records 100 to 103 lie past the end of the coordinate file (8 records)"},
    {"EntryPartlyPastTheEnd", [] { writeThreeEntries(8, 9); }, "lines 1; single_positions 3",
     "entry 2: records 8 to 9 lie past the end"},
    {"NegativePositionCount", [] { writeThreeEntries(8, 5); }, "lines 1; single_positions 3",
     "entry 2: records 8 to 5 give a negative position count"},
    {"FirstRecordZero", [] { writeThreeEntries(0, 3); }, "lines 1; single_positions 3",
     "entry 2: firstRecord is 0, 0 or less"},
    {"FirstRecordNegative", [] { writeThreeEntries(-6, -5); }, "lines 1; single_positions 3",
     "entry 2: firstRecord is -6, 0 or less"},
    {"MorePositionsThanAnEntryHolds", [] { writeThreeEntries(6, 40006); }, "lines 1; single_positions 3",
     "entry 2: records 6 to 40006 are more positions than an entry holds"},
    {"AbsurdEntryCount",
     [] {
       writeThreeEntries(8, 8, 150);
       patchBytes("MAP.NDX", 0, kestrel::test::mbfBytes(1e30f));
     },
     "lines 1; single_positions 2 3", "the header claims 1.00000002e+30 entries, the index file holds 3"},
    {"NegativeEntryCount",
     [] {
       writeThreeEntries(8, 8, 150);
       patchBytes("MAP.NDX", 0, kestrel::test::mbfBytes(-3));
     },
     "", "the header's entry count is -3"},
    {"EmptyCoordinateFile",
     [] {
       writeThreeEntries(8, 8, 150);
       kestrel::test::writeBytes("MAP.LSF", {});
     },
     "", "entry 1: records 6 to 7 lie past the end of the coordinate file (0 records)"},
    {"NodeCountBeyondTheNodeFile",
     [] {
       writeThreeEntries(8, 8, 150);
       std::vector<unsigned char> nodes = kestrel::test::nodeFileBytes(2, {{1, 1, 1}, {2, 2, 1}});
       kestrel::test::writeBytes("MAP.NOD", nodes);
       patchBytes("MAP.NOD", 0, {0xF4, 0x01});  // 500 nodes
     },
     "lines 1; single_positions 2 3; nodes 1 2", "MAP.NOD: the node count is 500, the file holds 2"},
    {"NegativeNodeCount",
     [] {
       writeThreeEntries(8, 8, 150);
       kestrel::test::writeBytes("MAP.NOD", kestrel::test::nodeFileBytes(-1, {{1, 1, 1}}));
     },
     "lines 1; single_positions 2 3", "MAP.NOD: the node count is -1"},
    {"NoNodeFile",
     [] {
       writeThreeEntries(8, 8, 150);
       std::filesystem::remove("MAP.NOD");
     },
     "lines 1; single_positions 2 3", "MAP.NDX: no node file beside it: the nodes layer is left out"},
};

class DamagedFiles : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, ReadWhatTheFilesHoldAndWarnOfTheRest) {
  kestrel::test::TempDir dir;
  GetParam().write();
  CollectedMessages messages;
  EXPECT_EQ(featureIds("MAP.NDX"), GetParam().features);
  EXPECT_NE(messages.text().find(GetParam().warning), std::string::npos) << messages.text();
  EXPECT_EQ(messages.text().find("Error"), std::string::npos) << messages.text();
}

TEST_P(DamagedFiles, OgrinfoReadsThemThrough) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  GetParam().write();
  CommandRun run = runWithPlugin("ogrinfo -al MAP.NDX");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(GetParam().warning), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file damaged throughout names its first damaged entries and counts the rest.
TEST(DamagedFilesThroughout, NameTheFirstTenEntriesAndCountTheRest) {
  kestrel::test::TempDir dir;
  TestDataBase db;
  for (int k = 0; k < 50; ++k) {
    TestEntry entry{10, {}};
    entry.explicitRecords = true;
    db.entries.push_back(entry);  // firstRecord 0
  }
  kestrel::test::writeDataBase("MAP", db);
  CollectedMessages messages;
  EXPECT_EQ(featureIds("MAP.NDX"), "");
  EXPECT_NE(messages.text().find("entry 10: firstRecord is 0"), std::string::npos) << messages.text();
  EXPECT_EQ(messages.text().find("entry 11:"), std::string::npos) << messages.text();
  EXPECT_NE(messages.text().find("MAP.NDX: 40 more damaged entries passed over"), std::string::npos)
      << messages.text();
}

}  // namespace
}  // namespace kestrel::gis::testing
