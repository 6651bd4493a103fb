// The crossing search of the trim: where a line segment with one end inside a
// border and the other outside meets the border, found by halving.
#pragma once

#include "database/data_base.h"
#include "operations/border_polygon.h"
#include "operations/prepared_border.h"

namespace kestrel {

// Halving stops once both coordinate steps are below this (as a single,
// 0.0010000000474974513).
inline constexpr float kCrossingTolerance = 0.001f;

// The crossing point between a = position j-1 and b = position j of a line:
// for a line that enters, a is the outside end and b the inside end; for one
// that leaves, the other way round. The point is within the tolerance of the
// border on either side of it, or on it, and is not tested again. The search
// also stops when the midpoint rounds to one of the two ends: with
// coordinates of 32768 and more neighbouring singles lie more than twice the
// tolerance apart, so the steps can stop shrinking and the search would
// otherwise never end. The trim asks its prepared border; the search on the
// plain border, with borderTest at every halving, gives the same point.
Position findCrossing(const PreparedBorder& border, Position a, Position b, bool entering);
Position findCrossing(const BorderPolygon& border, Position a, Position b, bool entering);

}  // namespace kestrel
