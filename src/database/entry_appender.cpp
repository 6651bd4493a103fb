/*
 * Moves entries and their coordinate records from one data base to another in bulk. An entry goes
 * over in three steps: its index record is read, the run of positions it names is copied, and an
 * index record with new record numbers is written. Whole, consecutive record numbers take the
 * block paths; other numbers go through the record routines. Both kinds of path note the last
 * record they handled in last_, and finish() must follow the final copy so that the record buffers
 * end up holding those records.
 */
#include "database/entry_appender.h"

#include <algorithm>
#include <cstring>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/entry_copier.h"
#include "database/index_file_format.h"
#include "database/record_routines.h"

namespace kestrel {

namespace {

constexpr std::size_t kSinglesPerPosition = kCoordinateRecordSize / 4;
constexpr std::size_t kCodeAndValues = 3;

}  // namespace

std::optional<EntryAppender> EntryAppender::open(const DataBaseFiles& in, const DataBaseFiles& out) {
  if (!fourDistinctFiles(in, out)) return std::nullopt;
  return EntryAppender(in, out);
}

EntryAppender::EntryAppender(const DataBaseFiles& in, const DataBaseFiles& out)
    : in_(in), out_(out), entries_(in.index.blocks().view()), positions_(in.coordinates.blocks().view()) {}

const std::uint8_t* EntryAppender::readEntry(std::uint32_t k) {
  std::uint64_t offset = std::uint64_t(k) * kIndexRecordSize;
  LastEntryRecord& read = last_.entryRead;
  read.moved = true;
  if (const std::uint8_t* record = entries_.at(offset, kIndexRecordSize)) {
    read.note(record);
    return record;
  }
  // Read straight into last_.entryRead, so no note() is needed here; the next call may overwrite
  // these bytes.
  entries_.read(offset, read.bytes);
  return read.bytes.data();
}

void EntryAppender::copyPositions(float from, float to, std::int16_t count) {
  if (count <= 0) return;
  // The block copy treats the records as one stretch of bytes, so both runs must be exact. With
  // from = 16777210 and count = 6 the sum reaches 2^24, and the record routines take over.
  if (!consecutiveRecords(from, count) || !consecutiveRecords(to, count)) {
    copyThroughRoutines(from, to, count);
    return;
  }
  std::size_t length = std::size_t(count) * kCoordinateRecordSize;
  std::uint64_t source = RandomFile::offsetOfRecord(static_cast<std::uint32_t>(from), kCoordinateRecordSize);
  std::uint64_t target = RandomFile::offsetOfRecord(static_cast<std::uint32_t>(to), kCoordinateRecordSize);
  const std::uint8_t* read = positions_.at(source, length);
  if (!read) {
    run_.resize(length);
    positions_.read(source, run_);
    read = run_.data();
  }
  BlockFile& output = out_.coordinates.blocks();
  // The held span may be shorter than the run; it is used only when the whole run fits, otherwise
  // the run is encoded aside and written in one call.
  std::span<std::uint8_t> held = output.heldToWrite(target);
  if (held.size() >= length) {
    copyMbfSingles(read, held.data(), std::size_t(count) * kSinglesPerPosition);
    output.wroteHeld(target, length);
    last_.positionWritten.note(held.data() + length - kCoordinateRecordSize);
  } else {
    // Loads the blocks in the order the record writes would.
    std::vector<std::uint8_t> encoded(length);
    copyMbfSingles(read, encoded.data(), std::size_t(count) * kSinglesPerPosition);
    output.write(target, encoded);
    last_.positionWritten.note(encoded.data() + length - kCoordinateRecordSize);
  }
  last_.positionRead.note(read + length - kCoordinateRecordSize);
}

void EntryAppender::copyThroughRoutines(float from, float to, std::int16_t count) {
  for (int j = 1; j <= count; ++j) {
    // Reckoned left to right in singles: with from = 16777215 and j = 2 the sum rounds to 16777216
    // and gives record 16777215, where from + (j - 1) would give 16777216.
    Position p = readPosition(in_, from + float(j) - 1.0f);
    last_.positionRead.note(in_.coordinates.buffer().data());
    writePosition(out_, to + float(j) - 1.0f, p);
    last_.positionWritten.note(out_.coordinates.buffer().data());
  }
}

void EntryAppender::writeEntry(float k, float firstRecord, float lastRecord, const std::uint8_t* read) {
  std::uint8_t record[kIndexRecordSize];
  encodeMbfSingle(firstRecord, record + kFirstRecordOffset);
  encodeMbfSingle(lastRecord, record + kLastRecordOffset);
  copyMbfSingles<kCodeAndValues>(read + kCodeOffset, record + kCodeOffset);
  last_.entryWritten.note(record);
  float n = k + 1.0f;
  if (!isWholeRecordNumber(n)) {
    // put() writes what the file's record buffer holds, so the record has to be there first.
    std::memcpy(out_.index.buffer().data(), record, kIndexRecordSize);
    out_.index.put(n);
    return;
  }
  BlockFile& output = out_.index.blocks();
  std::uint64_t offset = RandomFile::offsetOfRecord(static_cast<std::uint32_t>(n), kIndexRecordSize);
  std::span<std::uint8_t> held = output.heldToWrite(offset);
  if (held.size() >= kIndexRecordSize) {
    std::memcpy(held.data(), record, kIndexRecordSize);
    output.wroteHeld(offset, kIndexRecordSize);
  } else {
    output.write(offset, record);
  }
}

void EntryAppender::finish() { last_.leaveIn(in_, out_); }

}  // namespace kestrel
