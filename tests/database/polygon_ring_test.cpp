#include "database/polygon_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrel {
namespace {

TEST(PolygonRing, ARingIsClosedAndHoldsThreeDistinctPositions) {
  const Position a{0, 0}, b{10, 0}, c{10, 10}, d{0, 10};
  const std::pair<std::vector<Position>, bool> cases[] = {
      {{a, b, c, d, a}, true},
      {{a, b, c, a}, true},         // a triangle
      {{a, b, a, c, a}, true},      // the third distinct one after a return
      {{a, b, c}, false},           // not closed
      {{a, b, c, d}, false},        // a piece of an outline, cut at a node
      {{a, b, a}, false},           // closed by going back: a line there and back
      {{a, b, b, a}, false},
      {{a, a, a, a}, false},
      {{a}, false},
      {{}, false},
      {{{0, 0}, b, c, {-0.0f, 0}}, true},  // -0 equals +0
      {{{0, 0}, b, c, {0, 1e-7f}}, false},  // nearly closed is not closed
  };
  for (const auto& [positions, closed] : cases) {
    EXPECT_EQ(isClosedRing(positions), closed) << positions.size() << " positions";
  }
}

}  // namespace
}  // namespace kestrel
