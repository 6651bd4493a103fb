/*
 * Judges a header's entry count and the records an entry names against the lengths of the files,
 * and puts each fault into words. The judging reads no file: it works on decoded values and a
 * RecordsOnDisk. Its tests run in a fixed order, and later ones rely on earlier ones having ruled
 * out NaN, zero and fractions. The text functions take a fault already found, and entryFaultText
 * works out the records again to name them.
 */
#include "database/held_records.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "errors/message_number.h"

namespace kestrel {

namespace {

std::string n(double value) { return messageNumber(value); }

// "1 entry", "2 entries".
std::string counted(double value, const char* one, const char* many) {
  return n(value) + " " + (value == 1 ? one : many);
}

// The records an entry's text names: those it holds where it holds a run of
// them, else the numbers as stored.
std::string recordsOf(const EntryRecord& entry, const EntryRecords& records) {
  // A fault that yields no run leaves count at 0; the numbers are then shown as the entry stores
  // them, fractions included.
  if (records.count > 0 && records.first > 0) {
    return "records " + n(records.first) + " to " + n(double(records.last()));
  }
  return "records " + n(entry.firstRecord) + " to " + n(entry.lastRecord);
}

}  // namespace

std::string cutRecordText(const RecordsOnDisk& file) {
  return "the last " + counted(file.cutBytes, "byte is", "bytes are") + " no whole record (" +
         counted(double(file.bytes()), "byte", "bytes") + " in all, records of " + n(file.recordLength) + ")";
}

// Record 1 is the header, so 5 whole records hold 4 entries. The test keeps an empty file from
// wrapping below zero.
std::uint64_t entriesOnDisk(const RecordsOnDisk& index) { return index.whole > 1 ? index.whole - 1 : 0; }

EntryCountFault entryCountFault(float entryCount, const RecordsOnDisk& index) {
  // Written as a negated comparison so that NaN is caught too. Infinity equals its own floor and
  // passes on to the next test, which reports it as past the end.
  if (!(entryCount >= 0) || entryCount != std::floor(entryCount)) return EntryCountFault::kNotWhole;
  if (double(entryCount) > double(entriesOnDisk(index))) return EntryCountFault::kPastEnd;
  return EntryCountFault::kNone;
}

float lastEntryOnDisk(float entryCount, const RecordsOnDisk& index) {
  auto held = static_cast<float>(entriesOnDisk(index));
  // A count of 7 with 4 entries on disk gives 4. A negative or NaN count fails the comparison and
  // comes back unchanged, so a loop from 1 up to it does nothing.
  return held < entryCount ? held : entryCount;
}

std::string entryCountText(EntryCountFault fault, float entryCount, const RecordsOnDisk& index) {
  switch (fault) {
    case EntryCountFault::kNone: break;
    case EntryCountFault::kNotWhole: return "entry count " + n(entryCount) + " is not a whole number of 0 or more";
    case EntryCountFault::kPastEnd:
      return "entry count " + n(entryCount) + ", but the index file holds " +
             counted(double(entriesOnDisk(index)), "entry", "entries");
  }
  return {};
}

EntryRecords entryRecordsOutOfLine(const EntryRecord& entry, const RecordsOnDisk& coordinates) {
  if (!(entry.firstRecord > 0)) return {EntryFault::kPassedOver};
  std::optional<std::int16_t> count = positionCountIfHeld(entry);
  if (!count) {
    // No count means the span does not fit 16 bits, in either direction; the order of the two
    // numbers tells which.
    return {entry.lastRecord < entry.firstRecord ? EntryFault::kCountBelowZero : EntryFault::kCountTooLarge};
  }
  if (*count < 0) return {EntryFault::kCountBelowZero};
  // An entry of no positions, such as first 10 and last 9, is sound before its first record is
  // tested for being whole, since it names no records.
  if (*count == 0) return {EntryFault::kNone};
  if (entry.firstRecord != std::floor(entry.firstRecord)) return {EntryFault::kFirstNotWhole};
  // A whole single; those from 2^32 on are past every record number anyway.
  double first = entry.firstRecord;
  // Reckoned in doubles, where the sum is not rounded as it could be in singles. The limit test
  // that follows also makes the conversions to 32 bits fit.
  double last = first + double(*count) - 1;
  if (last > double(kLastRecordNumber)) return {EntryFault::kBeyondRecordNumbers};
  EntryRecords records{EntryFault::kNone, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(*count)};
  if (records.last() > coordinates.whole) {
    // With 14 whole records and 4 bytes more, records 12 to 15 are partly on disk, while 12 to 16
    // are past the end.
    bool onlyTheCutOne = records.last() == coordinates.whole + 1 && coordinates.cutBytes > 0;
    records.fault = onlyTheCutOne ? EntryFault::kPartlyOnDisk : EntryFault::kPastEnd;
  } else if (records.first <= kLastHeadRecordNumber) {
    records.fault = EntryFault::kOverlapsHead;
  }
  return records;
}

std::string entryFaultText(EntryFault fault, const EntryRecord& entry, const RecordsOnDisk& coordinates,
                           double otherEntry) {
  // Serves only to name the records; the wording follows the fault passed in, because
  // kOverlapsEntry depends on other entries and is not found by this call.
  EntryRecords records = entryRecords(entry, coordinates);
  switch (fault) {
    case EntryFault::kNone: break;
    case EntryFault::kPassedOver:
      return "first record " + n(entry.firstRecord) + " is 0 or less: the operations pass it over";
    case EntryFault::kCountBelowZero:
      return "last record " + n(entry.lastRecord) + " lies before first record " + n(entry.firstRecord) +
             ": a count below zero";
    case EntryFault::kCountTooLarge:
      return "first record " + n(entry.firstRecord) + " and last record " + n(entry.lastRecord) +
             " span more than 32767 positions";
    case EntryFault::kFirstNotWhole:
      return "first record " + n(entry.firstRecord) + " is not a whole number, so its positions are no run of records";
    case EntryFault::kBeyondRecordNumbers:
      return recordsOf(entry, records) + " reach past record " + n(kLastRecordNumber) +
             ", the last that record numbers name one by one";
    case EntryFault::kPastEnd: {
      std::string held = counted(double(coordinates.whole), "record", "records");
      // Gives, for example, "14 records and 4 bytes".
      if (coordinates.cutBytes > 0) held += " and " + counted(coordinates.cutBytes, "byte", "bytes");
      return recordsOf(entry, records) + " lie past the end of the coordinate file (" + held + ")";
    }
    case EntryFault::kPartlyOnDisk:
      return recordsOf(entry, records) + " end in a record of which the coordinate file holds only " +
             n(coordinates.cutBytes) + " of " + n(coordinates.recordLength) + " bytes";
    case EntryFault::kOverlapsHead:
      return recordsOf(entry, records) + " overlap the title and corners (records 1 to 5)";
    case EntryFault::kOverlapsEntry:
      return recordsOf(entry, records) + " overlap those of entry " + n(otherEntry);
  }
  // Reached for kNone, which has no text.
  return {};
}

}  // namespace kestrel
