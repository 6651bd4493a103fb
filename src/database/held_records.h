// Which records of its files a data base holds, judged on the files as they
// are on disk: one rule for every reader that judges a data base (check and
// info, draw, the GIS driver), with the words for each fault, so that every
// reader names a fault alike. The menu's operations judge nothing: they read
// through the record routines, where bytes past the end of a file read as
// zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "database/data_base.h"

namespace kestrel {

// A file's length in records: the whole ones, and the bytes of a last record
// cut short (an interrupted copy, say).
struct RecordsOnDisk {
  std::uint64_t whole = 0;
  std::uint32_t cutBytes = 0;  // 0: the file ends with a whole record
  std::uint32_t recordLength = 1;

  static RecordsOnDisk of(std::uint64_t bytes, std::size_t recordLength) {
    return {bytes / recordLength, static_cast<std::uint32_t>(bytes % recordLength),
            static_cast<std::uint32_t>(recordLength)};
  }
  std::uint64_t bytes() const { return whole * recordLength + cutBytes; }
};

// A file whose length is not a whole number of records is damaged; what a
// reader says of it: "the last 4 bytes are no whole record (284 bytes in
// all, records of 8)".
std::string cutRecordText(const RecordsOnDisk& file);

// The header's entry count: a whole number of 0 or more, and no more than
// the whole records of the index file after the header hold.
enum class EntryCountFault : std::uint8_t { kNone, kNotWhole, kPastEnd };
EntryCountFault entryCountFault(float entryCount, const RecordsOnDisk& index);
// The entries the whole records of the index file hold.
std::uint64_t entriesOnDisk(const RecordsOnDisk& index);
// The last entry a judging reader reads: up to entryCount, none past the
// entries on disk (so a count of 10^30 costs what the file holds).
float lastEntryOnDisk(float entryCount, const RecordsOnDisk& index);
// "entry count 7, but the index file holds 4 entries".
std::string entryCountText(EntryCountFault fault, float entryCount, const RecordsOnDisk& index);

// Record numbers are singles: every whole number up to this one names one
// record, and the records of an entry follow one another only up to it.
inline constexpr std::uint32_t kLastRecordNumber = 16777215;
// The title and the corners: coordinate records 1 to 5.
inline constexpr std::uint32_t kLastHeadRecordNumber = 5;

// What is wrong with an entry's coordinate records, the first that applies.
enum class EntryFault : std::uint8_t {
  kNone,
  kPassedOver,          // firstRecord 0 or less: no positions, as the operations pass it over
  kCountBelowZero,      // lastRecord before firstRecord - 1
  kCountTooLarge,       // more positions than a 16-bit positionCount holds
  kFirstNotWhole,       // a firstRecord that is no whole number: its records are no run
  kBeyondRecordNumbers, // records past kLastRecordNumber
  kPastEnd,             // records past the end of the coordinate file
  kPartlyOnDisk,        // its last record only partly in the coordinate file
  kOverlapsHead,        // records of the title and corners
  kOverlapsEntry,       // records that an earlier entry's overlap (see record_claims.h)
};

// The records of an entry: with no fault, records first to first + count -
// 1 (count is positionCount, 0 for an entry of no positions); with a fault
// of the records themselves (past the end, partly on disk, over the title
// and corners or past the record numbers) those records; otherwise none.
struct EntryRecords {
  EntryFault fault = EntryFault::kNone;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  bool held() const { return fault == EntryFault::kNone; }
  std::uint64_t last() const { return std::uint64_t(first) + count - 1; }
};

EntryRecords entryRecordsOutOfLine(const EntryRecord& entry, const RecordsOnDisk& coordinates);

// The one rule: which records of the coordinate file as it is on disk hold
// the entry's positions, or the one fault it has. The common case, whole
// record numbers from record 6 on within the file, is decided here, in the
// loops over every entry that ask it.
inline EntryRecords entryRecords(const EntryRecord& entry, const RecordsOnDisk& coordinates) {
  float first = entry.firstRecord;
  float last = entry.lastRecord;
  if (first > float(kLastHeadRecordNumber) && last >= first && last <= float(kLastRecordNumber) &&
      last - first < 32767.0f) {
    auto firstNumber = static_cast<std::uint32_t>(first);
    auto lastNumber = static_cast<std::uint32_t>(last);
    if (float(firstNumber) == first && float(lastNumber) == last && lastNumber <= coordinates.whole) {
      return {EntryFault::kNone, firstNumber, lastNumber - firstNumber + 1};
    }
  }
  return entryRecordsOutOfLine(entry, coordinates);
}

// Why the entry's records cannot be read as they stand, in words that follow
// "entry k: ": "records 20 to 21 lie past the end of the coordinate file (14
// records)". `otherEntry` is the earlier entry of kOverlapsEntry.
std::string entryFaultText(EntryFault fault, const EntryRecord& entry, const RecordsOnDisk& coordinates,
                           double otherEntry = 0);

}  // namespace kestrel
