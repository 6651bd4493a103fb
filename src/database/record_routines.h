// The six record routines through which every operation reads its input data
// base (files 1 and 2) and writes its output data base (files 3 and 4).
#pragma once

#include <cstdint>

#include "database/data_base.h"
#include "database/file_numbers.h"

namespace kestrel {

// Index record 1 (entryCount as stored, secondValue and lastUsedRecord as
// absolute values), then coordinate records 1 to 5: the title and the corners.
DataBaseHead readHeader();
// Index record k + 1 of the input.
EntryRecord readEntry(float k);
// The bound of a loop over the entries 1 to entryCount of an index file (the
// input's, file 1, unless another is named) that passes over entries whose
// firstRecord is 0 or less: entries past the end of the file read as all
// zeros, so the loop may stop at the last entry the file holds. Thus a
// damaged header claiming 10^30 entries costs no more than the file on disk.
float lastHeldEntry(float entryCount, int indexFile = kInputIndexFile);
// Coordinate record n of the input.
Position readPosition(float n);

// Bytes 1-12 of output index record 1; bytes 13-20 keep what the record buffer
// held. Unless headerOnly, also the title into coordinate record 1 (a title
// shorter than 8 characters leaves the buffer's other bytes as they were) and
// the corners into records 2 to 5.
void writeHeader(float entryCount, float secondValue, float lastUsedRecord, std::int16_t headerOnly,
                 const DataBaseTitle& title, const CornerPositions& corners);
void writeHeader(const IndexHeader& header, std::int16_t headerOnly, const DataBaseTitle& title,
                 const CornerPositions& corners);
void writeEntry(float k, const EntryRecord& entry);
void writePosition(float n, Position position);

}  // namespace kestrel
