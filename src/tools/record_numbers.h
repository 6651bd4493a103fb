// The record numbers and position counts of an entry as the record routines
// take them, without ending the run where they would: a tool that only reads
// reports such an entry instead.
#pragma once

#include <cstdint>
#include <optional>

#include "database/data_base.h"
#include "textio/files/random_file.h"

namespace kestrel::tools {

// The record number a single stands for, as the random files round it; none
// where they would raise Bad record number (below 1, above 2^31 - 1).
std::optional<std::uint32_t> roundedRecordNumberIfValid(float recordNumber);
inline std::optional<std::uint32_t> recordNumberIfValid(float recordNumber) {
  if (isWholeRecordNumber(recordNumber)) return static_cast<std::uint32_t>(recordNumber);
  return roundedRecordNumberIfValid(recordNumber);
}

// positionCount(entry), or none where it would raise Overflow.
std::optional<std::int16_t> roundedPositionCountIfHeld(const EntryRecord& entry);
inline std::optional<std::int16_t> positionCountIfHeld(const EntryRecord& entry) {
  // A whole count within 16 bits, the usual case, needs no rounding.
  float count = (entry.lastRecord - entry.firstRecord) + 1.0f;
  if (count >= -32768.0f && count <= 32767.0f && float(std::int16_t(count)) == count) return std::int16_t(count);
  return roundedPositionCountIfHeld(entry);
}

// The coordinate records an entry's positions are read from: `first` and the
// records after it, `count` of them.
struct RecordSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint64_t last() const { return std::uint64_t(first) + count - 1; }
};

}  // namespace kestrel::tools
