// A border prepared once for many border tests. Its edges are filed by
// horizontal strips, so that a test reads only the edges at the position's
// height: they give the even-odd rule by counting crossings of the half-line
// to +x, and show whether the position lies in the near zone of an edge, the
// only place where the rounding of borderTest can decide the result. There the
// arithmetic of borderTest is repeated for those few edges, or, where even that
// cannot settle it, borderTest itself is run. The result is always the one
// borderTest gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "operations/border_polygon.h"

namespace kestrel {

class PreparedBorder {
 public:
  // Copies the first vertexCount vertices of the border; the border itself is not kept.
  explicit PreparedBorder(const BorderPolygon& border);

  // borderTest(vertexCount, borderX, borderY, x, y) of the border it was built from.
  int test(float x, float y) const;

 private:
  // Edge k (from 0) is the edge borderTest follows at step k + 1: from vertex
  // k - 1 (vertex N - 1 for k = 0) to vertex k, counted from 0.
  struct Edge {
    // The box of the edge's near zone, rounded outwards to singles.
    float minX, maxX, minY, maxY;
    float ax, ay, bx, by;
    // Half-width of the near zone times the edge's length: the zone is the
    // rectangle |cross| <= reach, -reach <= dot <= |b - a|^2 + reach, with
    // cross and dot taken of (b - a) and (p - a).
    double reach;
  };
  // At most this many edges near one position; more (a pile of repeated
  // vertices, say) and borderTest is run.
  static constexpr std::size_t kMostNearEdges = 48;

  void buildStrips();
  std::size_t stripOf(float y) const;
  bool isNear(const Edge& edge, float x, float y) const;
  int resolveNearEdges(const std::uint16_t* near, std::size_t count, bool odd, float x, float y) const;
  int halfTurnSide(std::size_t k, double drift, float x, float y) const;
  int fullTest(float x, float y) const;

  std::int16_t vertexCount_ = 0;
  std::vector<float> borderX_, borderY_;
  // False when some coordinate is too large for the fast path to be sure of
  // borderTest's arithmetic: every test then runs borderTest.
  bool indexed_ = false;
  std::vector<Edge> edges_;
  BorderBox nearBox_;  // the union of the edges' near-zone boxes
  double stripBase_ = 0, stripScale_ = 0;
  std::size_t stripCount_ = 0;
  std::vector<std::uint32_t> stripStart_;   // edges of strip s at stripEdges_[stripStart_[s]] on
  std::vector<std::uint16_t> stripEdges_;
};

}  // namespace kestrel
