// The border of the trim benchmarks: a star of 25 waves on a circle of
// radius 400 about (600, 600), waves 120 high, with any number of vertices.
#pragma once

#include <cmath>
#include <numbers>

#include "operations/border_polygon.h"

namespace kestrel::bench {

inline BorderPolygon wavyStar(int vertices) {
  BorderPolygon border;
  for (int i = 0; i < vertices; ++i) {
    double angle = 2 * std::numbers::pi * i / vertices;
    double radius = 400 + 120 * std::sin(25 * angle);
    float x = float(600 + radius * std::cos(angle)), y = float(600 + radius * std::sin(angle));
    border.borderX.push_back(x);
    border.borderY.push_back(y);
    foldIntoBorderBox(border.box, x, y);
  }
  border.vertexCount = std::int16_t(vertices);
  return border;
}

}  // namespace kestrel::bench
