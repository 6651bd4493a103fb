// The boxes around the entries' positions, from one pass over the positions
// of every entry a layer shows (in parts on several threads where the files
// allow it): the extent of each layer, and the spatial index of the entry
// layers, made in memory on first use, through which a spatial filter reads
// only the entries whose box meets it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <ogr_core.h>

#include "gis/entry_catalogue.h"
#include "gis/entry_reader.h"
#include "gis/error_boundary.h"
#include "gis/fresh_memory.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

struct EntryBox {
  std::uint32_t entry;
  float minX, minY, maxX, maxY;
  // The box of an entry without positions meets nothing.
  static EntryBox empty(std::uint32_t k) { return {k, INFINITY, INFINITY, -INFINITY, -INFINITY}; }
  bool isEmpty() const { return minX > maxX; }
  // `area` as singles rounded outwards: a box that meets the area meets it
  // too (it may meet it and not the area, which the exact test then drops).
  bool meets(const EntryBox& area) const {
    return (maxX >= area.minX) & (minX <= area.maxX) & (maxY >= area.minY) & (minY <= area.maxY);
  }
};

// By layer index: the extent of the positions its entries hold; none for a
// layer whose entries hold no position.
using LayerExtents = std::array<std::optional<OGREnvelope>, kEntryLayerCount>;
LayerExtents layerExtents(const DataBaseSource& source, const EntryCatalogue& catalogue, Place& place);

// The boxes of the entries of one layer, in entry order, made for the layer
// a spatial filter is first set on (a layer is most often filtered alone).
using EntryBoxes = FreshTable<EntryBox>;
EntryBoxes entryBoxes(const DataBaseSource& source, const EntryCatalogue& catalogue, EntryLayer layer, Place& place);

// The entries whose box meets `area`, in entry order, into `out`.
void entriesMeeting(const EntryBoxes& boxes, const OGREnvelope& area, std::vector<std::uint32_t>& out);

}  // namespace kestrel::gis
