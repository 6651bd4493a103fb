#include "database/node_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <random>

#include "textio/files/random_file.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"
#include "textio/files/file_table.h"
#include "textio/errors/run_error.h"

namespace kestrel {
namespace {

using testing::TempDir;
using testing::TestDataBase;
using testing::TestEntry;

std::vector<NodeRecord> buildFor(const std::vector<TestEntry>& entries, std::int16_t* count = nullptr) {
  TestDataBase db;
  db.entries = entries;
  testing::writeDataBase("OUT", db);
  openRandomFile(3, "OUT.NDX", 20);
  openRandomFile(4, "OUT.LSF", 8);
  buildNodeFile("OUT", float(entries.size()));
  closeAllFiles();
  return testing::readNodes("OUT", count);
}

TEST(BuildNodeFile, CountsTheEndsOfLinesAndPolygonsOnly) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<TestEntry> entries;
    std::vector<NodeRecord> nodes;
  };
  const float lastBit = std::bit_cast<float>(std::bit_cast<std::uint32_t>(10.0f) + 1);
  const Case cases[] = {
      {"no line-work", {{150, {{1, 1}}}, {350, {{2, 2}, {3, 3}}}, {550, {{4, 4}}}, {700, {{5, 5}, {6, 6}}}, {0, {{1, 2}}}}, {}},
      {"one line", {{5, {{0, 0}, {5, 5}, {10, 0}}}}, {{0, 0, 1}, {10, 0, 1}}},
      {"closed polygon", {{450, {{5, 5}, {9, 5}, {9, 9}, {5, 5}}}}, {{5, 5, 2}}},
      {"one position", {{650, {{3, 3}}}}, {{3, 3, 2}}},
      {"three lines meet", {{1, {{0, 0}, {1, 1}}}, {99, {{1, 1}, {2, 0}}}, {600, {{1, 1}, {1, 5}}}},
       {{0, 0, 1}, {1, 1, 3}, {2, 0, 1}, {1, 5, 1}}},
      {"minus zero", {{5, {{0, 3}, {-0.0f, 3}}}}, {{0, 3, 2}}},
      {"last bit", {{5, {{10, 0}, {lastBit, 0}}}}, {{10, 0, 1}, {lastBit, 0, 1}}},
  };
  for (const Case& c : cases) {
    std::int16_t count = -1;
    EXPECT_EQ(buildFor(c.entries, &count), c.nodes) << c.what;
    EXPECT_EQ(count, std::int16_t(c.nodes.size())) << c.what;
  }
}

TEST(BuildNodeFile, LeavesTheRecordBuffersAsReadingEachRecordWould) {
  TempDir dir;
  TestDataBase db;
  for (int k = 0; k < 5000; ++k) db.entries.push_back({5, {{float(k), 1}, {2, float(k)}, {float(k), 3}}});
  db.entries.push_back({150, {{7, 7}}});  // read last, but no line-work: its position is not read
  testing::writeDataBase("OUT", db);
  openRandomFile(3, "OUT.NDX", 20);
  openRandomFile(4, "OUT.LSF", 8);
  buildNodeFile("OUT", float(db.entries.size()));
  std::vector<unsigned char> index = testing::readBytes("OUT.NDX"), positions = testing::readBytes("OUT.LSF");
  auto lastEntry = index.end() - 20;  // entry 5001
  auto lastEnd = positions.begin() + (5 + 3 * 5000 - 1) * 8;  // the last position of entry 5000
  EXPECT_TRUE(std::equal(lastEntry, index.end(), randomFile(3).buffer().begin()));
  EXPECT_TRUE(std::equal(lastEnd, lastEnd + 8, randomFile(4).buffer().begin()));
  closeAllFiles();
}

TEST(BuildNodeFile, RecordOneHoldsTheCountAndEightBlanks) {
  TempDir dir;
  buildFor({{150, {{1, 1}}}});
  EXPECT_EQ(testing::readBytes("OUT.NOD"), (std::vector<unsigned char>{0, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
}

TEST(BuildNodeFile, AShorterNodeFileKeepsTheOldRecordsBehindIt) {
  TempDir dir;
  std::vector<unsigned char> old = testing::nodeFileBytes(3, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}});
  testing::writeBytes("OUT.NOD", old);
  buildFor({{5, {{7, 7}}}});
  auto bytes = testing::readBytes("OUT.NOD");
  ASSERT_EQ(bytes.size(), old.size());
  EXPECT_TRUE(std::equal(bytes.begin() + 20, bytes.end(), old.begin() + 20));
  EXPECT_EQ(testing::readNodes("OUT"), (std::vector<NodeRecord>{{7, 7, 2}}));
}

// The builder as the plain linear search over the nodes found so far.
std::vector<NodeRecord> linearBuilder(const std::vector<TestEntry>& entries) {
  std::vector<NodeRecord> nodes;
  auto enter = [&](Position p) {
    for (NodeRecord& node : nodes) {
      if (node.x == p.x && node.y == p.y) {
        ++node.endCount;
        return;
      }
    }
    nodes.push_back({p.x, p.y, 1});
  };
  for (const TestEntry& e : entries) {
    if (!((e.code >= 1 && e.code <= 99) || (e.code >= 400 && e.code <= 499) || (e.code >= 600 && e.code <= 699))) continue;
    enter(e.positions.front());
    enter(e.positions.back());
  }
  return nodes;
}

TEST(BuildNodeFile, AgreesWithALinearSearchOnManyRepeatedEnds) {
  TempDir dir;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grid(-30, 30), codes(0, 7);
  const float codeChoices[] = {5, 450, 650, 150, 350, 550, 0, 99};
  std::vector<TestEntry> entries;
  for (int k = 0; k < 3000; ++k) {
    TestEntry e{codeChoices[codes(random)], {}};
    int n = 1 + k % 4;
    for (int j = 0; j < n; ++j) e.positions.push_back({grid(random) * 0.5f, grid(random) * (k % 2 ? -0.0f + 1 : 1.0f)});
    entries.push_back(e);
  }
  EXPECT_EQ(buildFor(entries), linearBuilder(entries));
}

TEST(BuildNodeFile, MoreDistinctEndsThanANodeFileCountsIsAnOverflow) {
  TempDir dir;
  std::vector<TestEntry> entries;
  for (int k = 0; k < 16384; ++k) entries.push_back({5, {{float(k), 0}, {float(k), 1}}});
  try {
    buildFor(entries);
    ADD_FAILURE() << "no overflow";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), kOverflow);
  }
  closeAllFiles();
  EXPECT_FALSE(std::filesystem::exists("OUT.NOD"));
}

TEST(NodeFile, ReadsWhatWasWrittenAndAMissingFileHasNoNodes) {
  TempDir dir;
  std::vector<NodeRecord> nodes{{1.5f, -2, 3}, {4, 5, -1}};
  writeNodeFile("N", 2, nodes);
  std::int16_t count = 0;
  EXPECT_EQ(readNodeFile("N", count), nodes);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(readNodeFile("MISSING", count).empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(std::filesystem::exists("MISSING.NOD"));
  writeNodeFile("NEG", -4, {});
  EXPECT_TRUE(readNodeFile("NEG", count).empty());
  EXPECT_EQ(count, -4);
}

}  // namespace
}  // namespace kestrel
