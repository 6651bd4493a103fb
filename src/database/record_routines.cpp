#include "database/record_routines.h"

#include <algorithm>
#include <cmath>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/file_numbers.h"
#include "database/index_file_format.h"
#include "database/random_file.h"
#include "textio/run_error.h"

namespace kestrel {

std::int16_t positionCount(const EntryRecord& entry) {
  float count = (entry.lastRecord - entry.firstRecord) + 1.0f;
  if (count >= -32768.0f && count <= 32767.0f && float(std::int16_t(count)) == count) return std::int16_t(count);
  double rounded = std::nearbyint(double(count));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) raiseError(kOverflow);
  return static_cast<std::int16_t>(rounded);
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

DataBaseHead readHeader() {
  DataBaseHead head;
  RandomFile& index = randomFile(kInputIndexFile);
  index.get(1);
  head.header.entryCount = singleAt(index.buffer(), kEntryCountOffset);
  head.header.secondValue = std::fabs(singleAt(index.buffer(), kSecondValueOffset));
  head.header.lastUsedRecord = std::fabs(singleAt(index.buffer(), kLastUsedRecordOffset));

  RandomFile& coordinates = randomFile(kInputCoordinateFile);
  coordinates.get(kTitleRecord);
  head.title.assign(coordinates.buffer().begin(), coordinates.buffer().begin() + kTitleLength);
  for (int i = 0; i < kCornerCount; ++i) {
    coordinates.get(kFirstCornerRecord + float(i));
    head.corners[static_cast<std::size_t>(i)] = decodePosition(coordinates.buffer().data());
  }
  return head;
}

EntryRecord readEntry(float k) {
  RandomFile& index = randomFile(kInputIndexFile);
  index.get(k + 1.0f);
  auto buffer = index.buffer();
  return {singleAt(buffer, kFirstRecordOffset), singleAt(buffer, kLastRecordOffset), singleAt(buffer, kCodeOffset),
          singleAt(buffer, kValueAOffset), singleAt(buffer, kValueBOffset)};
}

float lastHeldEntry(float entryCount, int indexFile) {
  std::uint64_t records = randomFile(indexFile).recordsHeld();
  float held = records > 1 ? float(records - 1) : 0.0f;
  return held < entryCount ? held : entryCount;
}

Position readPosition(float n) {
  RandomFile& coordinates = randomFile(kInputCoordinateFile);
  coordinates.get(n);
  return decodePosition(coordinates.buffer().data());
}

void writeHeader(float entryCount, float secondValue, float lastUsedRecord, std::int16_t headerOnly,
                 const DataBaseTitle& title, const CornerPositions& corners) {
  RandomFile& index = randomFile(kOutputIndexFile);
  putSingle(index.buffer(), kEntryCountOffset, entryCount);
  putSingle(index.buffer(), kSecondValueOffset, secondValue);
  putSingle(index.buffer(), kLastUsedRecordOffset, lastUsedRecord);
  index.put(1);
  if (headerOnly != 0) return;

  RandomFile& coordinates = randomFile(kOutputCoordinateFile);
  std::size_t length = std::min(title.size(), kTitleLength);
  std::copy_n(title.begin(), length, coordinates.buffer().begin());
  coordinates.put(kTitleRecord);
  for (int i = 0; i < kCornerCount; ++i) {
    putPosition(coordinates, kFirstCornerRecord + float(i), corners[static_cast<std::size_t>(i)]);
  }
}

void writeHeader(const IndexHeader& header, std::int16_t headerOnly, const DataBaseTitle& title,
                 const CornerPositions& corners) {
  writeHeader(header.entryCount, header.secondValue, header.lastUsedRecord, headerOnly, title, corners);
}

void writeEntry(float k, const EntryRecord& entry) {
  RandomFile& index = randomFile(kOutputIndexFile);
  auto buffer = index.buffer();
  putSingle(buffer, kFirstRecordOffset, entry.firstRecord);
  putSingle(buffer, kLastRecordOffset, entry.lastRecord);
  putSingle(buffer, kCodeOffset, entry.code);
  putSingle(buffer, kValueAOffset, entry.valueA);
  putSingle(buffer, kValueBOffset, entry.valueB);
  index.put(k + 1.0f);
}

void writePosition(float n, Position position) { putPosition(randomFile(kOutputCoordinateFile), n, position); }

}  // namespace kestrel
