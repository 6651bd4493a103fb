// Which entries each layer of an open data base shows, from one pass over its
// index file that reads no position: the fast feature counts and the random
// reads by entry number come from here, and damaged entries are passed over
// here, once, with a warning.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "database/data_base_files.h"
#include "gis/error_boundary.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

struct EntryCatalogue {
  // Entry numbers, ascending, of the entries each layer shows.
  std::array<std::vector<std::uint32_t>, kEntryLayerCount> entries;
  // Whether an entry of a single-position code holds more than one position.
  bool singlePositionsHoldMore = false;
};

// Entries 1 to entryCount, but never past the last entry the index file holds
// (with a warning when the header claims more). `place` follows the pass.
EntryCatalogue catalogueEntries(DataBase& db, float entryCount, Place& place);

}  // namespace kestrel::gis
