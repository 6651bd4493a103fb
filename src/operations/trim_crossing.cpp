/*
 * Finds where a segment meets a border by repeated halving; both searches share one loop and
 * differ only in the point test they hand it.
 */
#include "operations/trim_crossing.h"

#include <cmath>

namespace kestrel {

namespace {

bool isStepBelowTolerance(float step) { return std::fabs(step) < kCrossingTolerance; }

template <class BorderTestOf>
Position halveToCrossing(BorderTestOf testOf, Position a, Position b, bool entering) {
  // These refer to a and b themselves, so moving an end narrows the segment the next midpoint is
  // taken from.
  Position& outsideEnd = entering ? a : b;
  Position& insideEnd = entering ? b : a;
  for (;;) {
    float hx = float((double(b.x) - a.x) / 2);
    float hy = float((double(b.y) - a.y) / 2);
    Position m{float(double(a.x) + hx), float(double(a.y) + hy)};
    // With ends 0 and 1 in x and equal y, the tenth halving gives hx = 0.0009765625 and stops,
    // unless a midpoint hit the border sooner.
    if (isStepBelowTolerance(hx) && isStepBelowTolerance(hy)) return m;
    if (m == a || m == b) return m;
    int t = testOf(m);
    if (t == kOutsideBorder) {
      outsideEnd = m;
    } else if (t == kInsideBorder) {
      insideEnd = m;
    } else {
      // Neither outside nor inside: the midpoint is on the border, so it is the crossing.
      return m;
    }
  }
}

}  // namespace

Position findCrossing(const PreparedBorder& border, Position a, Position b, bool entering) {
  return halveToCrossing([&](Position m) { return border.test(m.x, m.y); }, a, b, entering);
}

Position findCrossing(const BorderPolygon& border, Position a, Position b, bool entering) {
  return halveToCrossing(
      [&](Position m) { return borderTest(border.vertexCount, border.borderX, border.borderY, m.x, m.y); }, a, b,
      entering);
}

}  // namespace kestrel
