#include "operations/rotate_data_base.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/entry_copier.h"
#include "database/index_file_format.h"
#include "database/last_records.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "database/sequential_writer.h"
#include "errors/run_error.h"
#include "files/block_file.h"
#include "files/windowed_reads.h"
#include "operations/progress_behind.h"
#include "operations/rotate_position.h"

namespace kestrel {

namespace {

// The double nearest to 0.01745329, a little below pi / 180: a turn of 360
// degrees falls short of a full circle.
constexpr double kRadiansPerDegree = 0.01745329;

}  // namespace

Turn turnOf(float degrees) {
  float radians = static_cast<float>(double(degrees) * kRadiansPerDegree);
  return {static_cast<float>(std::sin(double(radians))), static_cast<float>(std::cos(double(radians)))};
}

namespace {

// Entry k keeps its number and its five fields; its positions are read from
// record |firstRecord| onward and written to the same record numbers.
void rotateEntry(const DataBaseFiles& in, const DataBaseFiles& out, float k, const Turn& turn) {
  EntryRecord entry = readEntry(in, k);
  std::int16_t count = positionCount(entry);
  float record = std::fabs(entry.firstRecord);
  for (int j = 1; j <= count; ++j) {
    Position p = readPosition(in, record);
    rotatePosition(p.x, p.y, turn.sine, turn.cosine);
    writePosition(out, record, p);
    record = record + 1.0f;
  }
  writeEntry(out, k, entry);
}

// ---- Rotating in runs ----

// Entries a run rotated on a thread of its own, and the bytes of positions a
// run may grow to before the rest of it is rotated where it is written.
constexpr std::uint32_t kEntriesPerRun = 2048;
constexpr std::size_t kRunBytesLimit = 1 << 20;

// One entry as a run holds it: its index record as read, and its positions
// rotated and encoded, from `from` on in the run's bytes. Not rotated when
// only the record routines can say what happens (a position count out of
// range, record numbers that are no whole numbers below 2^24).
struct RotatedEntry {
  std::uint8_t record[kIndexRecordSize];
  bool unread = false;  // the index record could not be read
  bool rotated = false;
  std::int16_t count = 0;
  std::uint32_t firstRecord = 0;  // |firstRecord|
  std::size_t from = 0;
  std::int32_t encoded = 0;       // positions encoded; fewer than count when one cannot be (Overflow)
  float unwritable = 0;           // the coordinate that cannot be written
  std::uint8_t lastRead[kCoordinateRecordSize] = {};  // the input record of the last position encoded
};

// A run of entries as the threads hand it to the writer. Besides each entry,
// what lets the writer put a stretch of entries in at once: the index
// records as they are written, the run's bytes before each entry, and where
// the stretch that each entry begins ends.
struct RotatedRun {
  std::vector<RotatedEntry> entries;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> written;        // kIndexRecordSize an entry
  std::vector<std::uint32_t> bytesBefore;   // one more than entries
  std::vector<std::uint8_t> entryWindow;    // the run's reading of the input (see WindowedReads)
  std::vector<std::uint8_t> positionWindow;
  // Entries i to stretchEnd[i] - 1 (none when it is i) are rotated whole, and
  // the positions of each follow those of the entry with positions before it.
  std::vector<std::uint32_t> stretchEnd;
};

// Writes IEEE single `value` as MBF into `to` unless it cannot be written.
bool encodeIfWritable(float value, std::uint8_t* to) {
  std::uint32_t exponent = (std::bit_cast<std::uint32_t>(value) >> 23) & 0xFFu;
  if (exponent >= 254) return false;
  encodeMbfSingle(value, to);
  return true;
}

void rotateEntryInRun(WindowedReads& positions, const Turn& turn, RotatedEntry& entry,
                      std::vector<std::uint8_t>& bytes) {
  float firstRecord = decodeMbfSingle(entry.record + kFirstRecordOffset);
  float lastRecord = decodeMbfSingle(entry.record + kLastRecordOffset);
  std::optional<std::int16_t> held = positionCountIfHeld({firstRecord, lastRecord});
  if (!held) return;
  entry.count = *held;
  float start = std::fabs(firstRecord);
  if (entry.count > 0 && !consecutiveRecords(start, entry.count)) return;
  const std::uint8_t* read = nullptr;
  if (entry.count > 0) {
    // Positions that cannot be read are left to the record routines.
    read = positions.at(RandomFile::offsetOfRecord(static_cast<std::uint32_t>(start), kCoordinateRecordSize),
                        std::size_t(entry.count) * kCoordinateRecordSize);
    if (!read) return;
  }
  entry.rotated = true;
  entry.from = bytes.size();
  if (entry.count <= 0) return;
  entry.firstRecord = static_cast<std::uint32_t>(start);
  bytes.resize(entry.from + std::size_t(entry.count) * kCoordinateRecordSize);
  std::uint8_t* to = bytes.data() + entry.from;
  for (int j = 0; j < entry.count; ++j, read += kCoordinateRecordSize, to += kCoordinateRecordSize) {
    Position p = decodePosition(read);
    rotatePosition(p.x, p.y, turn.sine, turn.cosine);
    if (!encodeIfWritable(p.x, to)) {
      entry.unwritable = p.x;
      return;
    }
    if (!encodeIfWritable(p.y, to + 4)) {
      entry.unwritable = p.y;
      return;
    }
    entry.encoded = j + 1;
    std::memcpy(entry.lastRead, read, kCoordinateRecordSize);
  }
}

// Where each entry's stretch ends: an entry goes on the one before it when
// both are rotated whole and its positions, if any, follow the last ones
// written. The first entry with positions goes on nothing.
void markStretches(RotatedRun& run) {
  std::size_t count = run.entries.size();
  std::vector<bool> goesOn(count, false);
  std::optional<std::uint64_t> nextRecord;  // after the positions last met
  for (std::size_t i = 0; i < count; ++i) {
    const RotatedEntry& entry = run.entries[i];
    bool whole = entry.rotated && entry.encoded >= entry.count;
    if (!whole) {
      nextRecord.reset();
      continue;
    }
    if (entry.encoded <= 0) {
      goesOn[i] = true;
      continue;
    }
    goesOn[i] = nextRecord == entry.firstRecord;
    nextRecord = std::uint64_t(entry.firstRecord) + std::uint64_t(entry.encoded);
  }
  run.stretchEnd.resize(count + 1);
  run.stretchEnd[count] = static_cast<std::uint32_t>(count);
  for (std::size_t i = count; i-- > 0;) {
    run.stretchEnd[i] = goesOn[i] ? run.stretchEnd[i + 1] : static_cast<std::uint32_t>(i);
  }
}

// Fills `run`, which may hold the memory of an earlier run. The input is
// read into the run's own memory; an entry whose index record cannot be read
// is left to the record routines, and so are those after it.
void rotateRun(const BlockFileReads& entryFile, const BlockFileReads& positionFile, const Turn& turn,
               std::uint32_t begin, std::uint32_t end, RotatedRun& run) {
  std::size_t count = end - begin;
  run.entries.assign(count, RotatedEntry{});
  run.bytes.clear();
  run.written.resize(count * kIndexRecordSize);
  run.bytesBefore.resize(count + 1);
  WindowedReads entries(entryFile, run.entryWindow, kEntryWindow);
  WindowedReads positions(positionFile, run.positionWindow, kPositionWindow);
  bool readable = true;
  for (std::uint32_t k = begin; k < end; ++k) {
    RotatedEntry& entry = run.entries[k - begin];
    const std::uint8_t* record = readable ? entries.at(std::uint64_t(k) * kIndexRecordSize, kIndexRecordSize) : nullptr;
    readable = record != nullptr;
    run.bytesBefore[k - begin] = static_cast<std::uint32_t>(run.bytes.size());
    entry.unread = !readable;
    if (!readable) continue;
    std::memcpy(entry.record, record, kIndexRecordSize);
    copyMbfSingles<kIndexRecordSize / 4>(entry.record, run.written.data() + (k - begin) * kIndexRecordSize);
    if (run.bytes.size() <= kRunBytesLimit) rotateEntryInRun(positions, turn, entry, run.bytes);
  }
  run.bytesBefore[count] = static_cast<std::uint32_t>(run.bytes.size());
  markStretches(run);
}

// The output as the loop writes it: index records one after the other, and
// positions one after the other while entries follow each other in the
// coordinate file.
struct RotatedOutput {
  explicit RotatedOutput(const DataBaseFiles& out) : positions(out.coordinates.blocks(), 0), entries(out.index.blocks(), 0) {}
  SequentialWriter positions;
  SequentialWriter entries;
  void putGathered() {
    positions.putGathered();
    entries.putGathered();
  }
};

// Entry k from its run: its positions and then its index record written, as
// rotateEntry writes them.
void writeRotated(RotatedOutput& output, std::uint32_t k, const RotatedEntry& entry,
                  const std::vector<std::uint8_t>& bytes, LastRecords& last) {
  // The index record written is kept as read, and encoded as written at the end.
  last.entryRead.note(entry.record);
  last.entryWritten.note(entry.record);
  std::uint8_t record[kIndexRecordSize];
  copyMbfSingles<kIndexRecordSize / 4>(entry.record, record);
  std::uint64_t indexOffset = RandomFile::offsetOfRecord(k + 1, kIndexRecordSize);
  if (output.entries.at() != indexOffset) output.entries.moveTo(indexOffset);
  std::size_t length = std::size_t(entry.encoded) * kCoordinateRecordSize;
  const std::uint8_t* encoded = bytes.data() + entry.from;
  if (entry.encoded > 0) {
    std::uint64_t offset = RandomFile::offsetOfRecord(entry.firstRecord, kCoordinateRecordSize);
    if (output.positions.at() != offset) output.positions.moveTo(offset);
    last.positionRead.note(entry.lastRead);
    last.positionWritten.note(encoded + length - kCoordinateRecordSize);
  }
  bool whole = entry.encoded >= entry.count;  // a count of 0 or less encodes nothing
  if ((length == 0 || output.positions.fitsHeld(length)) && (!whole || output.entries.fitsHeld(kIndexRecordSize))) {
    if (length > 0) output.positions.gather(encoded, length);
    if (whole) output.entries.gather(record, kIndexRecordSize);
  } else {
    output.putGathered();
    if (length > 0) output.positions.writeThrough(encoded, length);
    if (whole) output.entries.writeThrough(record, kIndexRecordSize);
  }
  if (!whole) {
    output.putGathered();
    std::uint8_t ignored[4];
    encodeMbfSingle(entry.unwritable, ignored);  // raises Overflow, as writePosition does
  }
}

// Entries i on of `run` put into the blocks held at once, as many as
// writeRotated would gather one by one before it reaches the end of a block
// held; returns the entry after them (i when none goes in). Entry i begins
// a stretch, and the writers stand where its entries go.
std::uint32_t gatherStretch(RotatedOutput& output, const RotatedRun& run, std::uint32_t i, LastRecords& last) {
  std::uint32_t end = std::min<std::uint64_t>(run.stretchEnd[i], i + output.entries.roomHeld() / kIndexRecordSize);
  std::size_t room = output.positions.roomHeld();
  const std::vector<std::uint32_t>& before = run.bytesBefore;
  end = static_cast<std::uint32_t>(
      std::upper_bound(before.begin() + i, before.begin() + end + 1, before[i] + room,
                       [](std::uint64_t limit, std::uint32_t at) { return limit < at; }) -
      before.begin() - 1);
  if (end <= i) return i;
  std::size_t length = before[end] - before[i];
  output.positions.gather(run.bytes.data() + before[i], length);
  output.entries.gather(run.written.data() + std::size_t(i) * kIndexRecordSize,
                        std::size_t(end - i) * kIndexRecordSize);
  const RotatedEntry& final = run.entries[end - 1];
  last.entryRead.note(final.record);
  last.entryWritten.note(final.record);
  if (length > 0) {
    std::uint32_t withPositions = end - 1;
    while (run.entries[withPositions].encoded <= 0) --withPositions;
    last.positionRead.note(run.entries[withPositions].lastRead);
    last.positionWritten.note(run.bytes.data() + before[end] - kCoordinateRecordSize);
  }
  return end;
}

void setBuffers(const DataBaseFiles& in, const DataBaseFiles& out, const LastRecords& last) {
  LastRecords left = last;
  copyMbfSingles<kIndexRecordSize / 4>(last.entryWritten.bytes.data(), left.entryWritten.bytes.data());
  left.leaveIn(in, out);
}

// The loop over the entries with the positions of runs of entries rotated on
// several threads from the input read into their own memory and the entry
// numbers shown on a thread of their own, the blocks of the output loaded
// and written out just where rotateEntry would do it. False, having done
// nothing, where this cannot be used.
bool rotateEntriesInRuns(const DataBaseFiles& in, const DataBaseFiles& out, float entryCount, const Turn& turn,
                         OperationReport& report, const StopToken& stop) {
  if (!(entryCount < 16777214.0f) || !fourDistinctFiles(in, out)) return false;
  auto passes = entryCount >= 1 ? static_cast<std::uint32_t>(entryCount) : 0u;
  if (passes == 0) return true;
  BlockFileReads entries = in.index.blocks().reads();
  BlockFileReads positions = in.coordinates.blocks().reads();
  std::vector<std::uint8_t> windowHere;  // for the entries turned here
  WindowedReads positionsHere(positions, windowHere, kPositionWindow);
  std::size_t runs = (std::size_t(passes) + kEntriesPerRun - 1) / kEntriesPerRun;
  auto runBegin = [](std::size_t run) { return static_cast<std::uint32_t>(1 + run * kEntriesPerRun); };
  auto runEnd = [&](std::size_t run) { return std::min<std::uint32_t>(runBegin(run) + kEntriesPerRun, passes + 1); };
  int workers = partsFor(passes, kEntriesPerRun);
  LastRecords last;
  ProgressBehind progress(report, stop, passes);
  std::vector<std::uint8_t> single;  // positions of one entry turned here
  RotatedOutput output(out);
  std::uint32_t k = 1;
  try {
    runInOrder<RotatedRun>(
        runs, workers, 2 * std::size_t(workers),
        [&](std::size_t run, RotatedRun& rotated) {
          rotateRun(entries, positions, turn, runBegin(run), runEnd(run), rotated);
        },
        [&](std::size_t run, RotatedRun& rotated) {
          for (k = runBegin(run); k < runEnd(run); ++k) {
            if (progress.interrupted()) progress.interruptAt(k);
            progress.reached(k);
            std::uint32_t i = k - runBegin(run);
            if (rotated.stretchEnd[i] > i &&
                output.entries.at() == RandomFile::offsetOfRecord(k + 1, kIndexRecordSize)) {
              std::uint32_t next = gatherStretch(output, rotated, i, last);
              if (next > i) {
                k += next - i - 1;
                progress.reachedAfterMany(k + 1);
                continue;
              }
            }
            RotatedEntry& entry = rotated.entries[i];
            const std::vector<std::uint8_t>* bytes = &rotated.bytes;
            if (!entry.rotated && !entry.unread && rotated.bytes.size() > kRunBytesLimit) {
              // The rest of a long run, turned here one entry at a time.
              single.clear();
              rotateEntryInRun(positionsHere, turn, entry, single);
              bytes = &single;
            }
            if (entry.rotated) {
              writeRotated(output, k, entry, *bytes, last);
            } else {
              output.putGathered();
              setBuffers(in, out, last);
              rotateEntry(in, out, float(k), turn);
              last = LastRecords{};  // the record routines have left the buffers
              // and may have moved the blocks: the writers look again.
              output.positions.moveTo(output.positions.at());
              output.entries.moveTo(output.entries.at());
            }
          }
          return true;
        });
  } catch (const RunError&) {
    output.putGathered();
    progress.stopAt(std::min(k, passes));  // entry k had begun
    throw;
  }
  output.putGathered();
  progress.finish();
  setBuffers(in, out, last);
  return true;
}

}  // namespace

Rotation::Rotation(const DataBaseFiles& input, const DataBaseFiles& output)
    : input_(input), output_(output), head_(readHeader(input)) {}

void Rotation::turn(float degrees, OperationReport& report, StopToken stop) {
  turn_ = turnOf(degrees);
  DataBaseHead head = head_;
  for (Position& corner : head.corners) rotatePosition(corner.x, corner.y, turn_.sine, turn_.cosine);
  writeHeader(output_, head.header, HeaderPart::kWithTitleAndCorners, head.title, head.corners);
  if (!rotateEntriesInRuns(input_, output_, head.header.entryCount, turn_, report, stop)) {
    forEachUpTo(head.header.entryCount, [&](float k) {
      report.entryNumber(k);
      rotateEntry(input_, output_, k, turn_);
    });
  }
}

void Rotation::turnNodes(std::vector<NodeRecord>& nodes) const {
  for (NodeRecord& node : nodes) rotatePosition(node.x, node.y, turn_.sine, turn_.cosine);
}

}  // namespace kestrel
