// The boxes around the entries' positions, from one pass over the positions
// of every entry a layer shows (in parts on several threads where the files
// allow it): the extent of each layer, and the spatial index of the entry
// layers, made in memory on first use, through which a spatial filter reads
// only the entries whose box meets it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <ogr_core.h>

#include "gis/entry_catalogue.h"
#include "gis/entry_reader.h"
#include "gis/error_boundary.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

struct EntryBox {
  std::uint32_t entry;
  float minX, minY, maxX, maxY;
  bool meets(const OGREnvelope& area) const {
    return double(maxX) >= area.MinX && double(minX) <= area.MaxX && double(maxY) >= area.MinY &&
           double(minY) <= area.MaxY;
  }
};

// By layer index: the extent of the positions its entries hold; none for a
// layer whose entries hold no position.
using LayerExtents = std::array<std::optional<OGREnvelope>, kEntryLayerCount>;
LayerExtents layerExtents(const DataBaseSource& source, const EntryCatalogue& catalogue, Place& place);

// By layer index: the boxes of its entries that hold positions, in entry order.
using EntryBoxes = std::array<std::vector<EntryBox>, kEntryLayerCount>;
EntryBoxes entryBoxes(const DataBaseSource& source, const EntryCatalogue& catalogue, Place& place);

// The entries of `boxes` whose box meets `area`, in entry order, into `out`.
void entriesMeeting(const std::vector<EntryBox>& boxes, const OGREnvelope& area, std::vector<std::uint32_t>& out);

}  // namespace kestrel::gis
