// The geometry OGR sees for the positions of an entry, by its layer: a line
// string, a point, a multipoint, or a polygon of one ring that is closed for
// OGR whether or not the entry repeats its first position.
#pragma once

#include <memory>
#include <span>

#include <ogr_geometry.h>

#include "database/data_base.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

// Whether the entry's last position equals its first (of two or more).
bool repeatsFirstPosition(std::span<const Position> positions);

// `geometryType` is the layer's: single positions come as points unless
// their layer is a multipoint layer.
std::unique_ptr<OGRGeometry> entryGeometry(EntryLayer layer, OGRwkbGeometryType geometryType,
                                           std::span<const Position> positions);

}  // namespace kestrel::gis
