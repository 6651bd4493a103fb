// The geometry of trimming on a border: the border polygon with its bounding
// box, the box test, and the border test that places one position outside,
// on an edge, inside or at a vertex of the polygon by the even-odd rule.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrel {

// Results of borderTest, compared as numbers: 0 or more is inside or on the border.
inline constexpr int kOutsideBorder = -1;
inline constexpr int kOnBorderEdge = 0;
inline constexpr int kInsideBorder = 1;
inline constexpr int kAtBorderVertex = 2;

// Seeds of the box before the first vertex; a box left at its seeds holds no position.
inline constexpr float kBorderBoxSeed = 1E23f;

struct BorderBox {
  float minX = kBorderBoxSeed;
  float minY = kBorderBoxSeed;
  float maxX = -1 * kBorderBoxSeed;
  float maxY = -1 * kBorderBoxSeed;
};

// The border as the trim holds it: vertex i at index i - 1, closed implicitly
// by the edge from the last vertex to the first.
struct BorderPolygon {
  std::vector<float> borderX;
  std::vector<float> borderY;
  std::int16_t vertexCount = 0;
  BorderBox box;
};

// The smaller (larger) of two singles; a when they are equal.
inline float minValue(float a, float b) { return b < a ? b : a; }
inline float maxValue(float a, float b) { return b > a ? b : a; }

// Widens the box to hold the vertex (x, y).
inline void foldIntoBorderBox(BorderBox& box, float x, float y) {
  box.minX = minValue(box.minX, x);
  box.minY = minValue(box.minY, y);
  box.maxX = maxValue(box.maxX, x);
  box.maxY = maxValue(box.maxY, y);
}

// A position on the box's boundary is inside the box.
inline bool outsideBorderBox(const BorderBox& box, float x, float y) {
  return x < box.minX || x > box.maxX || y < box.minY || y > box.maxY;
}

// Classifies (x, y) against the first vertexCount vertices of borderX and
// borderY (which must hold that many): kOutsideBorder, kOnBorderEdge,
// kInsideBorder or kAtBorderVertex. A vertexCount below 1 reads no vertex and
// yields kOutsideBorder. Reads the arrays in place and allocates nothing.
int borderTest(std::int16_t vertexCount, std::span<const float> borderX, std::span<const float> borderY, float x,
               float y);

}  // namespace kestrel
