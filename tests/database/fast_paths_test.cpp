// The long-run paths of the data base library against the record-by-record
// paths they stand in for: the same bytes in every file, the same record
// buffers, and under a file size limit the same failure with the same bytes
// left on disk, since they load and write out blocks at the same moments.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "database/coding.h"
#include "database/entry_appender.h"
#include "database/entry_copier.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/staged_append.h"
#include "files/block_file.h"
#include "files/random_file.h"
#include "files/windowed_reads.h"
#include "numbered_files/file_table.h"
#include "numbered_files/numbered_opens.h"
#include "support/data_base_files.h"
#include "support/held_output.h"
#include "support/raised_error.h"
#include "support/size_limit.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::mbfBytes;
using test::raisedError;
using test::readBytes;
using test::TempDir;
using test::withSizeLimit;
using test::writeBytes;

// IN as files 1 and 2 of the table, and `output`, emptied first, as files 3 and 4.
struct InAndOutput {
  DataBaseFiles in;
  DataBaseFiles out;
};
InAndOutput openInAndOutput(FileTable& files, const std::string& output) {
  std::filesystem::remove(output + ".NDX");
  std::filesystem::remove(output + ".LSF");
  return {{openRandomFile(files, 1, "IN.NDX", 20), openRandomFile(files, 2, "IN.LSF", 8)},
          {openRandomFile(files, 3, output + ".NDX", 20), openRandomFile(files, 4, output + ".LSF", 8)}};
}

void append(std::vector<unsigned char>& bytes, float value) {
  auto single = mbfBytes(value);
  bytes.insert(bytes.end(), single.begin(), single.end());
}

// An input whose entries reach the general paths as well as the long runs:
// positions across blocks and past the end of the file, record numbers that
// are no whole numbers, counts below 0, exponent bytes 0 to 2, code classes
// of every kind; line ends on a small grid, so the node table stays small.
// Without `emptyEntries`, the entries up to two thirds have 1 position or more.
int writeInput(int entries, bool emptyEntries = true) {
  std::mt19937 random(5);
  std::vector<unsigned char> coordinates;
  for (int i = 0; i < 8 * 5; ++i) coordinates.push_back(static_cast<unsigned char>(random()));
  const int positions = 200000;
  for (int i = 0; i < positions; ++i) {
    append(coordinates, float(random() % 40) * 0.5f);
    append(coordinates, float(random() % 30) - 7.0f);
    if (random() % 50 == 0) coordinates[coordinates.size() - 1] = static_cast<unsigned char>(random() % 3);
  }
  writeBytes("IN.LSF", coordinates);
  std::vector<unsigned char> index;
  append(index, float(entries));
  append(index, 5);
  append(index, float(5 + positions));
  index.insert(index.end(), 8, 0x33);
  for (int k = 1; k <= entries; ++k) {
    float first = float(6 + random() % (positions - 20));
    float count = float(random() % 12);
    if (!emptyEntries && count == 0) count = 1;
    // The odd entries come late: a long-run path that hands the rest to the
    // record routines from the first of them on runs long before.
    switch (k > entries * 2 / 3 ? k % 53 : 0) {
      case 1: first += 0.5f; break;
      case 2: count = -3; break;
      case 3: first = float(positions + 100); break;
      case 4: first = float(positions + 2); break;
      default: break;
    }
    append(index, first);
    append(index, first + (count - 1));
    append(index, float(random() % 720));
    for (int v = 0; v < 2; ++v) append(index, float(random() % 1000) - 300.0f);
  }
  writeBytes("IN.NDX", index);
  return entries;
}

struct Outcome {
  int error = 0;
  std::vector<unsigned char> index, coordinates;
  std::vector<std::vector<std::uint8_t>> buffers;
};

// The record buffers of files 1 to 4, as the run leaves them.
void keepBuffers(FileTable& files, Outcome& outcome) {
  for (int f = 1; f <= 4; ++f) {
    auto buffer = files.as<RandomFile>(f).buffer();
    outcome.buffers.emplace_back(buffer.begin(), buffer.end());
  }
}

// The outcome with the bytes of the output once the table is closed,
// whatever closing raises.
Outcome closedAndRead(FileTable& files, const std::string& output, Outcome outcome) {
  raisedError([&] { files.closeAll(); });
  outcome.index = readBytes(output + ".NDX");
  outcome.coordinates = readBytes(output + ".LSF");
  return outcome;
}

// Appends every entry in use with its positions, as select -1 does, through
// an EntryAppender or through the record routines, under a size limit.
Outcome appendAll(int entries, bool inRuns, const std::string& output, rlim_t limit) {
  Outcome outcome;
  FileTable files;
  InAndOutput opened = openInAndOutput(files, output);
  const DataBaseFiles& in = opened.in;
  const DataBaseFiles& out = opened.out;
  std::optional<EntryAppender> appender = inRuns ? EntryAppender::open(in, out) : std::nullopt;
  EXPECT_EQ(appender.has_value(), inRuns);
  outcome.error = withSizeLimit(limit, [&] {
    float lastUsed = 5, count = 0;
    for (int k = 1; k <= entries; ++k) {
      const std::uint8_t* read = appender ? appender->readEntry(std::uint32_t(k)) : nullptr;
      EntryRecord e = appender ? EntryRecord{decodeMbfSingle(read), decodeMbfSingle(read + 4), 0, 0, 0}
                               : readEntry(in, float(k));
      if (!(e.firstRecord > 0)) continue;
      std::int16_t n = std::max<std::int16_t>(0, positionCount(e));
      float first = lastUsed + 1.0f;
      if (appender) {
        appender->copyPositions(e.firstRecord, first, n);
      } else {
        for (int j = 1; j <= n; ++j) {
          writePosition(out, first + float(j) - 1.0f, readPosition(in, e.firstRecord + float(j) - 1.0f));
        }
      }
      lastUsed = float(n) + lastUsed;
      count = count + 1.0f;
      if (appender) {
        appender->writeEntry(count, first, lastUsed, read);
      } else {
        writeEntry(out, count, {first, lastUsed, e.code, e.valueA, e.valueB});
      }
    }
    if (appender) appender->finish();
    keepBuffers(files, outcome);
    files.closeAll();
  });
  return closedAndRead(files, output, std::move(outcome));
}

TEST(EntryAppender, WritesWhatTheRecordRoutinesWriteAndFailsWhereTheyFail) {
  TempDir dir;
  int entries = writeInput(30000);
  // No limit, then limits that the index file, the coordinate file or both reach.
  for (rlim_t limit : {rlim_t{0}, rlim_t{100000}, rlim_t{400000}, rlim_t{650000}, rlim_t{1300000}, rlim_t{8000000}}) {
    Outcome routines = appendAll(entries, false, "ROUTINES", limit);
    Outcome runs = appendAll(entries, true, "RUNS", limit);
    EXPECT_EQ(runs.error, routines.error) << limit;
    EXPECT_EQ(runs.index, routines.index) << limit;
    EXPECT_EQ(runs.coordinates, routines.coordinates) << limit;
    EXPECT_EQ(runs.buffers, routines.buffers) << limit;
    EXPECT_EQ(routines.error, limit == 0 || limit == 8000000 ? 0 : int(kDiskFull)) << limit;
  }
}

bool isLineWorkCode(float code) {
  return (code >= 1 && code <= 99) || (code >= 400 && code <= 499) || (code >= 600 && code <= 699);
}

// Lays out runs of input entries as select -1 does: every entry in use, its
// positions encoded; the ends of its line-work counted as well.
auto stagerFor(const BlockFileView& entryView, const BlockFileView& positionView) {
  return [&entryView, &positionView](std::uint32_t begin, std::uint32_t end, StagedRun& run) {
    run.end = begin;
    for (std::uint32_t k = begin; k < end; ++k) {
      std::uint8_t record[20];
      entryView.read(std::uint64_t(k) * 20, record);
      float first = decodeMbfSingle(record), last = decodeMbfSingle(record + 4);
      if (first > 0) {
        float count = (last - first) + 1.0f;
        if (count < -32768.0f || count > 32767.0f || count != std::floor(count)) return;
        auto n = static_cast<std::int16_t>(std::max(0.0f, count));
        if (n > 0 && !consecutiveRecords(first, n)) return;
        StagedPiece piece;
        piece.count = n;
        piece.lineWork = isLineWorkCode(decodeMbfSingle(record + 8));
        copyMbfSingles<3>(record + 8, piece.codeAndValues);
        run.pieces.push_back(piece);
        std::size_t at = run.positions.size();
        run.positions.resize(at + std::size_t(n) * 8);
        if (n > 0) {
          positionView.read(std::uint64_t(first - 1.0f) * 8, {run.positions.data() + at, std::size_t(n) * 8});
          run.positionRead.note(run.positions.data() + run.positions.size() - 8);
          copyMbfSingles(run.positions.data() + at, run.positions.data() + at, std::size_t(n) * 2);
          if (piece.lineWork) run.enterEnds(run.positions.data() + at, run.positions.data() + run.positions.size() - 8);
        } else if (piece.lineWork) {
          run.endsInHand = false;
        }
      }
      run.entryRead.note(record);
      run.end = k + 1;
    }
  };
}

// Appends input entry k through the record routines, for the entries a run stops short of.
auto plainFor(const DataBaseFiles& in, const DataBaseFiles& out, AppendCounters& counters, bool header) {
  return [&in, &out, &counters, header](std::uint32_t k) {
    EntryRecord e = readEntry(in, float(k));
    if (!(e.firstRecord > 0)) return;
    std::int16_t n = std::max<std::int16_t>(0, positionCount(e));
    float first = counters.lastUsedRecord + 1.0f;
    for (int j = 1; j <= n; ++j) {
      writePosition(out, first + float(j) - 1.0f, readPosition(in, e.firstRecord + float(j) - 1.0f));
    }
    counters.lastUsedRecord = float(n) + counters.lastUsedRecord;
    counters.entryCount = counters.entryCount + 1.0f;
    writeEntry(out, counters.entryCount, {first, counters.lastUsedRecord, e.code, e.valueA, e.valueB});
    if (header) writeHeader(out, counters.entryCount, 5, counters.lastUsedRecord, HeaderPart::kIndexRecordOnly, "", {});
  };
}

// The work of appending `entries` in runs of 700 entries on up to 4 threads.
template <class Stage, class Plain>
StagedAppendWork stagedWork(int entries, const Stage& stage, const Plain& plain, HeaderAfterPieces header) {
  StagedAppendWork work;
  work.passes = std::uint32_t(entries);
  work.entriesPerRun = 700;
  work.mostWorkers = 4;
  work.header = header;
  work.stage = stage;
  work.plain = plain;
  return work;
}

// Appends the entries in use as appendAll does, the positions and pieces of
// runs of entries laid out on other threads and written by
// appendStagedRuns; each entry it cannot lay out goes to the record
// routines. With `header`, the index header is rewritten after each entry.
Outcome appendStaged(int entries, const std::string& output, rlim_t limit, bool header) {
  Outcome outcome;
  FileTable files;
  InAndOutput opened = openInAndOutput(files, output);
  const DataBaseFiles& in = opened.in;
  const DataBaseFiles& out = opened.out;
  BlockFileView entryView = in.index.blocks().view();
  BlockFileView positionView = in.coordinates.blocks().view();
  AppendCounters counters{0, 5};
  auto stage = stagerFor(entryView, positionView);
  auto plain = plainFor(in, out, counters, header);
  outcome.error = withSizeLimit(limit, [&] {
    appendStagedRuns(in, out, stagedWork(entries, stage, plain, {header, 5}), counters);
    keepBuffers(files, outcome);
    files.closeAll();
  });
  return closedAndRead(files, output, std::move(outcome));
}

// The same through the record routines alone, the header rewritten after
// each entry or not.
Outcome appendByRecords(int entries, const std::string& output, rlim_t limit, bool header) {
  Outcome outcome;
  FileTable files;
  InAndOutput opened = openInAndOutput(files, output);
  const DataBaseFiles& in = opened.in;
  const DataBaseFiles& out = opened.out;
  outcome.error = withSizeLimit(limit, [&] {
    float lastUsed = 5, count = 0;
    for (int k = 1; k <= entries; ++k) {
      EntryRecord e = readEntry(in, float(k));
      if (!(e.firstRecord > 0)) continue;
      std::int16_t n = std::max<std::int16_t>(0, positionCount(e));
      float first = lastUsed + 1.0f;
      for (int j = 1; j <= n; ++j) {
        writePosition(out, first + float(j) - 1.0f, readPosition(in, e.firstRecord + float(j) - 1.0f));
      }
      lastUsed = float(n) + lastUsed;
      count = count + 1.0f;
      writeEntry(out, count, {first, lastUsed, e.code, e.valueA, e.valueB});
      if (header) writeHeader(out, count, 5, lastUsed, HeaderPart::kIndexRecordOnly, "", {});
    }
    keepBuffers(files, outcome);
    files.closeAll();
  });
  return closedAndRead(files, output, std::move(outcome));
}

TEST(AppendStagedRuns, WritesWhatTheRecordRoutinesWriteAndFailsWhereTheyFail) {
  TempDir dir;
  int entries = writeInput(30000);
  for (bool header : {false, true}) {
    for (rlim_t limit : {rlim_t{0}, rlim_t{100000}, rlim_t{400000}, rlim_t{650000}, rlim_t{1300000}}) {
      Outcome records = appendByRecords(entries, "RECORDS", limit, header);
      Outcome staged = appendStaged(entries, "STAGED", limit, header);
      EXPECT_EQ(staged.error, records.error) << limit << header;
      EXPECT_EQ(staged.index, records.index) << limit << header;
      EXPECT_EQ(staged.coordinates, records.coordinates) << limit << header;
      EXPECT_EQ(staged.buffers, records.buffers) << limit << header;
    }
  }
}

// An output data base of `entries` line entries as an operation leaves it
// before the node builder runs: written record by record, its last blocks
// still held with their changes.
struct HeldOutput {
  explicit HeldOutput(const std::string& base) : data(shared, base) {}
  SharedBlockFiles shared;
  DataBase data;
};

struct TableOutcome {
  int error = 0;
  std::vector<NodeRecord> nodes;
  std::vector<std::vector<std::uint8_t>> buffers;
  std::vector<unsigned char> index, coordinates;
};

TableOutcome buildUnder(bool inShares, const std::string& base, int entries, rlim_t writtenLimit, rlim_t limit) {
  std::filesystem::remove(base + ".NDX");
  std::filesystem::remove(base + ".LSF");
  TableOutcome outcome;
  {
    HeldOutput output(base);
    EXPECT_EQ(withSizeLimit(writtenLimit, [&] { test::writeHeldEntries(output.data.files(), entries, 5, 150.0f); }), 0);
    DataBaseFiles files = output.data.files();
    outcome.error = withSizeLimit(limit, [&] {
      if (inShares) {
        std::optional<std::vector<NodeRecord>> nodes = NodesInShares().table(files, float(entries));
        ASSERT_TRUE(nodes.has_value());
        outcome.nodes = *nodes;
      } else {
        outcome.nodes = buildNodeTableRecordByRecord(files, float(entries));
      }
      for (RandomFile* file : {&files.index, &files.coordinates}) {
        outcome.buffers.emplace_back(file->buffer().begin(), file->buffer().end());
      }
      output.data.close();
    });
    withSizeLimit(limit, [&] { output.data.close(); });
  }
  outcome.index = readBytes(base + ".NDX");
  outcome.coordinates = readBytes(base + ".LSF");
  return outcome;
}

TEST(BuildNodeTable, InSharesGivesTheTableAndTheFilesOfReadingRecordByRecord) {
  TempDir dir;
  const int entries = 150000;  // several shares; blocks of both files evicted while reading
  for (rlim_t limit : {rlim_t{0}, rlim_t{1000000}, rlim_t{2500000}, rlim_t{3500000}}) {
    TableOutcome records = buildUnder(false, "RECORDS", entries, 0, limit);
    TableOutcome shares = buildUnder(true, "SHARES", entries, 0, limit);
    EXPECT_EQ(shares.error, records.error) << limit;
    EXPECT_EQ(shares.nodes, records.nodes) << limit;
    EXPECT_EQ(shares.buffers, records.buffers) << limit;
    EXPECT_EQ(shares.index, records.index) << limit;
    EXPECT_EQ(shares.coordinates, records.coordinates) << limit;
    if (limit == 0) {
      EXPECT_EQ(records.error, 0);
      EXPECT_GT(records.nodes.size(), 1000u);
    } else {
      EXPECT_EQ(records.error, int(kDiskFull)) << limit;  // a block written out while reading
    }
  }
}

TEST(BuildNodeTable, InSharesAndReadBackMovesLeaveToTheRecordsWhatOnlyTheyCanDecide) {
  TempDir dir;
  test::TestDataBase db;
  db.entries = {{5, {{1, 1}, {2, 2}}}, {5, {{3, 3}}, 0, 0, true, 6.5f, 6.5f}};
  test::writeDataBase("ODD", db);
  SharedBlockFiles shared;
  DataBase data(shared, "ODD");
  EXPECT_FALSE(NodesInShares().table(data.files(), 2).has_value());  // a record number of 6.5
  EXPECT_FALSE(moveBlocksAsReadBack(data.files(), 2));
  EXPECT_TRUE(moveBlocksAsReadBack(data.files(), 0));
  EXPECT_EQ(NodesInShares().table(data.files(), 1), std::optional(buildNodeTableRecordByRecord(data.files(), 1)));
  EXPECT_EQ(NodesInShares().table(data.files(), 0), std::optional(std::vector<NodeRecord>{}));
  data.close();
}

// The entries in use of the input appended in staged runs, one pass for each
// of `passes` (the entries 1 to that many), the ends of the output's
// line-work counted on the way; then the node table built from those ends
// or by reading the output back record by record, under a size limit.
struct InHandOutcome {
  TableOutcome table;
  bool fromEnds = false;  // the ends in hand were taken
};

InHandOutcome appendAndBuild(bool fromEnds, const std::string& output, const std::vector<int>& passes, rlim_t limit) {
  InHandOutcome outcome;
  FileTable files;
  InAndOutput opened = openInAndOutput(files, output);
  const DataBaseFiles& in = opened.in;
  const DataBaseFiles& out = opened.out;
  BlockFileView entryView = in.index.blocks().view();
  BlockFileView positionView = in.coordinates.blocks().view();
  AppendCounters counters{0, 5};
  NodeEnds ends;
  for (int entries : passes) {
    StagedAppendWork work =
        stagedWork(entries, stagerFor(entryView, positionView), plainFor(in, out, counters, false), {});
    work.inHand = &ends;
    appendStagedRuns(in, out, work, counters);
  }
  TableOutcome& table = outcome.table;
  table.error = withSizeLimit(limit, [&] {
    std::optional<std::vector<NodeRecord>> nodes;
    if (fromEnds) nodes = NodesFromEnds(ends).table(out, counters.entryCount);
    outcome.fromEnds = nodes.has_value();
    table.nodes = nodes ? *nodes : buildNodeTableRecordByRecord(out, counters.entryCount);
    for (RandomFile* file : {&out.index, &out.coordinates}) {
      table.buffers.emplace_back(file->buffer().begin(), file->buffer().end());
    }
  });
  // What building wrote out of the blocks still held, before closing writes the rest.
  table.index = readBytes(output + ".NDX");
  table.coordinates = readBytes(output + ".LSF");
  raisedError([&] { files.closeAll(); });
  return outcome;
}

TEST(BuildNodeTable, FromEndsInHandGivesTheTableAndTheFilesOfReadingRecordByRecord) {
  TempDir dir;
  int entries = writeInput(30000, false);
  // Entries 1 to 20000 hold nothing odd; two passes as select makes for two
  // codes; then entries whose ends are not all in hand.
  struct Case {
    std::vector<int> passes;
    bool inHand;
  };
  const Case cases[] = {
      {{20000}, true}, {{20000, 20000, 20000, 15000}, true}, {{entries}, false}, {{20000, entries}, false}};
  for (const Case& c : cases) {
    // Limits below the blocks still held, which building writes out where
    // reading would load others in their place.
    for (rlim_t limit : {rlim_t{0}, rlim_t{400000}, rlim_t{1500000}, rlim_t{3000000}, rlim_t{3600000}}) {
      InHandOutcome records = appendAndBuild(false, "RECORDS", c.passes, limit);
      InHandOutcome ends = appendAndBuild(true, "ENDS", c.passes, limit);
      std::string what = std::to_string(c.passes.back()) + " entries last, limit " + std::to_string(limit);
      if (limit == 0) {
        EXPECT_EQ(ends.fromEnds, c.inHand) << what;
        EXPECT_GT(records.table.nodes.size(), 100u) << what;
      }
      if (limit == 400000 && c.passes.size() > 1) {
        EXPECT_EQ(records.table.error, int(kDiskFull)) << what;  // more blocks than are held
      }
      EXPECT_EQ(ends.table.error, records.table.error) << what;
      EXPECT_EQ(ends.table.nodes, records.table.nodes) << what;
      EXPECT_EQ(ends.table.buffers, records.table.buffers) << what;
      EXPECT_EQ(ends.table.index, records.table.index) << what;
      EXPECT_EQ(ends.table.coordinates, records.table.coordinates) << what;
    }
  }
}

// The view, the reads without a mapping and windows of those reads, taken
// at once, all read what the block file reads, before and after touches;
// the block file itself is read once they are done with, since its loads
// end them.
TEST(BlockFileView, ReadsWhatReadGivesWithChangesStillHeldAndAfterTouches) {
  TempDir dir;
  std::mt19937 random(3);
  std::vector<unsigned char> bytes(1 << 20);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
  writeBytes("F.BIN", bytes);
  std::shared_ptr<BlockFile> file = BlockFile::open("F.BIN");
  // Changes in held blocks, one beyond the end of the file; `model` is what
  // the file reads as with them (zeros beyond its end).
  std::vector<std::uint8_t> model(bytes.begin(), bytes.end());
  model.resize(1400000, 0);
  for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{70000}, std::uint64_t{1048570}, std::uint64_t{1200000}}) {
    std::vector<std::uint8_t> change(20, static_cast<std::uint8_t>(offset));
    file->write(offset, change);
    std::copy(change.begin(), change.end(), model.begin() + std::ptrdiff_t(offset));
  }
  BlockFileView view = file->view();
  BlockFileReads reads = file->reads();
  std::vector<std::uint8_t> windowMemory;
  WindowedReads windows(reads, windowMemory, 3000);
  auto agree = [&] {
    std::uint64_t offset = 0;
    for (int i = 0; i < 4000; ++i) {
      // Mostly on from the last read, as records are read in order; now and then anywhere.
      offset = (random() % 4 == 0 ? random() % 1300000 : offset + random() % 100) % 1300000;
      std::size_t length = 1 + random() % (random() % 8 == 0 ? 5000 : 40);
      std::vector<std::uint8_t> expected(model.begin() + std::ptrdiff_t(offset),
                                        model.begin() + std::ptrdiff_t(offset + length));
      std::vector<std::uint8_t> seen(length), read(length);
      view.read(offset, seen);
      ASSERT_EQ(seen, expected) << offset;
      if (const std::uint8_t* in = view.at(offset, length)) {
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), in)) << offset;
      }
      ASSERT_TRUE(reads.read(offset, read)) << offset;
      ASSERT_EQ(read, expected) << offset;
      const std::uint8_t* windowed = windows.at(offset, length);
      ASSERT_NE(windowed, nullptr) << offset;
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), windowed)) << offset;
    }
  };
  agree();
  // Touches write out the blocks they push from their slots; the view still reads the same.
  for (std::uint64_t offset = 0; offset < 1300000; offset += 65536) file->touch(offset, 8);
  agree();
  for (std::uint64_t offset = 0; offset < 1300000; offset += 4999) {
    std::vector<std::uint8_t> read(5000);
    file->read(offset, read);
    ASSERT_TRUE(std::equal(read.begin(), read.end(), model.begin() + std::ptrdiff_t(offset))) << offset;
  }
  file->flush();
  EXPECT_EQ(readBytes("F.BIN").size(), 1200020u);
}

}  // namespace
}  // namespace kestrel
