/*
 * Tells rings from open pieces in one pass: A, B, A, A ends where it starts but has only two
 * distinct positions, so it fails.
 */
#include "database/polygon_ring.h"

namespace kestrel {

bool isClosedRing(std::span<const Position> positions) {
  if (positions.size() < 4 || positions.front() != positions.back()) return false;
  const Position& first = positions.front();
  const Position* second = nullptr;
  for (const Position& p : positions) {
    if (p == first) continue;
    if (!second) {
      second = &p;
    } else if (p != *second) {
      return true;
    }
  }
  return false;
}

}  // namespace kestrel
