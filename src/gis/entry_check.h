// Whether the files let an entry be read: its positions must be records the
// coordinate file holds, and no more than an entry can have. A damaged entry
// is passed over with a warning that says why.
#pragma once

#include <cstdint>
#include <string>

#include "database/data_base.h"

namespace kestrel::gis {

enum class EntryFault {
  kNone,
  kPassedOver,        // firstRecord of 0 or less, as every operation passes over
  kNegativeCount,     // lastRecord before firstRecord - 1
  kTooManyPositions,  // more than a 16-bit positionCount holds
  kPastEnd,           // records the coordinate file does not hold
};

struct EntryCheck {
  EntryFault fault = EntryFault::kNone;
  std::int16_t count = 0;  // positionCount, when there is no fault
};

// `coordinateRecords`: the whole records of the coordinate file.
EntryCheck checkEntry(const EntryRecord& entry, std::uint64_t coordinateRecords);

// Why the entry is passed over, for the warning.
std::string faultText(EntryFault fault, const EntryRecord& entry, std::uint64_t coordinateRecords);

}  // namespace kestrel::gis
