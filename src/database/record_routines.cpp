/*
 * Moves headers, entries and positions between the two files of a data base and their decoded
 * forms. Each file has a single record buffer: a read fills it with get and then decodes it, a
 * write encodes fields into it and then stores it with put. Whatever a record gave must therefore
 * be decoded or copied before the next call on the same file.
 */
#include "database/record_routines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "errors/run_error.h"
#include "files/random_file.h"

namespace kestrel {

// nearbyint follows the current rounding mode, by default a half to the even integer: 2.5 gives 2,
// while 32767.5 gives 32768 and so no value. The range test is written negated so that a NaN,
// which fails both comparisons, is turned away before the cast.
std::optional<std::int16_t> roundedPositionCountIfHeld(float count) {
  double rounded = std::nearbyint(double(count));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::int16_t positionCount(const EntryRecord& entry) {
  std::optional<std::int16_t> count = positionCountIfHeld(entry);
  // The dereference below relies on raiseError not returning.
  if (!count) raiseError(kOverflow);
  return *count;
}

void checkAppendedEntryFits(float entryCount, float lastUsedRecord, double count) {
  if (!appendedEntryFits(entryCount, lastUsedRecord, count)) raiseError(kOverflow);
}

namespace {

void putSingle(std::span<std::uint8_t> buffer, std::size_t offset, float value) {
  encodeMbfSingle(value, buffer.data() + offset);
}

// Only x and y are set here; put stores the whole buffer, so any other bytes of the record are
// those the buffer already held.
void putPosition(RandomFile& file, float n, Position position) {
  putSingle(file.buffer(), kXOffset, position.x);
  putSingle(file.buffer(), kYOffset, position.y);
  file.put(n);
}

}  // namespace

// The second value and the last used record are taken as magnitudes, whatever their stored sign;
// the entry count keeps its sign. The title fills the first coordinate record, so corner i starts
// i + 1 records in.
DataBaseHead decodeHead(const std::uint8_t* indexHeader, const std::uint8_t* titleAndCorners) {
  DataBaseHead head;
  head.header.entryCount = decodeMbfSingle(indexHeader + kEntryCountOffset);
  head.header.secondValue = std::fabs(decodeMbfSingle(indexHeader + kSecondValueOffset));
  head.header.lastUsedRecord = std::fabs(decodeMbfSingle(indexHeader + kLastUsedRecordOffset));
  head.title.assign(titleAndCorners, titleAndCorners + kTitleLength);
  for (int i = 0; i < kCornerCount; ++i) {
    head.corners[static_cast<std::size_t>(i)] =
        decodePosition(titleAndCorners + kCoordinateRecordSize * static_cast<std::size_t>(i + 1));
  }
  return head;
}

DataBaseHead readHeader(const DataBaseFiles& in) {
  std::array<std::uint8_t, kIndexRecordSize> indexHeader;
  std::array<std::uint8_t, kHeadRecordsSize> titleAndCorners;
  RandomFile& index = in.index;
  index.get(1);
  // Copied out so that decodeHead gets one contiguous block; in the loop below each get overwrites
  // the record before it.
  std::copy_n(index.buffer().begin(), kIndexRecordSize, indexHeader.begin());
  RandomFile& coordinates = in.coordinates;
  for (int n = 1; n <= int(kLastHeadRecord); ++n) {
    coordinates.get(float(n));
    std::copy_n(coordinates.buffer().begin(), kCoordinateRecordSize,
                titleAndCorners.begin() + kCoordinateRecordSize * static_cast<std::size_t>(n - 1));
  }
  return decodeHead(indexHeader.data(), titleAndCorners.data());
}

EntryRecord readEntry(const DataBaseFiles& in, float k) {
  RandomFile& index = in.index;
  // Record 1 is the header, so entry k lies in record k + 1: entry 1 is record 2.
  index.get(k + 1.0f);
  return decodeEntry(index.buffer().data());
}

float lastHeldEntry(std::uint64_t indexRecordsHeld, float entryCount) {
  // One record is the header: 11 records hold 10 entries, so a count of 12 gives 10 and a count of
  // 7 stays 7. The test keeps the unsigned subtraction from wrapping on an empty file.
  float held = indexRecordsHeld > 1 ? float(indexRecordsHeld - 1) : 0.0f;
  return held < entryCount ? held : entryCount;
}

float lastHeldEntry(RandomFile& index, float entryCount) { return lastHeldEntry(index.recordsHeld(), entryCount); }

Position readPosition(const DataBaseFiles& in, float n) {
  RandomFile& coordinates = in.coordinates;
  coordinates.get(n);
  return decodePosition(coordinates.buffer().data());
}

void writeHeader(const DataBaseFiles& out, float entryCount, float secondValue, float lastUsedRecord, HeaderPart part,
                 const DataBaseTitle& title, const CornerPositions& corners) {
  RandomFile& index = out.index;
  putSingle(index.buffer(), kEntryCountOffset, entryCount);
  putSingle(index.buffer(), kSecondValueOffset, secondValue);
  putSingle(index.buffer(), kLastUsedRecordOffset, lastUsedRecord);
  index.put(1);
  if (part == HeaderPart::kIndexRecordOnly) return;

  RandomFile& coordinates = out.coordinates;
  // A title longer than its field is cut to kTitleLength.
  std::size_t length = std::min(title.size(), kTitleLength);
  std::copy_n(title.begin(), length, coordinates.buffer().begin());
  coordinates.put(kTitleRecord);
  for (int i = 0; i < kCornerCount; ++i) {
    putPosition(coordinates, kFirstCornerRecord + float(i), corners[static_cast<std::size_t>(i)]);
  }
}

void writeHeader(const DataBaseFiles& out, const IndexHeader& header, HeaderPart part, const DataBaseTitle& title,
                 const CornerPositions& corners) {
  writeHeader(out, header.entryCount, header.secondValue, header.lastUsedRecord, part, title, corners);
}

void writeEntry(const DataBaseFiles& out, float k, const EntryRecord& entry) {
  RandomFile& index = out.index;
  auto buffer = index.buffer();
  putSingle(buffer, kFirstRecordOffset, entry.firstRecord);
  putSingle(buffer, kLastRecordOffset, entry.lastRecord);
  putSingle(buffer, kCodeOffset, entry.code);
  putSingle(buffer, kValueAOffset, entry.valueA);
  putSingle(buffer, kValueBOffset, entry.valueB);
  // All five fields are in the buffer before this single put, so the entry is stored in one write.
  index.put(k + 1.0f);
}

void writePosition(const DataBaseFiles& out, float n, Position position) { putPosition(out.coordinates, n, position); }

}  // namespace kestrel
