#include "gis/entry_check.h"

#include <cmath>
#include <cstdio>

#include "database/record_routines.h"
#include "files/random_file.h"

namespace kestrel::gis {

namespace {

constexpr double kMostPositions = 32767;

std::string number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(value));
  return text;
}

}  // namespace

EntryCheck checkEntry(const EntryRecord& entry, std::uint64_t coordinateRecords) {
  // The common case, whole record numbers below 2^24 in order, needs no rounding.
  if (isWholeRecordNumber(entry.firstRecord) && isWholeRecordNumber(entry.lastRecord) &&
      entry.lastRecord >= entry.firstRecord && entry.lastRecord - entry.firstRecord < float(kMostPositions)) {
    if (double(entry.lastRecord) > double(coordinateRecords)) return {EntryFault::kPastEnd};
    return {EntryFault::kNone, static_cast<std::int16_t>(entry.lastRecord - entry.firstRecord + 1.0f)};
  }
  if (!(entry.firstRecord > 0)) return {EntryFault::kPassedOver};
  // lastRecord - firstRecord + 1 as positionCount computes it, in singles,
  // so that the check and the count agree on every stored value.
  float span = (entry.lastRecord - entry.firstRecord) + 1.0f;
  double rounded = std::nearbyint(double(span));
  if (rounded < 0) return {EntryFault::kNegativeCount};
  if (rounded > kMostPositions) return {EntryFault::kTooManyPositions};
  std::int16_t count = positionCount(entry);
  if (count > 0) {
    // The records read are firstRecord + j - 1 for j = 1 to count, each rounded.
    double first = std::nearbyint(double(entry.firstRecord));
    double last = std::nearbyint(double((entry.firstRecord + float(count)) - 1.0f));
    if (first < 1) return {EntryFault::kPassedOver};  // it rounds to record 0
    if (last > double(coordinateRecords)) return {EntryFault::kPastEnd};
  }
  return {EntryFault::kNone, count};
}

std::string faultText(EntryFault fault, const EntryRecord& entry, std::uint64_t coordinateRecords) {
  std::string records = "records " + number(entry.firstRecord) + " to " + number(entry.lastRecord);
  switch (fault) {
    case EntryFault::kNone: break;
    case EntryFault::kPassedOver:
      return "firstRecord is " + number(entry.firstRecord) + ", 0 or less: the entry is passed over";
    case EntryFault::kNegativeCount:
      return records + " give a negative position count: the entry is passed over";
    case EntryFault::kTooManyPositions:
      return records + " are more positions than an entry holds (32767): the entry is passed over";
    case EntryFault::kPastEnd:
      return records + " lie past the end of the coordinate file (" + std::to_string(coordinateRecords) +
             " records): the entry is passed over";
  }
  return {};
}

}  // namespace kestrel::gis
