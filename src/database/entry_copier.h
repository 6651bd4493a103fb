// Reading input entries and writing output entries with their positions, for
// an operation that copies many entries from an input data base to an output
// data base. Each call does what the record routine of its name does, record
// buffers included; records that lie in blocks already held are moved in
// place, without the copies through the record buffers. While one is in use,
// the four files stay open, and the files on disk they name are read and
// written through it alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/record_routines.h"
#include "files/random_file.h"

namespace kestrel {

// Whether first + float(j) - 1.0f for j = 1 to count, reckoned in singles, are
// exactly the whole record numbers first to first + count - 1: so when first
// is whole and from 1 up and first + count lies below 2^24, where sums of
// whole singles are exact. (At 2^24 + 1 the sum would round to 2^24.) Adding
// 1.0f to the record number after each record then gives the same numbers.
inline bool consecutiveRecords(float first, std::int32_t count) {
  return isWholeRecordNumber(first) && first + float(count) < 16777216.0f;
}

class EntryCopier {
 public:
  EntryCopier(const DataBaseFiles& in, const DataBaseFiles& out);

  EntryRecord readEntry(float k);
  // writePosition(to + j - 1, readPosition(from + j - 1)) for j = 1 to count,
  // the record numbers reckoned in singles.
  void copyPositions(float from, float to, std::int16_t count);
  // readPosition(from + j - 1) for j = 1 to count in turn, where
  // consecutiveRecords(from, count) holds, stopping after the first position
  // for which stop(position) is true: gives that j, or 0 when there was none.
  template <class Stop>
  std::uint32_t readPositionsUntil(float from, std::uint32_t count, const Stop& stop);
  // After the four files were read or written through the record routines
  // themselves, which may load other blocks in place of those held here.
  void forgetHeld();
  // writeEntry(k, {firstRecord, lastRecord, code, valueA, valueB}) with the
  // code and values of the input entry read last, as the input index record
  // buffer holds them.
  void writeEntryOfLastRead(float k, float firstRecord, float lastRecord);

 private:
  // The four files as random files of their record lengths, on four
  // different files on disk, so that no read or write of one can move
  // another's blocks.
  struct Files {
    Files(const DataBaseFiles& in, const DataBaseFiles& out)
        : inIndex(in.index), inCoordinates(in.coordinates), outIndex(out.index), outCoordinates(out.coordinates) {}
    RandomFile& inIndex;
    RandomFile& inCoordinates;
    RandomFile& outIndex;
    RandomFile& outCoordinates;
    RecordsToRead inEntries{inIndex};
    RecordsToRead inPositions{inCoordinates};
    RecordsToWrite outEntries{outIndex};
    RecordsToWrite outPositions{outCoordinates};
  };
  DataBaseFiles in_;
  DataBaseFiles out_;
  std::optional<Files> files_;  // none: every call takes the record routine itself
};

template <class Stop>
std::uint32_t EntryCopier::readPositionsUntil(float from, std::uint32_t count, const Stop& stop) {
  auto first = static_cast<std::uint32_t>(from);
  const std::uint8_t* last = nullptr;  // the record read last in place, which the buffer must end holding
  std::uint32_t j = 0;                  // records gone through, up to the one found
  std::uint32_t found = 0;
  while (j < count && found == 0) {
    std::uint32_t n = first + j;
    const std::uint8_t* record = files_ ? files_->inPositions.at(n) : nullptr;
    if (!record) {
      // A block to load, or a record past the end of the file: the general path.
      if (files_) files_->inPositions.forget();
      last = nullptr;
      ++j;
      if (stop(kestrel::readPosition(in_, float(n)))) found = j;
      continue;
    }
    std::uint32_t run = std::min(files_->inPositions.heldAfter(n), count - j);
    for (std::uint32_t i = 0; i < run; ++i, record += kCoordinateRecordSize) {
      if (stop(decodePosition(record))) {
        found = j + i + 1;
        break;
      }
    }
    last = found != 0 ? record : record - kCoordinateRecordSize;
    j += run;
  }
  if (last) std::memcpy(files_->inCoordinates.buffer().data(), last, kCoordinateRecordSize);
  return found;
}

}  // namespace kestrel
