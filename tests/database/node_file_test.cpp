/*
 * Tests the builder that tallies the ends of line and polygon entries into a table of nodes, and
 * the reader and writer of the .NOD file that stores the table. Most builder cases write a small
 * data base, build from its files and read OUT.NOD back, so that one comparison covers building,
 * writing and decoding. Where a bulk routine has a plainer equivalent, a linear search or a loop
 * over single records, both are run and their tables, record buffers, bytes on disk or error
 * numbers compared. File names are relative, so a TempDir comes first in every test.
 */
#include "database/node_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <limits>
#include <random>

#include "database/coding.h"
#include "database/data_base_files.h"
#include "errors/run_error.h"
#include "files/random_file.h"
#include "support/data_base_files.h"
#include "support/raised_error.h"
#include "support/size_limit.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::raisedError;
using test::TempDir;
using test::TestDataBase;
using test::TestEntry;

// The node table of `data`'s first entryCount entries, written as base.NOD.
void buildNodeFile(SharedBlockFiles& shared, const DataBaseFiles& data, const std::string& base, float entryCount) {
  // The table is built before the node file is opened, because opening creates the file: a builder
  // that raises must leave no base.NOD behind, which the overflow test checks.
  std::vector<NodeRecord> nodes = buildNodeTable(data, entryCount);
  RandomFile file = openNodeFile(shared, base);
  // The cast keeps the value because the builder raises Overflow at 32768 distinct ends, one more
  // than 16 bits with a sign can count.
  writeNodeFile(file, static_cast<std::int16_t>(nodes.size()), nodes);
  file.close();
}

// Takes the entries through a full round trip: stored as data base OUT, built into OUT.NOD, then
// decoded from disk. What the builder raises passes through to the caller; `count`, when given,
// receives the count stored in record 1.
std::vector<NodeRecord> buildFor(const std::vector<TestEntry>& entries, std::int16_t* count = nullptr) {
  TestDataBase db;
  db.entries = entries;
  test::writeDataBase("OUT", db);
  SharedBlockFiles shared;
  DataBase out(shared, "OUT");
  buildNodeFile(shared, out.files(), "OUT", float(entries.size()));
  out.close();
  return test::readNodes("OUT", count);
}

TEST(BuildNodeFile, CountsTheEndsOfLinesAndPolygonsOnly) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<TestEntry> entries;
    std::vector<NodeRecord> nodes;
  };
  // The next single above 10, 2^-20 greater. Nodes are matched by exact equality, so an end this
  // close to another must still become a node of its own.
  const float lastBit = std::bit_cast<float>(std::bit_cast<std::uint32_t>(10.0f) + 1);
  // Expected nodes stand in the order their positions are first met, entry by entry, first end
  // before last. Both ends of an entry count even where they coincide, so a closed polygon or a
  // single position gives one node with count 2. In "three lines meet", (1, 1) ends the first line
  // and starts the other two, hence 3.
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
    // Starts at a value no case expects, so a count that is never stored shows as a failure.
    std::int16_t count = -1;
    EXPECT_EQ(buildFor(c.entries, &count), c.nodes) << c.what;
    EXPECT_EQ(count, std::int16_t(c.nodes.size())) << c.what;
  }
}

TEST(BuildNodeFile, LeavesTheRecordBuffersAsReadingEachRecordWould) {
  TempDir dir;
  TestDataBase db;
  // The last positions differ from entry to entry, so the buffer can match only if it holds that
  // of entry 5000, (4999, 3). The 10000 distinct ends stay below the overflow limit.
  for (int k = 0; k < 5000; ++k) db.entries.push_back({5, {{float(k), 1}, {2, float(k)}, {float(k), 3}}});
  db.entries.push_back({150, {{7, 7}}});  // read last, but no line-work: its position is not read
  test::writeDataBase("OUT", db);
  SharedBlockFiles shared;
  DataBase out(shared, "OUT");
  buildNodeFile(shared, out.files(), "OUT", float(db.entries.size()));
  std::vector<unsigned char> index = test::readBytes("OUT.NDX"), positions = test::readBytes("OUT.LSF");
  auto lastEntry = index.end() - 20;  // entry 5001
  // Positions follow five records of title and corners, 8 bytes each. The last one of entry 5000
  // is therefore record 5 + 15000 = 15005, at byte 15004 * 8 = 120032; the one record behind it
  // belongs to entry 5001.
  auto lastEnd = positions.begin() + (5 + 3 * 5000 - 1) * 8;  // the last position of entry 5000
  EXPECT_TRUE(std::equal(lastEntry, index.end(), out.files().index.buffer().begin()));
  EXPECT_TRUE(std::equal(lastEnd, lastEnd + 8, out.files().coordinates.buffer().begin()));
}

TEST(BuildNodeFile, RecordOneHoldsTheCountAndEightBlanks) {
  TempDir dir;
  // Code 150 is neither line nor polygon, so the table is empty and the file ends after its first
  // ten-byte record.
  buildFor({{150, {{1, 1}}}});
  EXPECT_EQ(test::readBytes("OUT.NOD"), (std::vector<unsigned char>{0, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
}

TEST(BuildNodeFile, AShorterNodeFileKeepsTheOldRecordsBehindIt) {
  TempDir dir;
  // Three nodes make four records, 40 bytes. The new table has one node and overwrites just the
  // first 20, so the size stays and the stored count alone tells a reader where the valid nodes
  // end.
  std::vector<unsigned char> old = test::nodeFileBytes(3, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}});
  test::writeBytes("OUT.NOD", old);
  buildFor({{5, {{7, 7}}}});
  auto bytes = test::readBytes("OUT.NOD");
  ASSERT_EQ(bytes.size(), old.size());
  EXPECT_TRUE(std::equal(bytes.begin() + 20, bytes.end(), old.begin() + 20));
  EXPECT_EQ(test::readNodes("OUT"), (std::vector<NodeRecord>{{7, 7, 2}}));
}

// The builder as the plain linear search over the nodes found so far.
std::vector<NodeRecord> linearBuilder(const std::vector<TestEntry>& entries) {
  std::vector<NodeRecord> nodes;
  auto enter = [&](Position p) {
    for (NodeRecord& node : nodes) {
      // Comparing as floats makes -0 equal to +0, as the builder must; comparing bytes would split
      // them into two nodes.
      if (node.x == p.x && node.y == p.y) {
        ++node.endCount;
        return;
      }
    }
    nodes.push_back({p.x, p.y, 1});
  };
  for (const TestEntry& e : entries) {
    // Spells out the line and polygon ranges, 1 to 99, 400 to 499 and 600 to 699, instead of
    // calling the library, so that the reference stays independent of the code under test.
    if (!((e.code >= 1 && e.code <= 99) || (e.code >= 400 && e.code <= 499) || (e.code >= 600 && e.code <= 699))) continue;
    // Needs at least one position in every entry of these codes. With exactly one, front and back
    // are the same and the node gains 2.
    enter(e.positions.front());
    enter(e.positions.back());
  }
  return nodes;
}

TEST(BuildNodeFile, AgreesWithALinearSearchOnManyRepeatedEnds) {
  TempDir dir;
  std::mt19937 random(7);
  // The grid has 61 * 61 = 3721 places, and about half of the 3000 entries have line or polygon
  // codes, giving some 3000 ends: enough for many to fall on a node already found.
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
  // 16384 entries with two distinct ends each give 32768 nodes, the smallest number beyond 32767.
  for (int k = 0; k < 16384; ++k) entries.push_back({5, {{float(k), 0}, {float(k), 1}}});
  EXPECT_EQ(raisedError([&] { buildFor(entries); }), kOverflow);
  EXPECT_FALSE(std::filesystem::exists("OUT.NOD"));
}

// For a reader that reports instead of ending: the table, or the error the
// builder would end the run with, whichever way it takes.
TEST(BuildNodeFile, TriedItGivesTheTableOrTheErrorItWouldEndWith) {
  TempDir dir;
  std::vector<TestEntry> many;
  for (int k = 0; k < 16384; ++k) many.push_back({5, {{float(k), 0}, {float(k), 1}}});
  // Each case pairs the entries with the error number expected, 0 standing for a table without
  // failure.
  const std::pair<std::vector<TestEntry>, int> cases[] = {
      {{{5, {{1, 1}, {2, 2}}}, {450, {{3, 3}, {4, 4}, {3, 3}}}}, 0},
      {{{5, {{1, 1}}}, test::storedAs(5, 0.3f, 1, {{2, 2}})}, kBadRecordNumber},  // rounds to record 0
      {many, kOverflow},
  };
  for (const auto& [entries, error] : cases) {
    TestDataBase db;
    db.entries = entries;
    test::writeDataBase("TRY", db);
    SharedBlockFiles shared;
    DataBase data(shared, "TRY");
    NodeTableOutcome tried = tryBuildNodeTable(data.files(), float(entries.size()));
    EXPECT_EQ(tried.failure ? tried.failure->number() : 0, error);
    if (error == 0) {
      // The builder that reads record by record is the reference for the bulk one, in the order of
      // nodes as well as their counts.
      EXPECT_EQ(tried.nodes, buildNodeTableRecordByRecord(data.files(), float(entries.size())));
      EXPECT_EQ(tried.nodes.size(), 3u);  // (1, 1), (2, 2) and the ring's (3, 3)
    }
    data.close();
  }
}

TEST(NodeFile, ReadsWhatWasWrittenAndAMissingFileHasNoNodes) {
  TempDir dir;
  SharedBlockFiles shared;
  auto write = [&](const std::string& base, std::int16_t nodeCount, const std::vector<NodeRecord>& nodes) {
    RandomFile file = openNodeFile(shared, base);
    writeNodeFile(file, nodeCount, nodes);
    file.close();
  };
  // Opening creates a file that is absent, so reading a missing base gives a count of 0 and leaves
  // an empty file behind.
  auto read = [&](const std::string& base, std::int16_t& nodeCount) {
    RandomFile file = openNodeFile(shared, base);
    return readNodeFile(file, nodeCount);
  };
  // The end count of -1 checks that the last field is read back with its sign.
  std::vector<NodeRecord> nodes{{1.5f, -2, 3}, {4, 5, -1}};
  write("N", 2, nodes);
  std::int16_t count = 0;
  EXPECT_EQ(read("N", count), nodes);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(read("MISSING", count).empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(std::filesystem::exists("MISSING.NOD"));
  // A negative count is stored and returned unchanged, but no nodes are read for it.
  write("NEG", -4, {});
  EXPECT_TRUE(read("NEG", count).empty());
  EXPECT_EQ(count, -4);
}

// Read at once, the nodes and the record buffer are those of reading the
// records one by one: for node files of several blocks, and for a count
// that runs past the records the file holds, whose nodes read as zeros.
TEST(NodeFile, ReadsAsReadingEachRecordWould) {
  TempDir dir;
  std::mt19937 random(8);
  SharedBlockFiles shared;
  for (int held : {1, 7000, 20000}) {
    std::vector<NodeRecord> nodes;
    for (int i = 0; i < held; ++i) {
      // Quarters and eighths below 250 are exact in a single, so the stored values equal the ones
      // made here.
      nodes.push_back({float(random() % 1000) / 4, float(random() % 1000) / 8, std::int16_t(random() % 9)});
    }
    for (int said : {held, held + 3, held + 7000}) {
      SCOPED_TRACE(std::to_string(held) + " held, " + std::to_string(said) + " said");
      {
        RandomFile file = openNodeFile(shared, "N");
        writeNodeFile(file, std::int16_t(said), nodes);
        file.close();
      }
      RandomFile file = openNodeFile(shared, "N");
      std::int16_t count = 0;
      std::vector<NodeRecord> read = readNodeFile(file, count);
      RandomFile byRecord = openNodeFile(shared, "N");
      byRecord.get(1);
      std::vector<NodeRecord> expected;
      for (int i = 1; i <= said; ++i) {
        // Node i lies in record i + 1, since record 1 holds the count.
        byRecord.get(float(i + 1));
        const std::uint8_t* record = byRecord.buffer().data();
        // A record is ten bytes: x at 0, y at 4 and the 16-bit end count at 8.
        expected.push_back({decodeMbfSingle(record), decodeMbfSingle(record + 4), decodeFixed16(record + 8)});
      }
      EXPECT_EQ(count, said);
      EXPECT_EQ(read, expected);
      EXPECT_TRUE(std::equal(file.buffer().begin(), file.buffer().end(), byRecord.buffer().begin()));
      file.close();
      byRecord.close();
      std::filesystem::remove("N.NOD");  // a shorter file anew, not the longer one's records behind it
    }
  }
}

// Written at once, the node file, its blocks on disk when a write-back
// fails, and an Overflow part way are those of writing each record in turn.
TEST(NodeFile, WritesAsWritingEachRecordWould) {
  TempDir dir;
  std::mt19937 random(9);
  std::vector<NodeRecord> nodes;
  // 30000 nodes and the count record make 300010 bytes, more than either of the nonzero limits
  // used below.
  for (int i = 0; i < 30000; ++i) {
    nodes.push_back({float(random() % 1000) / 4, float(random() % 1000) / 8, std::int16_t(random() % 9)});
  }
  std::vector<NodeRecord> tooLarge = nodes;
  // Infinity has no stored form, so encoding it raises Overflow. Node 20000 goes to record 20002,
  // at byte 200010, which lies between the limits of 100000 and 250000 bytes.
  tooLarge[20000].y = std::numeric_limits<float>::infinity();
  struct Outcome {
    int error = 0;
    std::vector<unsigned char> bytes;
  };
  auto write = [&](bool byRecord, const std::vector<NodeRecord>& written, rlim_t limit) {
    // Each run starts without a file, so that its bytes cannot be those an earlier run left.
    std::filesystem::remove("N.NOD");
    Outcome outcome;
    SharedBlockFiles shared;
    RandomFile file = openNodeFile(shared, "N");
    outcome.error = test::withSizeLimit(limit, [&] {
      if (byRecord) {
        for (std::size_t i = 0; i < written.size(); ++i) {
          std::uint8_t* record = file.buffer().data();
          encodeMbfSingle(written[i].x, record);
          encodeMbfSingle(written[i].y, record + 4);
          encodeFixed16(written[i].endCount, record + 8);
          // The nodes go out first and record 1 last. The bulk writer must keep this order,
          // because after a failure part way the bytes on disk are compared too.
          file.put(float(i + 2));
        }
        encodeFixed16(std::int16_t(written.size()), file.buffer().data());
        std::fill_n(file.buffer().data() + 2, 8, std::uint8_t{' '});
        file.put(1);
      } else {
        writeNodeFile(file, std::int16_t(written.size()), written);
      }
      // Closing inside the measured call lets an error that appears only when the last blocks are
      // written back count as the outcome.
      file.close();
    });
    // After a failure the call above was left before its close, so the file is closed here, under
    // the same limit, before its bytes are read. The result is dropped to keep the first error.
    test::withSizeLimit(limit, [&] { file.close(); });
    outcome.bytes = test::readBytes("N.NOD");
    return outcome;
  };
  for (const std::vector<NodeRecord>* written : {&nodes, &tooLarge}) {
    for (rlim_t limit : {rlim_t{0}, rlim_t{100000}, rlim_t{250000}}) {
      Outcome one = write(true, *written, limit);
      Outcome all = write(false, *written, limit);
      EXPECT_EQ(all.error, one.error) << limit;
      EXPECT_EQ(all.bytes, one.bytes) << limit;
    }
  }
  // The comparisons above would also hold if neither way failed, so these two pin the errors that
  // must really occur.
  EXPECT_EQ(write(false, tooLarge, 0).error, int(kOverflow));
  EXPECT_EQ(write(false, nodes, 100000).error, int(kDiskFull));
}

}  // namespace
}  // namespace kestrel
