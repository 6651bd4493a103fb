// The boxes of entries (the data base library's Extent) as GIS areas: a
// spatial filter's area rounded outwards to singles, and the extent of each
// layer as GDAL takes it.
#pragma once

#include <array>
#include <cmath>
#include <optional>

#include <ogr_core.h>

#include "database/extent.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

// `area` as singles rounded outwards, to test boxes against: a box that
// meets the area meets it too (it may meet it and not the area, which the
// exact test then drops).
inline Extent outwardsOf(const OGREnvelope& area) {
  return {std::nextafter(float(area.MinX), -INFINITY), std::nextafter(float(area.MinY), -INFINITY),
          std::nextafter(float(area.MaxX), INFINITY), std::nextafter(float(area.MaxY), INFINITY)};
}

// By layer index: the extent of the positions its entries hold; none for a
// layer whose entries hold no position.
using LayerExtents = std::array<std::optional<OGREnvelope>, kEntryLayerCount>;

inline void widen(std::optional<OGREnvelope>& extent, const OGREnvelope& more) {
  if (extent) {
    extent->Merge(more);
  } else {
    extent = more;
  }
}
inline void widen(std::optional<OGREnvelope>& extent, const Extent& box) {
  if (box.empty()) return;
  OGREnvelope envelope;
  envelope.MinX = box.minX;
  envelope.MaxX = box.maxX;
  envelope.MinY = box.minY;
  envelope.MaxY = box.maxY;
  widen(extent, envelope);
}

}  // namespace kestrel::gis
