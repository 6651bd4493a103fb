#include "database/record_routines.h"

#include <algorithm>
#include <cmath>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "textio/files/random_file.h"
#include "textio/errors/run_error.h"

namespace kestrel {

std::optional<std::int16_t> roundedPositionCountIfHeld(float count) {
  double rounded = std::nearbyint(double(count));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::int16_t positionCount(const EntryRecord& entry) {
  std::optional<std::int16_t> count = positionCountIfHeld(entry);
  if (!count) raiseError(kOverflow);
  return *count;
}

void checkAppendedEntryFits(float entryCount, float lastUsedRecord, double count) {
  if (!appendedEntryFits(entryCount, lastUsedRecord, count)) raiseError(kOverflow);
}

namespace {

float singleAt(std::span<const std::uint8_t> buffer, std::size_t offset) {
  return decodeMbfSingle(buffer.data() + offset);
}

void putSingle(std::span<std::uint8_t> buffer, std::size_t offset, float value) {
  encodeMbfSingle(value, buffer.data() + offset);
}

void putPosition(RandomFile& file, float n, Position position) {
  putSingle(file.buffer(), kXOffset, position.x);
  putSingle(file.buffer(), kYOffset, position.y);
  file.put(n);
}

}  // namespace

DataBaseHead readHeader(const DataBaseFiles& in) {
  DataBaseHead head;
  RandomFile& index = in.index;
  index.get(1);
  head.header.entryCount = singleAt(index.buffer(), kEntryCountOffset);
  head.header.secondValue = std::fabs(singleAt(index.buffer(), kSecondValueOffset));
  head.header.lastUsedRecord = std::fabs(singleAt(index.buffer(), kLastUsedRecordOffset));

  RandomFile& coordinates = in.coordinates;
  coordinates.get(kTitleRecord);
  head.title.assign(coordinates.buffer().begin(), coordinates.buffer().begin() + kTitleLength);
  for (int i = 0; i < kCornerCount; ++i) {
    coordinates.get(kFirstCornerRecord + float(i));
    head.corners[static_cast<std::size_t>(i)] = decodePosition(coordinates.buffer().data());
  }
  return head;
}

EntryRecord readEntry(const DataBaseFiles& in, float k) {
  RandomFile& index = in.index;
  index.get(k + 1.0f);
  auto buffer = index.buffer();
  return {singleAt(buffer, kFirstRecordOffset), singleAt(buffer, kLastRecordOffset), singleAt(buffer, kCodeOffset),
          singleAt(buffer, kValueAOffset), singleAt(buffer, kValueBOffset)};
}

float lastHeldEntry(RandomFile& index, float entryCount) {
  std::uint64_t records = index.recordsHeld();
  float held = records > 1 ? float(records - 1) : 0.0f;
  return held < entryCount ? held : entryCount;
}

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
  index.put(k + 1.0f);
}

void writePosition(const DataBaseFiles& out, float n, Position position) { putPosition(out.coordinates, n, position); }

}  // namespace kestrel
