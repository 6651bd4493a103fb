// Which layer each entry of an open data base shows in, the box around its
// positions, and the extent of each layer, from one pass over its index file
// and the positions of its entries (the outline of an entry of a polygon
// code decides between polygons and polygon_pieces): the feature counts, the
// layers listed, their extents, every read by entry number and the spatial
// index come from here, and damaged entries (by the rules of held_records.h
// and record_claims.h) are passed over here, once, with a warning. The pass
// runs in parts on several threads where the files allow it; the boxes are
// held in memory only, 16 bytes an entry.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gis/entry_box.h"
#include "gis/entry_reader.h"
#include "gis/error_boundary.h"
#include "gis/fresh_memory.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

struct EntryCatalogue {
  static constexpr std::uint8_t kPassedOver = 0xFF;
  // By entry number - 1: the index of the layer showing the entry, or kPassedOver.
  std::vector<std::uint8_t> layerOf;
  // By entry number - 1: the box around the entry's positions.
  FreshTable<Extent> boxes;
  std::array<std::uint64_t, kEntryLayerCount> counts{};
  // Whether an entry of a single-position code holds more than one position.
  bool singlePositionsHoldMore = false;
  LayerExtents extents;

  std::uint32_t entries() const { return static_cast<std::uint32_t>(layerOf.size()); }
  bool shows(EntryLayer layer, GIntBig k) const {
    return k >= 1 && k <= GIntBig(layerOf.size()) && layerOf[std::size_t(k - 1)] == std::uint8_t(layer);
  }
};

// Entries 1 to entryCount, but never past the last entry the index file holds
// whole (with a warning when the header claims more, and for a file whose
// last record is cut short). `place` names the entry of a failure.
EntryCatalogue catalogueEntries(const DataBaseSource& source, Place& place);

// The entries the layer shows whose box meets `area`, in entry order, into
// `out`: the entries a spatial filter reads.
void entriesMeeting(const EntryCatalogue& catalogue, EntryLayer layer, const OGREnvelope& area,
                    std::vector<std::uint32_t>& out);

}  // namespace kestrel::gis
