// Borders and positions chosen to make borderTest's rounding decide: the
// shapes the trim meets and the awkward ones (self-crossing, repeated
// vertices, collinear runs, tiny and huge coordinates), and positions on and
// next to their edges and vertices. The differential tests of the prepared
// border and its long run share them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "database/data_base.h"
#include "operations/border_polygon.h"

namespace kestrel::test {

enum class BorderShape {
  kWavyStar,      // the benchmark's star: waves on a circle
  kRandomStar,    // a simple polygon, star-shaped about its centre
  kRandomWalk,    // vertices anywhere in a square: crosses itself many times
  kStarPolygon,   // vertex i at angle i * k * 360 / n: crosses itself regularly
  kStaircase,     // axis-parallel edges on a whole-number grid
  kSquareRuns,    // a square with many vertices along its sides, some repeated
};
inline constexpr int kBorderShapes = 6;

struct BorderCase {
  BorderShape shape;
  int vertices;
  double scale;   // coordinates are about this large ...
  double offset;  // ... around this value
  // Vertices repeated in place, the first one appended at the end, or the
  // order reversed, each decided by the seed.
  std::uint64_t seed;
};

BorderPolygon makeBorder(const BorderCase& c);
std::string describe(const BorderCase& c);

// A random case of the given shape and vertex count: scale and offset range
// from 1e-3 to 1e6.
BorderCase randomCase(std::mt19937_64& random, BorderShape shape, int vertices);

// `count` positions for the border, each of one kind drawn at random:
// uniform in and around its box; on an edge, or off it by 1e-3 down to 1e-9
// at several scales; at a vertex; on the segment from vertex N to another
// vertex; on the line through an edge beyond its ends; halfway between two
// vertices. Most are then moved by one single step in x, y or both.
std::vector<Position> adversarialPositions(const BorderPolygon& border, std::mt19937_64& random, std::size_t count);

}  // namespace kestrel::test
