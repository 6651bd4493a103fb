// Reading input entries and writing output entries with their positions, for
// an operation that copies many entries from the input data base (files 1 and
// 2) to the output (files 3 and 4). Each call does what the record routine of
// its name does, record buffers included; the four files are looked up once,
// and records that lie in blocks already held are moved in place, without the
// copies through the record buffers. While one is in use, files 1 to 4 stay
// open, and the files on disk they name are read and written through it alone.
#pragma once

#include <cstdint>
#include <optional>

#include "database/data_base.h"
#include "database/random_file.h"

namespace kestrel {

class EntryCopier {
 public:
  EntryCopier();

  EntryRecord readEntry(float k);
  // writePosition(to + j - 1, readPosition(from + j - 1)) for j = 1 to count,
  // the record numbers reckoned in singles.
  void copyPositions(float from, float to, std::int16_t count);
  // writeEntry(k, {firstRecord, lastRecord, code, valueA, valueB}) with the
  // code and values of the input entry read last, as the input index record
  // buffer holds them.
  void writeEntryOfLastRead(float k, float firstRecord, float lastRecord);

 private:
  // Files 1 to 4 as random files of their record lengths, on four different
  // files on disk, so that no read or write of one can move another's blocks.
  struct Files {
    Files(RandomFile& in, RandomFile& inPositionFile, RandomFile& out, RandomFile& outPositionFile)
        : inIndex(in), inCoordinates(inPositionFile), outIndex(out), outCoordinates(outPositionFile) {}
    RandomFile& inIndex;
    RandomFile& inCoordinates;
    RandomFile& outIndex;
    RandomFile& outCoordinates;
    RecordsToRead inEntries{inIndex};
    RecordsToRead inPositions{inCoordinates};
    RecordsToWrite outEntries{outIndex};
    RecordsToWrite outPositions{outCoordinates};
  };
  std::optional<Files> files_;  // none: every call takes the record routine itself
};

}  // namespace kestrel
