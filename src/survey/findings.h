// What check finds wrong with a data base: faults, which the operations
// cannot work through soundly, and warnings, which they pass over or read in
// a way the data base's maker may not have meant. Each finding is a kind and
// up to three numbers, so that millions of them stay small until printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/held_records.h"

namespace kestrel::survey {

enum class Severity : std::uint8_t { kFault, kWarning };

enum class FindingKind : std::uint8_t {
  // The files as a whole, then the header: index record 1 and the title and corners.
  kIndexCutRecord,          // the index file's length is no whole number of records
  kCoordinateCutRecord,     // the coordinate file's
  kEntryCount,              // detail = EntryCountFault, a = entryCount
  kLastUsedPastEnd,         // a = lastUsedRecord, b = records the coordinate file holds
  kLastUsedBelowHead,       // a = lastUsedRecord
  kLastUsedBelowEntry,      // subject = the entry, a = lastUsedRecord, b = its last record
  kHeaderHugeExponent,      // a = mask of kHeaderFieldNames
  kHeaderReadsAsZero,       // a = mask of kHeaderFieldNames
  // Bytes past the data base's records: a = how many, b = the file's size.
  kIndexBytesPastEnd,
  kCoordinateBytesPastEnd,
  // The corners.
  kCornerHugeExponent,      // subject = corner 1 to 4, a = mask (x 1, y 2)
  kCornerReadsAsZero,       // as kCornerHugeExponent
  kCornerSquareOverflows,   // as kCornerHugeExponent
  // Entries: subject = the entry number.
  kEntryHugeExponent,       // a = mask of kEntryFieldNames
  kEntryReadsAsZero,        // a = mask of kEntryFieldNames
  kCodeOfNoClass,           // a = code
  kEntryRecords,            // detail = EntryFault, a = firstRecord, b = lastRecord, c = the other entry
  kPositionHugeExponent,    // a = how many singles, b = the first record holding one
  kPositionReadsAsZero,     // as kPositionHugeExponent
  kPositionSquareOverflows, // as kPositionHugeExponent
  // The node file.
  kNodeFileMissing,
  kNodeFileNoCount,         // a = bytes: fewer than record 1 needs
  kNodeFileShort,           // a = bytes, b = nodeCount
  kNodePadding,
  kNodeCountDiffers,        // a = nodeCount, b = the builder's count
  kNodeDiffers,             // subject = node number, a = x, b = y, c = endCount the builder would write
  kNodeBuilderFails,        // a = the error number, subject = the entry when known (0 otherwise)
  kNodeBytesPastEnd,        // as kIndexBytesPastEnd
};

struct Finding {
  FindingKind kind;
  std::uint8_t detail = 0;  // which fault, for kinds of several
  double subject = 0;       // entry, corner or node number
  double a = 0;
  double b = 0;
  double c = 0;
  friend bool operator==(const Finding&, const Finding&) = default;
};

Severity severityOf(const Finding& finding);

// The data base's three files as a line names them, and the lengths of the
// index and the coordinate file that the rules of held_records.h judge.
struct FileNames {
  std::string index;
  std::string coordinates;
  std::string nodes;
  RecordsOnDisk indexOnDisk;
  RecordsOnDisk coordinatesOnDisk;
};

// One line, without its "fault: " or "warning: " prefix.
std::string describe(const Finding& finding, const FileNames& files);

// The order of the report: the header, the corners, the entries by number,
// then the node file.
void sortForReport(std::vector<Finding>& findings);

}  // namespace kestrel::survey
