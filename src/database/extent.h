// The box around positions, in singles as the files hold them: of an
// entry, of a layer, of a data base. The one extent type of the tools and
// the driver.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "database/coordinate_file_format.h"
#include "database/data_base.h"

namespace kestrel {

struct Extent {
  // Empty: it meets nothing and holds no position.
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;

  bool empty() const { return minX > maxX; }
  void add(Position p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  void add(const Extent& other) {
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
  }
  // Whether the two share a point. Without a branch between the four tests:
  // they are made of a million boxes at once.
  bool meets(const Extent& area) const {
    return (int(maxX >= area.minX) & int(minX <= area.maxX) & int(maxY >= area.minY) & int(minY <= area.maxY)) != 0;
  }
  // The corners, x then y: lower left, lower right, upper right, upper left.
  CornerPositions corners() const { return {{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}}; }

  static Extent of(std::span<const Position> positions) {
    Extent extent;
    for (Position p : positions) extent.add(p);
    return extent;
  }
  // Straight from `count` coordinate records: passes over every position
  // decode them where they lie.
  static Extent ofRecords(const std::uint8_t* records, std::size_t count) {
    Extent extent;
    for (std::size_t j = 0; j < count; ++j) extent.add(decodePosition(records + j * kCoordinateRecordSize));
    return extent;
  }
};

}  // namespace kestrel
