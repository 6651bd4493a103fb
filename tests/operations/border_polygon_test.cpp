/*
 * Checks how a position is classified against a polygon border, and the bounding box helpers that
 * go with it. Fixed cases pair positions with expected answers and run through one shared loop.
 * The property test at the end draws random star-shaped polygons and compares each answer with an
 * even-odd test done in exact integers. Points too near an edge are dropped there, because the
 * reference knows only inside and outside.
 */
#include "operations/border_polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace kestrel {
namespace {

struct Vertex {
  float x;
  float y;
};

int testOn(const std::vector<Vertex>& border, float x, float y) {
  std::vector<float> bx, by;
  for (const Vertex& v : border) {
    bx.push_back(v.x);
    by.push_back(v.y);
  }
  return borderTest(static_cast<std::int16_t>(border.size()), bx, by, x, y);
}

struct Case {
  float x;
  float y;
  // 1 is inside, -1 outside, 0 on an edge and 2 on a vertex.
  int expected;
};

void expectCases(const std::vector<Vertex>& border, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(testOn(border, c.x, c.y), c.expected) << "at (" << c.x << ", " << c.y << ")";
  }
}

const std::vector<Vertex> kSquare = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};

TEST(BorderTest, SquareInsideEdgesVertexAndTheLinesOfEdgesBeyondTheirEnds) {
  expectCases(kSquare, {{25, 25, 1}, {25, 50, 0}, {0, 25, 0}, {50, 25, 0}, {25, 0, 0},
                        {50, 0, 2}, {0, 0, 2}, {0, 50, 2}, {50, 50, 2},
                        {60, 0, -1}, {-10, 0, -1}, {0, 60, -1}, {0, -10, -1}, {75, 25, -1}, {-1, -1, -1}});
}

TEST(BorderTest, PositionsWithinTheSinglePrecisionBandOfAnEdgeAreOnIt) {
  // The edge has a narrow width: 0.004 off the bottom edge still answers 0, while 0.005 off
  // answers 1 on the inner side and -1 on the outer one.
  expectCases(kSquare, {{25, 0.004f, 0}, {25, -0.004f, 0}, {25, 0.005f, 1}, {25, -0.005f, -1},
                        {0.004f, 25, 0}, {-0.005f, 25, -1}, {49.996f, 25, 0}, {49.995f, 25, 1}});
}

TEST(BorderTest, ARepeatedFirstVertexChangesNoResult) {
  std::vector<Vertex> closed = kSquare;
  // The repeat adds a closing edge of no length from (0, 0) to itself, which must neither count as
  // a crossing nor turn the vertex answer 2 into 0.
  closed.push_back(kSquare.front());
  expectCases(closed, {{25, 25, 1}, {25, 0, 0}, {0, 0, 2}, {50, 50, 2}, {25, 0.005f, 1}, {25, -0.005f, -1},
                       {60, 0, -1}, {0, 25, 0}});
  // The same square run the other way round.
  std::vector<Vertex> reversed(kSquare.rbegin(), kSquare.rend());
  expectCases(reversed, {{25, 25, 1}, {25, 0, 0}, {50, 0, 2}, {60, 0, -1}, {25, -0.005f, -1}});
}

TEST(BorderTest, ASelfCrossingBorderFollowsTheEvenOddRule) {
  // The two diagonals cross at (5, 5), which is no vertex, so the answer there is 0 and not 2. The
  // areas above and below the crossing are inside, those left and right of it outside.
  expectCases({{0, 0}, {10, 10}, {0, 10}, {10, 0}},
              {{5, 2, 1}, {5, 8, 1}, {2, 5, -1}, {8, 5, -1}, {5, 5, 0}, {10, 10, 2}});
}

TEST(BorderTest, AVertexOnAnEarlierEdgeIsOnTheEdge) {
  // Vertex 4 (5, 0) lies on the edge from vertex 1 to vertex 2, which is followed first.
  expectCases({{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, {{5, 0, 0}, {10, 10, 2}});
}

TEST(BorderTest, BordersOfFewerThanThreeVertices) {
  expectCases({{3, 4}}, {{3, 4, 2}, {0, 0, -1}, {3, 5, -1}});
  // Two vertices make a segment with no interior: positions on it answer 0 or 2, and everything
  // off it -1.
  expectCases({{0, 0}, {10, 0}}, {{5, 0, 0}, {0.5f, 0, 0}, {0, 0, 2}, {10, 0, 2}, {15, 0, -1}, {-5, 0, -1},
                                  {5, 1, -1}, {5, -1, -1}});
  // No vertex is read: the spans are empty.
  EXPECT_EQ(borderTest(0, {}, {}, 0, 0), -1);
  EXPECT_EQ(borderTest(-3, {}, {}, 1, 1), -1);
}

TEST(BorderBoxTest, MinAndMaxOfEqualValuesAreTheFirstAndTheSeedBoxHoldsNothing) {
  EXPECT_EQ(minValue(2, 3), 2);
  EXPECT_EQ(minValue(3, 2), 2);
  EXPECT_EQ(maxValue(2, 3), 3);
  EXPECT_EQ(maxValue(3, 2), 3);
  EXPECT_EQ(minValue(7, 7), 7);
  EXPECT_EQ(maxValue(-7, -7), -7);
  // 0.0f and -0.0f compare equal, so only the sign bit shows that the first argument is the one
  // returned.
  EXPECT_FALSE(std::signbit(minValue(0.0f, -0.0f)));
  EXPECT_TRUE(std::signbit(maxValue(-0.0f, 0.0f)));

  BorderBox seeds;
  EXPECT_EQ(seeds.minX, 9.9999998E+22f);
  EXPECT_EQ(seeds.maxY, -9.9999998E+22f);
  // The seed's minimum lies above its maximum, so even (1e23, 1e23), which reaches the minimum, is
  // still outside by exceeding the maximum.
  for (Vertex p : std::vector<Vertex>{{0, 0}, {1e30f, 1e30f}, {-1e30f, 0}, {1e23f, 1e23f}, {-1e23f, -1e23f}}) {
    EXPECT_TRUE(outsideBorderBox(seeds, p.x, p.y)) << p.x << ", " << p.y;
  }
}

TEST(BorderBoxTest, TheBoxBoundaryIsInsideTheBox) {
  BorderBox box;
  for (Vertex v : kSquare) foldIntoBorderBox(box, v.x, v.y);
  EXPECT_EQ(box.minX, 0);
  EXPECT_EQ(box.maxY, 50);
  for (Vertex p : std::vector<Vertex>{{0, 0}, {50, 50}, {0, 25}, {25, 50}, {25, 25}}) {
    EXPECT_FALSE(outsideBorderBox(box, p.x, p.y)) << p.x << ", " << p.y;
  }
  // The box has no tolerance: 0.001 beyond it is outside, although the border test would still
  // call such a position on the edge.
  for (Vertex p : std::vector<Vertex>{{-0.001f, 25}, {50.001f, 25}, {25, -0.001f}, {25, 50.001f}}) {
    EXPECT_TRUE(outsideBorderBox(box, p.x, p.y)) << p.x << ", " << p.y;
  }
}

// Random simple polygons: star-shaped about a centre, with angles kept apart
// and every coordinate a multiple of 1/64, so that the reference test below is
// exact in integers.
constexpr double kGrid = 64;

struct GridPoint {
  std::int64_t x;  // in units of 1/kGrid
  std::int64_t y;
};

std::vector<GridPoint> randomStarPolygon(std::mt19937& random, int vertices, double radius) {
  std::vector<GridPoint> polygon;
  double turn = 2 * std::numbers::pi / vertices;
  for (int i = 0; i < vertices; ++i) {
    // Vertex i falls in the first half of its own step, so the angles keep rising and neighbours
    // are less than 1.5 steps apart. With three vertices that is under 180 degrees, which keeps
    // the centre inside.
    double angle = (i + 0.5 * (random() % 1000) / 1000.0) * turn;
    double r = radius * (0.3 + 0.7 * (random() % 1000) / 1000.0);
    polygon.push_back({std::llround(r * std::cos(angle) * kGrid), std::llround(r * std::sin(angle) * kGrid)});
  }
  if (random() % 2 == 0) std::reverse(polygon.begin(), polygon.end());
  return polygon;
}

// The even-odd rule along the half-line to +x, in exact integer arithmetic.
bool insideByRay(const std::vector<GridPoint>& polygon, GridPoint p) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    GridPoint a = polygon[j], b = polygon[i];
    // A vertex level with p counts as not above it. A border passing through that vertex is
    // therefore crossed once, and level edges are skipped, so the division avoided below never
    // meets a zero height.
    if ((a.y > p.y) == (b.y > p.y)) continue;
    std::int64_t lhs = (p.x - a.x) * (b.y - a.y);
    std::int64_t rhs = (b.x - a.x) * (p.y - a.y);
    // Multiplying out by b.y - a.y turns the comparison round when the edge runs downwards. For a
    // = (10, 0), b = (10, 10) and p = (5, 5), lhs is -50 and rhs 0, so the edge lies to the right
    // and inside flips.
    if (b.y > a.y ? lhs < rhs : lhs > rhs) inside = !inside;
  }
  return inside;
}

double distanceToSegment(GridPoint p, GridPoint a, GridPoint b) {
  double dx = double(b.x - a.x), dy = double(b.y - a.y);
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  // Beyond either end of the edge the nearest point is that end, not the foot on the extended
  // line.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool farFromEveryEdge(const std::vector<GridPoint>& polygon, GridPoint p, double margin) {
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    if (distanceToSegment(p, polygon[j], polygon[i]) <= margin) return false;
  }
  return true;
}

TEST(BorderTestProperty, AgreesWithAnExactRayTestAwayFromTheEdges) {
  std::mt19937 random(20240604);
  int compared = 0;
  for (int round = 0; round < 24; ++round) {
    double radius = 10.0 + random() % 2000;
    std::vector<GridPoint> polygon = randomStarPolygon(random, 3 + int(random() % 60), radius);
    std::vector<float> bx, by;
    for (GridPoint v : polygon) {
      bx.push_back(float(v.x / kGrid));
      by.push_back(float(v.y / kGrid));
    }
    // Points spread to 1.2 radii either side of the centre, so some fall outside the polygon
    // altogether.
    std::int64_t span = std::llround(2.4 * radius * kGrid);
    double margin = 1e-3 * 2 * radius * kGrid;
    std::vector<GridPoint> points;
    for (int k = 0; k < 400; ++k) {
      points.push_back({std::int64_t(random() % span) - span / 2, std::int64_t(random() % span) - span / 2});
    }
    // Points halfway between the last vertex and another vertex: that vertex then lies exactly on
    // the half-line that the border test counts crossings of.
    GridPoint last = polygon.back();
    for (GridPoint v : polygon) {
      // Only even sums are halved, which keeps the midpoint exactly on the grid. The last vertex
      // paired with itself gives itself, and the distance check then drops it.
      if ((last.x + v.x) % 2 == 0 && (last.y + v.y) % 2 == 0) points.push_back({(last.x + v.x) / 2, (last.y + v.y) / 2});
    }
    for (GridPoint p : points) {
      if (!farFromEveryEdge(polygon, p, margin)) continue;
      int expected = insideByRay(polygon, p) ? 1 : -1;
      // These stay below 2^24 grid units, so the conversion to float loses nothing and both tests
      // see the same point.
      float x = float(p.x / kGrid), y = float(p.y / kGrid);
      ASSERT_EQ(borderTest(std::int16_t(polygon.size()), bx, by, x, y), expected)
          << "round " << round << " at (" << x << ", " << y << ")";
      ++compared;
    }
  }
  EXPECT_GT(compared, 24 * 200);  // the margin must leave most points in play
}

}  // namespace
}  // namespace kestrel
