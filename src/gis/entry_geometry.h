// The geometry OGR sees for the positions of an entry, by its layer: a line
// string (lines and the open pieces of polygon outlines; one position
// twice for an entry of one), a point, a multipoint, or a polygon of the one
// ring its closed outline makes.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include <ogr_geometry.h>

#include "database/data_base.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

// Whether the entry's last position equals its first (of two or more).
bool repeatsFirstPosition(std::span<const Position> positions);

// For an entry of one position or more (an entry of none has no geometry).
// `geometryType` is the layer's: single positions come as points unless
// their layer is a multipoint layer. `scratch` is memory used again from one
// entry to the next.
std::unique_ptr<OGRGeometry> entryGeometry(EntryLayer layer, OGRwkbGeometryType geometryType,
                                           std::span<const Position> positions, std::vector<OGRRawPoint>& scratch);

}  // namespace kestrel::gis
