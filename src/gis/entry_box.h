// The box around an entry's positions, and the extent of a layer's.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include <ogr_core.h>

#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

struct EntryBox {
  float minX, minY, maxX, maxY;
  // The box of an entry without positions meets nothing.
  static EntryBox empty() { return {INFINITY, INFINITY, -INFINITY, -INFINITY}; }
  bool isEmpty() const { return minX > maxX; }
  // `area` as singles rounded outwards: a box that meets the area meets it
  // too (it may meet it and not the area, which the exact test then drops).
  bool meets(const EntryBox& area) const {
    // Without a branch between the four tests: they are made of a million boxes at once.
    return (int(maxX >= area.minX) & int(minX <= area.maxX) & int(maxY >= area.minY) & int(minY <= area.maxY)) != 0;
  }
};

template <class PositionAt>
EntryBox boxAround(std::size_t count, const PositionAt& position) {
  if (count == 0) return EntryBox::empty();
  Position first = position(0);
  EntryBox box{first.x, first.y, first.x, first.y};
  for (std::size_t j = 1; j < count; ++j) {
    Position p = position(j);
    box.minX = std::min(box.minX, p.x);
    box.maxX = std::max(box.maxX, p.x);
    box.minY = std::min(box.minY, p.y);
    box.maxY = std::max(box.maxY, p.y);
  }
  return box;
}

// Straight from coordinate records: the passes over every position decode
// them where they lie.
inline EntryBox boxOfRecords(const std::uint8_t* records, std::size_t count) {
  return boxAround(count, [records](std::size_t j) { return decodePosition(records + j * kCoordinateRecordSize); });
}
inline EntryBox boxOfPositions(std::span<const Position> positions) {
  return boxAround(positions.size(), [positions](std::size_t j) { return positions[j]; });
}

// `area` as singles rounded outwards, to test boxes against.
inline EntryBox outwardsOf(const OGREnvelope& area) {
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
inline void widen(std::optional<OGREnvelope>& extent, const EntryBox& box) {
  if (box.isEmpty()) return;
  OGREnvelope envelope;
  envelope.MinX = box.minX;
  envelope.MaxX = box.maxX;
  envelope.MinY = box.minY;
  envelope.MaxY = box.maxY;
  widen(extent, envelope);
}

}  // namespace kestrel::gis
