// Which layer each entry of an open data base shows in, from one pass over
// its index file that reads positions only of the entries of polygon codes
// (their outline decides between polygons and polygon_pieces): the feature
// counts, the layers listed and every read by entry number come from here,
// and damaged entries are passed over here, once, with a warning. The pass
// runs in parts on several threads where the files allow it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gis/entry_reader.h"
#include "gis/error_boundary.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

struct EntryCatalogue {
  static constexpr std::uint8_t kPassedOver = 0xFF;
  // By entry number - 1: the index of the layer showing the entry, or kPassedOver.
  std::vector<std::uint8_t> layerOf;
  std::array<std::uint64_t, kEntryLayerCount> counts{};
  // Whether an entry of a single-position code holds more than one position.
  bool singlePositionsHoldMore = false;

  std::uint32_t entries() const { return static_cast<std::uint32_t>(layerOf.size()); }
  bool shows(EntryLayer layer, GIntBig k) const {
    return k >= 1 && k <= GIntBig(layerOf.size()) && layerOf[std::size_t(k - 1)] == std::uint8_t(layer);
  }
};

// Entries 1 to entryCount, but never past the last entry the index file holds
// (with a warning when the header claims more). `place` names the entry of a
// failure.
EntryCatalogue catalogueEntries(const DataBaseSource& source, Place& place);

// How many entries a loop over 1 to `bound` visits (see forEachUpTo).
std::uint32_t entriesUpTo(float bound);

}  // namespace kestrel::gis
