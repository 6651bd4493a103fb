// The staging of fragment pieces and the node lookups on record bytes it
// uses, against the plain ways they stand in for: NodeSet::contains of each
// decoded position, and the pieces cut from the entries and positions that
// the record routines read, one position at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "database/code_class.h"
#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/entry_copier.h"
#include "database/record_routines.h"
#include "files/random_file.h"
#include "numbered_files/file_table.h"
#include "numbered_files/numbered_opens.h"
#include "operations/fragment_pieces.h"
#include "operations/node_set.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::mbfBytes;
using test::TempDir;
using test::writeBytes;

void append(std::vector<unsigned char>& bytes, float value) {
  auto single = mbfBytes(value);
  bytes.insert(bytes.end(), single.begin(), single.end());
}

// A position of a small grid, so that many positions lie on nodes; x and y
// take 0 among their values.
Position gridPosition(std::mt19937& random) {
  return {float(random() % 40) * 0.5f, float(random() % 30) - 7.0f};
}

// Coordinate records: grid positions, now and then one whose x or y has an
// exponent byte of 0 to 2 under other bytes (it reads as 0), one that is one
// bit off a grid position, or one of four bytes drawn at random.
std::vector<unsigned char> coordinateBytes(std::mt19937& random, int records) {
  std::vector<unsigned char> bytes;
  for (int i = 0; i < records; ++i) {
    Position p = gridPosition(random);
    append(bytes, p.x);
    append(bytes, p.y);
    unsigned char* record = bytes.data() + bytes.size() - 8;
    switch (random() % 40) {
      case 0: record[3] = static_cast<unsigned char>(random() % 3); break;
      case 1: record[7] = static_cast<unsigned char>(random() % 3); break;
      case 2: record[random() % 2 == 0 ? 0 : 4] ^= 1; break;
      case 3:
        for (int b = 0; b < 8; ++b) record[b] = static_cast<unsigned char>(random());
        break;
      default: break;
    }
  }
  return bytes;
}

// A third of the grid as nodes, (0, 0) among them.
NodeSet gridNodes(std::mt19937& random) {
  NodeSet nodes;
  nodes.insert({0, 0});
  for (int i = 0; i < 400; ++i) nodes.insert(gridPosition(random));
  return nodes;
}

TEST(NodeSet, NodesAmongRecordsIsContainsOfEachDecodedPosition) {
  std::mt19937 random(11);
  std::vector<unsigned char> records = coordinateBytes(random, 20000);
  NodeSet none;
  NodeSet grid = gridNodes(random);
  // Many nodes: the filter and the table at the size of a full node file.
  NodeSet many;
  for (int i = 0; i < 32767; ++i) many.insert({float(i % 181) * 0.5f, float(i / 181) - 7.0f});
  for (const NodeSet* nodes : {&none, &grid, &many}) {
    std::size_t found = 0;
    for (int trial = 0; trial < 3000; ++trial) {
      int count = 1 + int(random() % 64);
      std::size_t at = random() % (20000 - 64);
      const std::uint8_t* first = records.data() + 8 * at;
      std::uint64_t expected = 0;
      for (int i = 0; i < count; ++i) {
        if (nodes->contains(decodePosition(first + 8 * i))) expected |= std::uint64_t{1} << i;
      }
      ASSERT_EQ(nodes->nodesAmong(first, count), expected) << "trial " << trial;
      found += std::size_t(std::popcount(expected));
    }
    if (nodes != &none) {
      EXPECT_GT(found, 1000u);  // the records reach the nodes as well as the filter
    }
  }
}

// Made from a node file at once, the set is the one inserting each node in
// turn makes: duplicates, -0 beside +0 and a NaN pair among them, with the
// same numbers in the same order, given a batch of keys at a time.
TEST(NodeSet, MadeAtOnceIsEachNodeInsertedInTurn) {
  std::mt19937 random(12);
  std::vector<NodeRecord> nodes;
  for (int i = 0; i < 30000; ++i) nodes.push_back({float(random() % 300) * 0.5f, float(random() % 200), 1});
  nodes.push_back({-0.0f, 0.0f, 1});
  nodes.push_back({0.0f, -0.0f, 1});
  float nan = std::bit_cast<float>(~std::uint32_t{0});
  nodes.push_back({nan, nan, 1});
  NodeSet atOnce(nodes);
  NodeSet inTurn;
  for (const NodeRecord& node : nodes) inTurn.insert({node.x, node.y});
  ASSERT_EQ(atOnce.size(), inTurn.size());
  EXPECT_GT(atOnce.size(), 20000u);
  for (std::uint32_t number = 0; number < atOnce.size(); ++number) {
    ASSERT_EQ(atOnce.keyOf(number), inTurn.keyOf(number)) << number;
  }
  std::vector<std::uint64_t> keys;
  for (int i = 0; i < 64; ++i) keys.push_back(exactPositionKey({float(random() % 320) * 0.5f, float(random() % 210)}));
  keys[0] = exactPositionKey({nan, nan});
  std::uint32_t numbers[64], expected[64];
  atOnce.numbersOf(keys.data(), 64, numbers);
  inTurn.numbersOf(keys.data(), 64, expected);
  int held = 0;
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(numbers[i], expected[i]) << i;
    bool contained = atOnce.contains({std::bit_cast<float>(std::uint32_t(keys[i] >> 32)),
                                      std::bit_cast<float>(std::uint32_t(keys[i]))});
    if (i > 0) {
      EXPECT_EQ(numbers[i] != NodeSet::kNotHeld, contained) << i;
    }
    held += numbers[i] != NodeSet::kNotHeld;
    if (numbers[i] != NodeSet::kNotHeld) {
      EXPECT_EQ(atOnce.keyOf(numbers[i]), keys[i]) << i;
    }
  }
  EXPECT_GT(held, 10);
  EXPECT_TRUE(atOnce.contains({nan, nan}));
  EXPECT_TRUE(atOnce.contains({0.0f, 0.0f}));
}

TEST(NodeSet, RecordKeyIsTheKeyOfTheDecodedPosition) {
  std::mt19937 random(12);
  std::vector<unsigned char> records = coordinateBytes(random, 50000);
  for (std::size_t i = 0; i < 50000; ++i) {
    const std::uint8_t* record = records.data() + 8 * i;
    ASSERT_EQ(NodeSet::recordKey(record), exactPositionKey(decodePosition(record))) << i;
  }
}

// An index file of `entries` entries over `positions` coordinate records:
// mostly line work of up to 150 positions, with the other code classes,
// firstRecord 0 or below, counts of 0 and below, now and then a long entry,
// and late in the file a record number that is no whole number, a count
// beyond 16 bits, positions past the end of the coordinate file.
std::vector<unsigned char> indexBytes(std::mt19937& random, int entries, int positions) {
  std::vector<unsigned char> index;
  append(index, float(entries));
  append(index, 5);
  append(index, float(5 + positions));
  index.insert(index.end(), 8, 0x20);
  for (int k = 1; k <= entries; ++k) {
    float first = float(6 + random() % (positions - 8000));
    float count = float(random() % 151);
    if (random() % 30 == 0) count = float(3000 + random() % 6000);
    if (random() % 20 == 0) count = -float(random() % 3);
    if (random() % 30 == 0) first = -float(random() % 3);
    switch (k > entries * 3 / 4 ? random() % 60 : 99) {
      case 0: first += 0.5f; break;
      case 1: count = 40000; break;
      case 2: first = float(positions - 10); break;
      case 3: first = float(positions + 50); break;
      default: break;
    }
    append(index, first);
    append(index, first + (count - 1));
    float code = random() % 4 == 0 ? float(random() % 720) : float(1 + random() % 99);
    append(index, code);
    for (int v = 0; v < 2; ++v) append(index, float(random() % 1000) - 300.0f);
  }
  return index;
}

// stageFragmentPieces read through the record routines: entries and
// positions one record at a time, each position looked up as it is read, a
// piece written out at every position on a node after the first.
void stageThroughRoutines(const DataBaseFiles& in, const NodeSet& nodes, std::uint32_t begin, std::uint32_t end,
                          StagedRun& run) {
  run.end = begin;
  auto closePiece = [&run](const EntryRecord& entry, const std::vector<Position>& piece) {
    StagedPiece staged;
    staged.count = static_cast<std::int16_t>(piece.size());
    encodeMbfSingle(entry.code, staged.codeAndValues);
    encodeMbfSingle(entry.valueA, staged.codeAndValues + 4);
    encodeMbfSingle(entry.valueB, staged.codeAndValues + 8);
    run.pieces.push_back(staged);
    for (Position p : piece) {
      std::uint8_t record[8];
      encodeMbfSingle(p.x, record);
      encodeMbfSingle(p.y, record + 4);
      run.positions.insert(run.positions.end(), record, record + 8);
    }
  };
  for (std::uint32_t k = begin; k < end; ++k) {
    if (run.positions.size() > kStagedRunLimit) {
      run.full = true;
      return;
    }
    EntryRecord entry = readEntry(in, float(k));
    if (entry.firstRecord > 0 && isLineWork(entry.code)) {
      std::optional<std::int16_t> count = positionCountIfHeld(entry);
      if (!count) return;
      if (*count >= 1) {
        if (!consecutiveRecords(entry.firstRecord, *count)) return;
        std::vector<Position> piece;
        bool cutSeen = false;
        for (int j = 1; j <= *count; ++j) {
          Position p = readPosition(in, entry.firstRecord + float(j - 1));
          piece.push_back(p);
          if (j > 1 && nodes.contains(p)) {
            closePiece(entry, piece);
            piece.assign(1, p);
            cutSeen = true;
          }
        }
        if (!cutSeen || piece.size() != 1) closePiece(entry, piece);
        run.positionRead.note(in.coordinates.buffer().data());
      }
    }
    run.entryRead.note(in.index.buffer().data());
    run.end = k + 1;
  }
}

void expectSameRun(const StagedRun& staged, const StagedRun& plain) {
  ASSERT_EQ(staged.end, plain.end);
  EXPECT_EQ(staged.full, plain.full);
  ASSERT_EQ(staged.pieces.size(), plain.pieces.size());
  for (std::size_t i = 0; i < plain.pieces.size(); ++i) {
    ASSERT_EQ(staged.pieces[i].count, plain.pieces[i].count) << "piece " << i;
    ASSERT_EQ(0, std::memcmp(staged.pieces[i].codeAndValues, plain.pieces[i].codeAndValues, 12)) << "piece " << i;
  }
  ASSERT_EQ(staged.positions, plain.positions);
  ASSERT_EQ(staged.entryRead.moved, plain.entryRead.moved);
  if (plain.entryRead.moved) {
    EXPECT_EQ(staged.entryRead.bytes, plain.entryRead.bytes);
  }
  ASSERT_EQ(staged.positionRead.moved, plain.positionRead.moved);
  if (plain.positionRead.moved) {
    EXPECT_EQ(staged.positionRead.bytes, plain.positionRead.bytes);
  }
}

TEST(StageFragmentPieces, StagesWhatTheRecordRoutinesReadAndCut) {
  TempDir dir;
  std::mt19937 random(13);
  const int positions = 120000, entries = 4000;
  writeBytes("IN.LSF", coordinateBytes(random, positions));
  writeBytes("IN.NDX", indexBytes(random, entries, positions));
  NodeSet grid = gridNodes(random);
  NodeSet none;
  FileTable files;
  DataBaseFiles in{openRandomFile(files, 1, "IN.NDX", 20), openRandomFile(files, 2, "IN.LSF", 8)};
  BlockFileReads entryView = in.index.blocks().reads();
  BlockFileReads positionView = in.coordinates.blocks().reads();
  int stoppedShort = 0, filled = 0;
  for (const NodeSet* nodes : {&grid, &none}) {
    // Runs of many lengths; the staged one reuses its memory as the runs' writer does.
    StagedRun staged;
    std::uint32_t begin = 1;
    while (begin <= std::uint32_t(entries)) {
      std::uint32_t end = std::min<std::uint32_t>(begin + 1 + random() % 1200, entries + 1);
      SCOPED_TRACE("entries " + std::to_string(begin) + " to " + std::to_string(end - 1));
      staged.positions.clear();
      staged.pieces.clear();
      staged.full = staged.entryRead.moved = staged.positionRead.moved = false;
      stageFragmentPieces(entryView, positionView, *nodes, begin, end, staged);
      StagedRun plain;
      stageThroughRoutines(in, *nodes, begin, end, plain);
      expectSameRun(staged, plain);
      if (plain.full) ++filled;
      if (plain.end < end && !plain.full) ++stoppedShort;
      begin = plain.end < end && !plain.full ? plain.end + 1 : std::max(plain.end, begin + 1);
    }
  }
  // The runs reached the limit of their positions and the entries they leave to the record routines.
  EXPECT_GT(filled, 0);
  EXPECT_GT(stoppedShort, 0);
}

}  // namespace
}  // namespace kestrel
