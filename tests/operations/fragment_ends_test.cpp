// The node table of a fragmenting's output made of the ends counted while
// its pieces were cut, against the node builder reading the output back:
// the same table, and the same blocks moved, the same record buffers and
// the same bytes left on disk when a block written out fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/data_base_files.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "errors/run_error.h"
#include "menu/menu_choices.h"
#include "operations/fragment_ends.h"
#include "operations/node_set.h"
#include "support/data_base_files.h"
#include "support/held_output.h"
#include "support/menu_run.h"
#include "support/raised_error.h"
#include "support/size_limit.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::raisedError;
using test::readBytes;
using test::TempDir;

// Ends given in order as (key, count) and the table a plain count of them makes.
struct Ends {
  std::vector<std::uint64_t> keys;
  std::vector<NodeRecord> table() const {
    std::vector<NodeRecord> nodes;
    std::map<std::uint64_t, std::size_t> at;
    for (std::uint64_t key : keys) {
      auto [place, fresh] = at.emplace(key, nodes.size());
      if (fresh) {
        nodes.push_back({std::bit_cast<float>(std::uint32_t(key >> 32)), std::bit_cast<float>(std::uint32_t(key)), 0});
      }
      ++nodes[place->second].endCount;
    }
    return nodes;
  }
};

std::uint64_t keyOf(float x, float y) { return exactPositionKey({x, y}); }

// The ends split into stagings of consecutive ends, counted into counts
// taken and given back in a shuffled order, some held at once, as the
// threads of a fragmenting take them; now and then put together, with
// counts held or none, and counted on.
std::optional<std::vector<NodeRecord>> countInStagings(const Ends& ends, std::mt19937& random,
                                                       const NodeSet* nodes = nullptr) {
  struct Staging {
    std::uint32_t begin;
    std::size_t from, to;
  };
  std::vector<Staging> stagings;
  std::uint32_t begin = 1;
  for (std::size_t from = 0; from < ends.keys.size();) {
    std::size_t to = std::min(ends.keys.size(), from + 1 + random() % 300);
    stagings.push_back({begin, from, to});
    begin += 1 + std::uint32_t(random() % 50);
    from = to;
  }
  std::shuffle(stagings.begin(), stagings.end(), random);
  PieceEnds pieceEnds;
  if (nodes) pieceEnds.expect(*nodes, nodes->size());
  std::vector<EndCounts*> held;
  for (const Staging& staging : stagings) {
    if (held.size() < 3 && random() % 2 == 0) held.push_back(&pieceEnds.take());
    EndCounts& counts = held.empty() ? pieceEnds.take() : *held[random() % held.size()];
    for (std::size_t i = staging.from; i < staging.to; ++i) {
      counts.add(ends.keys[i], EndCounts::order(staging.begin, std::uint32_t(i - staging.from)));
    }
    if (held.empty()) pieceEnds.give(counts);
    if (random() % 16 == 0) pieceEnds.putTogether();
  }
  for (EndCounts* counts : held) pieceEnds.give(*counts);
  if (random() % 2 == 0) pieceEnds.putTogether();
  return pieceEnds.table();
}

TEST(PieceEnds, TableIsThePlainCountOfTheEndsInOrderFirstFound) {
  std::mt19937 random(21);
  struct Case {
    const char* name;
    int ends;
    int distinct;
    bool held;  // whether a node file can count them
  };
  for (const Case& c : {Case{"none", 0, 1, true}, Case{"a few", 40, 5, true}, Case{"many", 60000, 3000, true},
                        Case{"every node a node file counts", 40000, 32767, true},
                        Case{"one node more", 40000, 32768, false}}) {
    SCOPED_TRACE(c.name);
    Ends ends;
    for (int i = 0; i < c.distinct && i < c.ends; ++i) ends.keys.push_back(keyOf(float(i), 0.5f));
    while (int(ends.keys.size()) < c.ends) ends.keys.push_back(keyOf(float(random() % c.distinct), 0.5f));
    std::shuffle(ends.keys.begin(), ends.keys.end(), random);
    // Ends counted by key alone, and with a set of nodes that holds every
    // other distinct end, and one that holds them all.
    NodeSet some, every;
    for (int i = 0; i < c.distinct; ++i) {
      if (i % 2 == 0) some.insert({float(i), 0.5f});
      every.insert({float(i), 0.5f});
    }
    for (const NodeSet* nodes : std::vector<const NodeSet*>{nullptr, &some, &every}) {
      std::optional<std::vector<NodeRecord>> table = countInStagings(ends, random, nodes);
      if (c.held) {
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(*table, ends.table());
      } else {
        EXPECT_FALSE(table.has_value());
      }
    }
  }
  // One node of every end: 32767 ends can be counted, one more cannot;
  // counted by key or by the node's number.
  NodeSet theNode;
  theNode.insert({3, 4});
  for (int count : {32767, 32768}) {
    Ends same;
    same.keys.assign(std::size_t(count), keyOf(3, 4));
    EXPECT_EQ(countInStagings(same, random).has_value(), count == 32767) << count;
    EXPECT_EQ(countInStagings(same, random, &theNode).has_value(), count == 32767) << count;
  }
}

// Also after the table was made, as it is while the last runs are written.
TEST(PieceEnds, EntriesThroughTheRecordRoutinesLeaveTheTableToTheBuilder) {
  for (bool putTogetherFirst : {false, true}) {
    PieceEnds ends;
    EndCounts& counts = ends.take();
    counts.add(keyOf(1, 2), EndCounts::order(1, 0));
    ends.give(counts);
    if (putTogetherFirst) ends.putTogether();
    ends.spoil();
    EXPECT_FALSE(ends.table().has_value()) << putTogetherFirst;
  }
}

struct ReadBackOutcome {
  int error = 0;
  std::vector<std::vector<std::uint8_t>> buffers;
  std::vector<unsigned char> index, coordinates;
};

ReadBackOutcome readBackUnder(bool asCounted, const std::string& base, int entries, rlim_t limit) {
  std::filesystem::remove(base + ".NDX");
  std::filesystem::remove(base + ".LSF");
  ReadBackOutcome outcome;
  {
    SharedBlockFiles shared;
    DataBase output(shared, base);
    DataBaseFiles files = output.files();
    test::writeHeldEntries(files, entries, 7, 450.0f);
    outcome.error = test::withSizeLimit(limit, [&] {
      if (asCounted) {
        ASSERT_TRUE(moveBlocksAsReadBack(files, float(entries)));
      } else {
        buildNodeTableRecordByRecord(files, float(entries));
      }
      for (RandomFile* file : {&files.index, &files.coordinates}) {
        outcome.buffers.emplace_back(file->buffer().begin(), file->buffer().end());
      }
      output.close();
    });
    test::withSizeLimit(limit, [&] { output.close(); });
  }
  outcome.index = readBytes(base + ".NDX");
  outcome.coordinates = readBytes(base + ".LSF");
  return outcome;
}

TEST(MoveBlocksAsReadBack, MovesTheBlocksAndLeavesTheBuffersOfReadingRecordByRecord) {
  TempDir dir;
  const int entries = 150000;  // several shares; blocks of both files pushed out while reading
  for (rlim_t limit : {rlim_t{0}, rlim_t{1000000}, rlim_t{2500000}, rlim_t{3500000}}) {
    ReadBackOutcome records = readBackUnder(false, "RECORDS", entries, limit);
    ReadBackOutcome counted = readBackUnder(true, "COUNTED", entries, limit);
    EXPECT_EQ(counted.error, records.error) << limit;
    EXPECT_EQ(counted.buffers, records.buffers) << limit;
    EXPECT_EQ(counted.index, records.index) << limit;
    EXPECT_EQ(counted.coordinates, records.coordinates) << limit;
    EXPECT_EQ(records.error, limit == 0 ? 0 : int(kDiskFull)) << limit;
  }
}

// Fragmenting random line work: the node file it writes is the one the
// builder makes of its output read back.
class FragmentEndsTest : public ::testing::Test, protected test::MenuRun {};

TEST_F(FragmentEndsTest, NodeFileOfTheCountedEndsIsTheOneOfTheOutputReadBack) {
  std::mt19937 random(23);
  test::TestDataBase db;
  std::vector<NodeRecord> nodes;
  for (int k = 0; k < 20000; ++k) {
    test::TestEntry entry;
    entry.code = k % 9 == 0 ? 150.0f : float(1 + random() % 99);
    int count = 1 + int(random() % 12);
    for (int j = 0; j < count; ++j) entry.positions.push_back({float(random() % 90), float(random() % 80) * 0.5f});
    db.entries.push_back(entry);
  }
  for (int i = 0; i < 500; ++i) nodes.push_back({float(random() % 90), float(random() % 80) * 0.5f, 1});
  test::writeDataBase("IN", db);
  test::writeBytes("IN.NOD", test::nodeFileBytes(static_cast<std::int16_t>(nodes.size()), nodes));
  console->type("IN\nOUT\n");
  fragmentLineWork(files);
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> written = test::readNodes("OUT", &nodeCount);
  SharedBlockFiles shared;
  DataBase output(shared, "OUT");
  std::vector<NodeRecord> readBack =
      buildNodeTableRecordByRecord(output.files(), float(test::readDataBase("OUT").entries.size()));
  EXPECT_EQ(written, readBack);
  EXPECT_EQ(nodeCount, std::int16_t(readBack.size()));
  EXPECT_GT(readBack.size(), 3000u);
  output.close();
}

}  // namespace
}  // namespace kestrel
