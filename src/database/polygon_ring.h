// Whether the positions of a polygon entry make a ring with an inside.
// Fragment cuts polygon outlines at nodes (trim passes polygons over), so a
// data base may hold pieces of an outline under a polygon code: those have
// no inside, and are shown as open lines, never filled or served as rings.
#pragma once

#include <span>

#include "database/data_base.h"

namespace kestrel {

// True when the last position equals the first (x and y equal singles) and
// at least three of the positions are distinct.
bool isClosedRing(std::span<const Position> positions);

}  // namespace kestrel
