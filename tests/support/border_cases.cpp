/*
 * Makes random border polygons, and positions on or very near their edges and vertices, for tests
 * of border rounding. A border starts as a shape of about -1 to 1, drawn from a generator seeded
 * by its case; it may then get repeated vertices, a closing vertex or reversed order, and is last
 * scaled, shifted and rounded to singles. Positions are computed in double from those rounded
 * vertices, then rounded and mostly nudged. Helpers share one generator by reference, so adding,
 * removing or moving a draw changes what a given seed produces from there on.
 */
#include "support/border_cases.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <sstream>

namespace kestrel::test {

namespace {

struct Point {
  double x;
  double y;
};

// The standard fixes the numbers of mt19937_64 but not how this distribution uses them, so a seed
// may give other shapes with another standard library.
double uniform(std::mt19937_64& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

// Gives 0 to n - 1; n must not be 0, since it is the divisor.
std::size_t below(std::mt19937_64& random, std::size_t n) { return std::size_t(random() % n); }

// The shapes in coordinates of about -1 to 1.
std::vector<Point> wavyStar(int n) {
  // Keeps at least four vertices to a wave from n = 4 on: 40 vertices give 10 waves, 100 or more
  // give 25.
  int waves = n >= 100 ? 25 : std::max(1, n / 4);
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    double angle = 2 * std::numbers::pi * i / n;
    // Runs from 280/520, about 0.54, to 1.
    double radius = (400 + 120 * std::sin(waves * angle)) / 520;
    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return points;
}

std::vector<Point> randomStar(int n, std::mt19937_64& random) {
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back(uniform(random, 0, 2 * std::numbers::pi));
  // In angle order the outline goes round the centre; unsorted, the edges would jump across it.
  std::sort(angles.begin(), angles.end());
  std::vector<Point> points;
  for (double angle : angles) {
    double radius = uniform(random, 0.3, 1);
    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return points;
}

// Each vertex is drawn independently, not as a step from the one before.
std::vector<Point> randomWalk(int n, std::mt19937_64& random) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) points.push_back({uniform(random, -1, 1), uniform(random, -1, 1)});
  return points;
}

std::vector<Point> starPolygon(int n, std::mt19937_64& random) {
  // The step is 2 to n / 2: always 2 for n = 5, and 2 to 6 for n = 12. Below 5 it is 1, which also
  // keeps n = 2 and n = 3 from calling below with 0.
  int step = n >= 5 ? 2 + int(below(random, std::size_t(n / 2 - 1))) : 1;
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    // Reducing modulo n first gives a revisited vertex exactly the same coordinates: with n = 12
    // and step 4, i = 3 has angle 0 again, just like i = 0.
    double angle = 2 * std::numbers::pi * double(std::int64_t(i) * step % n) / n;
    points.push_back({std::cos(angle), std::sin(angle)});
  }
  return points;
}

// Moves of -3 to 3 grid steps, x and y in turn; a move of 0 repeats a vertex.
std::vector<Point> staircase(int n, std::mt19937_64& random) {
  // A power of two, at least 4, so the division below is exact: n = 100 gives 10 + 1 = 11, rounded
  // up to 16.
  double grid = std::max(4.0, std::exp2(std::ceil(std::log2(std::sqrt(double(n)) + 1))));
  std::int64_t x = 0, y = 0;
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    std::int64_t move = std::int64_t(below(random, 7)) - 3;
    // Only one coordinate changes per vertex, which keeps the edges parallel to an axis, except
    // perhaps the closing one. At the limit of the grid a clamped move repeats the vertex too.
    if (i % 2 == 0) {
      x = std::clamp<std::int64_t>(x + move, -std::int64_t(grid), std::int64_t(grid));
    } else {
      y = std::clamp<std::int64_t>(y + move, -std::int64_t(grid), std::int64_t(grid));
    }
    points.push_back({double(x) / grid, double(y) / grid});
  }
  return points;
}

std::vector<Point> squareRuns(int n, std::mt19937_64& random) {
  std::vector<double> along;
  // About one value in eight is a whole number, which lands on a corner, so corners are hit
  // exactly and often repeated.
  for (int i = 0; i < n; ++i) along.push_back(below(random, 8) == 0 ? double(below(random, 5)) : uniform(random, 0, 4));
  std::sort(along.begin(), along.end());
  std::vector<Point> points;
  for (double a : along) {
    // The whole part picks the side and the rest the place on it: 1.5 gives side 1, t = 0, the
    // point (1, 0). A value of 4 is held to side 3 with t = 1, which is the corner (-1, -1) where
    // 0 starts.
    int side = std::min(3, int(a));
    double t = 2 * (a - side) - 1;
    Point sides[4] = {{t, -1}, {1, t}, {-t, 1}, {-1, -t}};
    points.push_back(sides[side]);
  }
  return points;
}

std::vector<Point> unitShape(const BorderCase& c, std::mt19937_64& random) {
  switch (c.shape) {
    case BorderShape::kWavyStar:
      return wavyStar(c.vertices);
    case BorderShape::kRandomStar:
      return randomStar(c.vertices, random);
    case BorderShape::kRandomWalk:
      return randomWalk(c.vertices, random);
    case BorderShape::kStarPolygon:
      return starPolygon(c.vertices, random);
    case BorderShape::kStaircase:
      return staircase(c.vertices, random);
    case BorderShape::kSquareRuns:
      return squareRuns(c.vertices, random);
  }
  return {};
}

const char* shapeName(BorderShape shape) {
  // Indexed by the enumerator's value, so the order must follow BorderShape.
  static const char* const kNames[kBorderShapes] = {"wavy star",      "random star", "random walk",
                                                    "star polygon",   "staircase",   "square with runs"};
  return kNames[int(shape)];
}

float nextSingle(float v, int steps) {
  for (; steps > 0; --steps) v = std::nextafter(v, HUGE_VALF);
  for (; steps < 0; ++steps) v = std::nextafter(v, -HUGE_VALF);
  return v;
}

// Keeps references to the border and the generator, so both must outlive it. The border needs at
// least one vertex, as n_ is a divisor in below.
class PositionDrawer {
 public:
  PositionDrawer(const BorderPolygon& border, std::mt19937_64& random) : border_(border), random_(random) {
    n_ = std::size_t(border.vertexCount);
    double width = double(border.box.maxX) - border.box.minX;
    double height = double(border.box.maxY) - border.box.minY;
    // The floor keeps divisions by size_ valid when the vertices all coincide, as they do for
    // scale 0.001 about 1e6, where singles are 0.0625 apart.
    size_ = std::max({width, height, 1e-30});
  }

  Position draw() {
    Point p = drawPoint();
    Position q{float(p.x), float(p.y)};
    if (below(random_, 4) != 0) {
      // The cast to int comes before the subtraction, because below returns an unsigned value and
      // 0 - 1 would wrap.
      q.x = nextSingle(q.x, int(below(random_, 3)) - 1);
      q.y = nextSingle(q.y, int(below(random_, 3)) - 1);
    }
    return q;
  }

 private:
  Point vertex(std::size_t i) const { return {border_.borderX[i], border_.borderY[i]}; }
  Point randomVertex() { return vertex(below(random_, n_)); }
  static Point along(Point a, Point b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }
  // A small distance: 1e-3 to 1e-9, either as it is or times the border's size.
  double smallDistance() {
    double d = std::pow(10.0, -uniform(random_, 3, 9));
    return (below(random_, 2) == 0 ? d : d * size_) * (below(random_, 2) == 0 ? 1 : -1);
  }

  Point drawPoint() {
    std::size_t k = below(random_, n_);
    // For k = 0 the edge is the closing one, from the last vertex to the first.
    Point a = vertex(k == 0 ? n_ - 1 : k - 1), b = vertex(k), last = vertex(n_ - 1);
    switch (below(random_, 8)) {
      case 0:
        return {uniform(random_, border_.box.minX - 0.1 * size_, border_.box.maxX + 0.1 * size_),
                uniform(random_, border_.box.minY - 0.1 * size_, border_.box.maxY + 0.1 * size_)};
      case 1:
        return along(a, b, uniform(random_, 0, 1));
      case 2: {
        Point p = along(a, b, uniform(random_, 0, 1));
        double length = std::hypot(b.x - a.x, b.y - a.y);
        // A repeated vertex makes an edge of length 0, which has no direction to step off in.
        if (length == 0) return p;
        double d = smallDistance() * (below(random_, 2) == 0 ? 1 : length / size_);
        // Moves p by d at right angles to the edge: from (0, 0) to (2, 0) with d = 0.001, only y
        // changes, by 0.001.
        return {p.x - d * (b.y - a.y) / length, p.y + d * (b.x - a.x) / length};
      }
      case 3:
        return b;
      case 4:
        return along(last, b, below(random_, 4) == 0 ? 0.5 : uniform(random_, 0, 1));
      case 5: {
        double beyond = below(random_, 2) == 0 ? std::fabs(smallDistance() / size_) : uniform(random_, 0, 2);
        // With beyond = 0.5, t is 1.5 past b or -0.5 before a.
        return along(a, b, below(random_, 2) == 0 ? 1 + beyond : -beyond);
      }
      case 6:
        return along(randomVertex(), below(random_, 2) == 0 ? last : randomVertex(), 0.5);
      default:
        return {b.x + smallDistance(), b.y + smallDistance()};
    }
  }

  const BorderPolygon& border_;
  std::mt19937_64& random_;
  std::size_t n_;
  double size_;
};

}  // namespace

// The vertex count must fit 16 signed bits, so at most 32767.
BorderPolygon makeBorder(const BorderCase& c) {
  std::mt19937_64 random(c.seed);
  std::vector<Point> points = unitShape(c, random);
  if (random() % 3 == 0) {
    for (std::size_t i = 1; i < points.size(); ++i) {
      // Copies in place, so the count stays the same; neighbouring hits chain into longer runs of
      // one vertex.
      if (below(random, 20) == 0) points[i] = points[i - 1];
    }
  }
  // The first vertex overwrites the last one instead of being added after it.
  if (points.size() >= 2 && random() % 4 == 0) points.back() = points.front();
  if (random() % 2 == 0) std::reverse(points.begin(), points.end());
  BorderPolygon border;
  for (Point p : points) {
    float x = float(c.offset + c.scale * p.x), y = float(c.offset + c.scale * p.y);
    border.borderX.push_back(x);
    border.borderY.push_back(y);
    // The box is folded from the rounded singles, so it fits the stored vertices and not the exact
    // ones.
    foldIntoBorderBox(border.box, x, y);
  }
  border.vertexCount = std::int16_t(points.size());
  return border;
}

std::string describe(const BorderCase& c) {
  std::ostringstream text;
  text << shapeName(c.shape) << " of " << c.vertices << " vertices, scale " << c.scale << " about " << c.offset
       << ", seed " << c.seed;
  return text.str();
}

BorderCase randomCase(std::mt19937_64& random, BorderShape shape, int vertices) {
  static const double kScales[] = {1e-3, 1, 1000, 1e6};
  double scale = kScales[below(random, 4)];
  // For scale 1000 this gives 0 or an offset from 500 to 2000.
  double offset = below(random, 3) == 0 ? 0 : scale * uniform(random, 0.5, 2);
  if (below(random, 6) == 0) offset = 1e6;  // a small border far out: coarse singles
  return {shape, vertices, scale, offset, random()};
}

std::vector<Position> adversarialPositions(const BorderPolygon& border, std::mt19937_64& random, std::size_t count) {
  std::vector<Position> positions;
  if (border.vertexCount < 1) return positions;
  PositionDrawer drawer(border, random);
  for (std::size_t i = 0; i < count; ++i) positions.push_back(drawer.draw());
  return positions;
}

}  // namespace kestrel::test
