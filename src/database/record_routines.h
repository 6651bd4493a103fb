// The six record routines through which every operation reads its input data
// base and writes its output data base.
#pragma once

#include <cstdint>

#include "database/data_base.h"
#include "database/data_base_files.h"

namespace kestrel {

// Index record 1 (entryCount as stored, secondValue and lastUsedRecord as
// absolute values), then coordinate records 1 to 5: the title and the corners.
DataBaseHead readHeader(const DataBaseFiles& in);
// What readHeader gives from the bytes of index record 1 and of coordinate
// records 1 to 5 (kHeadRecordsSize bytes), for readers of the files' bytes.
DataBaseHead decodeHead(const std::uint8_t* indexHeader, const std::uint8_t* titleAndCorners);
// Index record k + 1.
EntryRecord readEntry(const DataBaseFiles& in, float k);
// The bound of a loop over the entries 1 to entryCount of an index file that
// passes over entries whose firstRecord is 0 or less: entries past the end of
// the file read as all zeros, so the loop may stop at the last entry the file
// holds. Thus a damaged header claiming 10^30 entries costs no more than the
// file on disk.
float lastHeldEntry(RandomFile& index, float entryCount);
// The same for an index file of `indexRecordsHeld` records, a last partial
// record included.
float lastHeldEntry(std::uint64_t indexRecordsHeld, float entryCount);
inline float lastHeldEntry(const DataBaseFiles& in, float entryCount) { return lastHeldEntry(in.index, entryCount); }
// Coordinate record n.
Position readPosition(const DataBaseFiles& in, float n);

enum class HeaderPart {
  kWithTitleAndCorners,
  kIndexRecordOnly,
};
// Bytes 1-12 of index record 1; bytes 13-20 keep what the record buffer held.
// With the title and corners, also the title into coordinate record 1 (a
// title shorter than 8 characters leaves the buffer's other bytes as they
// were) and the corners into records 2 to 5.
void writeHeader(const DataBaseFiles& out, float entryCount, float secondValue, float lastUsedRecord, HeaderPart part,
                 const DataBaseTitle& title, const CornerPositions& corners);
void writeHeader(const DataBaseFiles& out, const IndexHeader& header, HeaderPart part, const DataBaseTitle& title,
                 const CornerPositions& corners);
void writeEntry(const DataBaseFiles& out, float k, const EntryRecord& entry);
void writePosition(const DataBaseFiles& out, float n, Position position);

}  // namespace kestrel
