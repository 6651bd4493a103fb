// Which entries of a polygon code hold a whole outline. Fragment cuts
// outlines where line-work ends on them, so a data base may hold open pieces
// of outlines under polygon codes; readers that fill polygons (the GIS
// driver, draw) serve or draw those as lines instead. This is the one rule
// they share.
#pragma once

#include <span>

#include "database/data_base.h"

namespace kestrel {

// Whether the positions close a ring with an area to fill: the last repeats
// the first, and at least three positions differ.
inline bool isClosedOutline(std::span<const Position> positions) {
  if (positions.size() < 4 || !(positions.back() == positions.front())) return false;
  const Position first = positions.front();
  const Position* second = nullptr;
  for (const Position& p : positions) {
    if (p == first) continue;
    if (second == nullptr) {
      second = &p;
    } else if (!(p == *second)) {
      return true;
    }
  }
  return false;
}

// An entry of a polygon code that is not a closed outline.
inline bool isOpenPolygonPiece(std::span<const Position> positions) { return !isClosedOutline(positions); }

}  // namespace kestrel
