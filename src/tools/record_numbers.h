// The coordinate records of an entry as a tool that only reads goes through
// them. The record numbers and counts themselves, without ending the run
// where the record routines would, are recordNumberIfValid() and
// positionCountIfHeld() of the files and data base layers.
#pragma once

#include <cstdint>

namespace kestrel::tools {

// The coordinate records an entry's positions are read from: `first` and the
// records after it, `count` of them.
struct RecordSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint64_t last() const { return std::uint64_t(first) + count - 1; }
};

}  // namespace kestrel::tools
