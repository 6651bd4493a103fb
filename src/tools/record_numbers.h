// The record numbers and position counts of an entry as the record routines
// take them, without ending the run where they would: a tool that only reads
// reports such an entry instead.
#pragma once

#include <cstdint>
#include <optional>

#include "database/data_base.h"

namespace kestrel::tools {

// The record number a single stands for, as the random files round it; none
// where they would raise Bad record number (below 1, above 2^31 - 1).
std::optional<std::uint32_t> recordNumberIfValid(float recordNumber);

// positionCount(entry), or none where it would raise Overflow.
std::optional<std::int16_t> positionCountIfHeld(const EntryRecord& entry);

// The coordinate records an entry's positions are read from: `first` and the
// records after it, `count` of them.
struct RecordSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint64_t last() const { return std::uint64_t(first) + count - 1; }
};

}  // namespace kestrel::tools
