#include "tools/pixel_coverage.h"

#include <algorithm>
#include <cmath>

namespace kestrel::tools {

namespace {

// A pixel's paint reaches at most this far beyond a shape's edge: half the
// pixel's diagonal.
constexpr double kPixelReach = 0.7072;
// Shares below half a step of the 8-bit coverage lay nothing.
constexpr float kLeastShare = 1.0f / 512;

// The share of a pixel (a unit square about its centre) that lies on the
// inner side of a straight edge at distance s from its centre (s > 0: the
// centre inside), for an edge whose unit normal has components of the sizes
// `large` and `small`. The square's area, seen across the edge, is spread as
// a trapezoid; its integral is made of four ramps, without branches.
class EdgeShare {
 public:
  EdgeShare(double large, double small)
      : outer_(0.5 * (large + small)), plateau_(0.5 * (large - small)), large_(large),
        scale_(small > 1e-6 ? 1 / (2 * large * small) : 0) {}
  double operator()(double s) const { return share(s); }

  // An edge along a row or a column: its share is linear in s.
  bool alongAxis() const { return scale_ == 0; }
  // As float too, for loops over many pixels; without a branch that depends
  // on s, so that they run on several pixels at once.
  template <class Real>
  Real share(Real s) const {
    if (alongAxis()) return std::clamp(Real(0.5) + s / Real(large_), Real(0), Real(1));
    auto ramp = [](Real x) {
      Real positive = std::max(x, Real(0));
      return positive * positive;
    };
    return (ramp(s + Real(outer_)) - ramp(s + Real(plateau_)) - ramp(s - Real(plateau_)) + ramp(s - Real(outer_))) *
           Real(scale_);
  }

 private:
  double outer_, plateau_, large_, scale_;
};

// The pixels, from 0 to size - 1, whose centres lie from `low` to `high`.
// Held to the region first, so that the whole parts fit an int, taken
// without a call to the library's floor: this runs for every row of a stroke.
inline std::pair<int, int> centresWithin(double low, double high, int size) {
  double from = std::clamp(low - 0.5, -1.0, double(size)), to = std::clamp(high - 0.5, -1.0, double(size));
  int first = int(from), last = int(to);
  if (first < from) ++first;  // the ceiling
  if (last > to) --last;      // the floor
  return {std::max(first, 0), std::min(last, size - 1)};
}

// Where `offset + slope * x` lies from `from` to `to`, within [low, high].
inline void narrowTo(double slope, double offset, double from, double to, double& low, double& high) {
  if (slope == 0) {
    if (offset < from || offset > to) low = 1, high = 0;
    return;
  }
  double p = (from - offset) / slope, q = (to - offset) / slope;
  low = std::max(low, std::min(p, q));
  high = std::min(high, std::max(p, q));
}

// A pixel at `distance` from a stroke's middle, beside an edge of that slant.
double strokeShare(const StrokeShape& shape, const EdgeShare& edge, double distance) {
  double covered = edge(shape.radius() - distance);
  // A pixel wider than the stroke may reach past both of its edges.
  return shape.thin() ? covered - edge(-shape.radius() - distance) : covered;
}

// Into cover[0] to cover[count - 1], the larger of what each holds and the
// share of pixels at `across` + i * `step` from the stroke's middle.
template <bool kThin>
void acrossAs(const EdgeShare& edge, float radius, float across, float step, float* cover, int count) {
  for (int i = 0; i < count; ++i) {
    float distance = std::fabs(across + float(i) * step);
    float covered = edge.share(radius - distance);
    if (kThin) covered -= edge.share(-radius - distance);
    cover[i] = std::max(cover[i], covered);
  }
}

void shareAcross(const StrokeShape& shape, const EdgeShare& edge, float across, float step, float* cover, int count) {
  (shape.thin() ? acrossAs<true> : acrossAs<false>)(edge, float(shape.radius()), across, step, cover, count);
}

// Below this radius a round join is too curved within a pixel for a
// straight edge to stand for it: its shares are counted on a grid of
// points in each pixel instead, at offsets a table's step apart.
constexpr double kCurvedRadius = 2;
constexpr double kTableStep = 1.0 / 8;
constexpr int kSamples = 16;

}  // namespace

StrokeShape::StrokeShape(double width)
    : radius_(0.5 * width), reach_(radius_ + kPixelReach), inner_(radius_ - kPixelReach), thin_(inner_ < 0) {
  if (radius_ >= kCurvedRadius) return;
  discSize_ = static_cast<int>(std::ceil(reach_ / kTableStep)) + 2;
  disc_.resize(std::size_t(discSize_) * std::size_t(discSize_));
  for (int j = 0; j < discSize_; ++j) {
    for (int i = 0; i < discSize_; ++i) {
      int inside = 0;
      for (int v = 0; v < kSamples; ++v) {
        double y = j * kTableStep + (v + 0.5) / kSamples - 0.5;
        for (int u = 0; u < kSamples; ++u) {
          double x = i * kTableStep + (u + 0.5) / kSamples - 0.5;
          inside += x * x + y * y <= radius_ * radius_;
        }
      }
      disc_[std::size_t(j) * std::size_t(discSize_) + std::size_t(i)] = float(inside) / (kSamples * kSamples);
    }
  }
}

double StrokeShape::discShare(double dx, double dy) const {
  double distance2 = dx * dx + dy * dy;
  if (distance2 >= reach_ * reach_) return 0;
  if (inner_ > 0 && distance2 <= inner_ * inner_) return 1;
  if (disc_.empty()) {
    double distance = std::sqrt(distance2);
    double qx = std::fabs(dx), qy = std::fabs(dy);
    return strokeShare(*this, EdgeShare(std::max(qx, qy) / distance, std::min(qx, qy) / distance), distance);
  }
  // Between the four nearest offsets of the table.
  double x = std::fabs(dx) / kTableStep, y = std::fabs(dy) / kTableStep;
  int i = std::min(int(x), discSize_ - 2), j = std::min(int(y), discSize_ - 2);
  double fx = x - i, fy = y - j;
  auto at = [this](int column, int row) { return double(disc_[std::size_t(row) * std::size_t(discSize_) + std::size_t(column)]); };
  return (1 - fy) * ((1 - fx) * at(i, j) + fx * at(i + 1, j)) + fy * ((1 - fx) * at(i, j + 1) + fx * at(i + 1, j + 1));
}

void CoverageMask::reset(const PixelRegion& region, const std::uint8_t* settledRows) {
  settled_ = settledRows;
  // Laying clears what it lays, so the buffers are all zero between shapes
  // whatever the region's size: they only grow.
  region_ = region;
  std::size_t pixels = std::size_t(region.width) * region.height;
  if (cover_.size() < pixels) cover_.assign(pixels, 0.0f);
  std::size_t cells = std::size_t(region.width + 2) * region.height;
  if (accumulation_.size() < cells) accumulation_.assign(cells, 0.0f);
  low_.assign(std::size_t(region.height), region.width);
  high_.assign(std::size_t(region.height), -1);
  firstRow_ = region.height;
  lastRow_ = -1;
  cellLow_.assign(std::size_t(region.height), region.width + 2);
  cellHigh_.assign(std::size_t(region.height), -1);
}

void CoverageMask::touch(int row, int low, int high) {
  firstRow_ = std::min(firstRow_, row);
  lastRow_ = std::max(lastRow_, row);
  low_[std::size_t(row)] = std::min(low_[std::size_t(row)], low);
  high_[std::size_t(row)] = std::max(high_[std::size_t(row)], high);
}

bool CoverageMask::reaches(double minX, double minY, double maxX, double maxY) const {
  return maxX >= region_.left && minX <= region_.left + region_.width && maxY >= region_.top &&
         minY <= region_.top + region_.height;
}

void CoverageMask::addStroke(const PixelPoint* points, std::size_t count, bool closed, const StrokeShape& shape) {
  const std::size_t segments = count < 2 ? 0 : closed && count > 2 ? count : count - 1;
  for (std::size_t i = 0; i < segments; ++i) addBody(points[i], points[(i + 1) % count], shape);
  // Round caps at the ends of an open line, round joins where it turns. The
  // sector a join adds to the two bodies is radius^2 * turn / 2 in area: one
  // that turns too little for that to make a coverage step is left out.
  const double slightest = 2 * double(kLeastShare) / (shape.reach() * shape.reach());
  for (std::size_t i = 0; i < count; ++i) {
    bool end = !closed && (i == 0 || i == count - 1);
    if (!end && count > 2) {
      const PixelPoint& before = points[(i + count - 1) % count];
      const PixelPoint& after = points[(i + 1) % count];
      double ux = points[i].x - before.x, uy = points[i].y - before.y;
      double vx = after.x - points[i].x, vy = after.y - points[i].y;
      // tan(turn) is at least the turn: a turn whose tangent is below the
      // slightest is slighter still.
      double along = ux * vx + uy * vy, across = std::fabs(ux * vy - uy * vx);
      if (along > 0 && across < slightest * along) continue;
    }
    addDisc(points[i], shape);
  }
}

// The pixels whose centres lie within reach of the segment's line, between
// the lines square to it through its ends: the stroke's edges there are
// straight, at the same slant for every pixel.
void CoverageMask::addBody(PixelPoint a, PixelPoint b, const StrokeShape& shape) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double reach = shape.reach();
  if (!(length > 0) || !reaches(std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach,
                                std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach)) {
    return;
  }
  const double ux = dx / length, uy = dy / length;  // along the segment
  const EdgeShare edge(std::max(std::fabs(ux), std::fabs(uy)), std::min(std::fabs(ux), std::fabs(uy)));
  const double ax = a.x - region_.left, ay = a.y - region_.top;
  auto [firstRow, lastRow] = centresWithin(std::min(ay, ay + dy) - reach, std::max(ay, ay + dy) + reach, region_.height);
  for (int row = firstRow; row <= lastRow; ++row) {
    if (settled_[row]) continue;
    const double py = row + 0.5 - ay;
    // Across, py * ux - px * uy, within reach; along, px * ux + py * uy,
    // from 0 to the length: both hold for the px of an interval.
    double low = -1e300, high = 1e300;
    narrowTo(-uy, py * ux, -reach, reach, low, high);
    narrowTo(ux, py * uy, 0, length, low, high);
    if (!(low <= high)) continue;
    auto [firstColumn, lastColumn] = centresWithin(low + ax, high + ax, region_.width);
    if (firstColumn > lastColumn) continue;
    const double across = py * ux - (firstColumn + 0.5 - ax) * uy;
    shareAcross(shape, edge, float(across), float(-uy), cover_.data() + std::size_t(row) * region_.width + firstColumn,
                lastColumn - firstColumn + 1);
    touch(row, firstColumn, lastColumn);
  }
}

// The round join or cap at a point: the pixels within reach of it, whose
// edge is square to the way from the point to each.
void CoverageMask::addDisc(PixelPoint centre, const StrokeShape& shape) {
  const double reach = shape.reach();
  if (!reaches(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach)) return;
  const double cx = centre.x - region_.left, cy = centre.y - region_.top;
  auto [firstRow, lastRow] = centresWithin(cy - reach, cy + reach, region_.height);
  for (int row = firstRow; row <= lastRow; ++row) {
    if (settled_[row]) continue;
    const double py = row + 0.5 - cy;
    double half2 = reach * reach - py * py;
    if (half2 <= 0) continue;
    double half = std::sqrt(half2);
    auto [firstColumn, lastColumn] = centresWithin(cx - half, cx + half, region_.width);
    if (firstColumn > lastColumn) continue;
    float* cover = cover_.data() + std::size_t(row) * region_.width;
    for (int column = firstColumn; column <= lastColumn; ++column) {
      cover[column] = std::max(cover[column], static_cast<float>(shape.discShare(column + 0.5 - cx, py)));
    }
    touch(row, firstColumn, lastColumn);
  }
}

void CoverageMask::addFill(const PixelPoint* points, std::size_t count) {
  if (count < 2) return;
  for (std::size_t i = 0; i < count; ++i) addEdge(points[i], points[(i + 1) % count]);
  const std::size_t stride = std::size_t(region_.width) + 2;
  for (int row = 0; row < region_.height; ++row) {
    int first = cellLow_[std::size_t(row)], last = cellHigh_[std::size_t(row)];
    if (first > last) continue;
    cellLow_[std::size_t(row)] = int(stride);
    cellHigh_[std::size_t(row)] = -1;
    float* cells = accumulation_.data() + std::size_t(row) * stride;
    float* cover = cover_.data() + std::size_t(row) * region_.width;
    float sum = 0;
    int low = region_.width, high = -1;
    for (int x = first; x <= last; ++x) {
      sum += cells[x];
      cells[x] = 0;
      float share = std::min(1.0f, std::fabs(sum));
      if (x < region_.width && share >= kLeastShare) {
        cover[x] = std::max(cover[x], share);
        low = std::min(low, x);
        high = x;
      }
    }
    if (low <= high) touch(row, low, high);
  }
}

// The edge cut to the region's rows; what lies left or right of its columns
// is moved onto its left or right edge, where it still counts in the sums of
// the rows.
void CoverageMask::addEdge(PixelPoint a, PixelPoint b) {
  a = {a.x - region_.left, a.y - region_.top};
  b = {b.x - region_.left, b.y - region_.top};
  if (a.y == b.y) return;
  // Edges going up count against those going down.
  const float direction = a.y < b.y ? 1.0f : -1.0f;
  if (a.y > b.y) std::swap(a, b);
  const double height = region_.height, width = region_.width;
  if (b.y <= 0 || a.y >= height) return;
  auto at = [&a, &b](double t) { return PixelPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
  double from = std::max(0.0, -a.y / (b.y - a.y)), to = std::min(1.0, (height - a.y) / (b.y - a.y));
  PixelPoint start = at(from), end = at(to);
  start.y = std::clamp(start.y, 0.0, height);
  end.y = std::clamp(end.y, 0.0, height);
  // Cut where the edge crosses the region's left and right sides.
  double cuts[4] = {0, 0, 0, 1};
  int n = 1;
  if (start.x != end.x) {
    for (double side : {0.0, width}) {
      double t = (side - start.x) / (end.x - start.x);
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  if (n == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  cuts[n] = 1;
  auto point = [&](double t) {
    PixelPoint p{start.x + t * (end.x - start.x), start.y + t * (end.y - start.y)};
    p.x = std::clamp(p.x, 0.0, width);
    return p;
  };
  for (int i = 0; i < n; ++i) {
    PixelPoint p = point(cuts[i]), q = point(cuts[i + 1]);
    if (i == 0) p.y = start.y;
    if (i == n - 1) q.y = end.y;
    accumulateEdge(p, q, direction);
  }
}

// The signed area the edge leaves to its right in each cell of its rows, and
// what it covers of the rows to the right of it, as differences along the
// row: the running sum of a row's cells is then each pixel's share.
void CoverageMask::accumulateEdge(PixelPoint p0, PixelPoint p1, float direction) {
  if (p1.y <= p0.y) return;
  const std::size_t stride = std::size_t(region_.width) + 2;
  const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  double x = p0.x;
  const int firstRow = int(p0.y);
  const int endRow = std::min(region_.height, int(std::ceil(p1.y)));
  for (int y = firstRow; y < endRow; ++y) {
    if (settled_[y]) {
      x += dxdy * (std::min(double(y + 1), p1.y) - std::max(double(y), p0.y));
      continue;
    }
    float* cells = accumulation_.data() + std::size_t(y) * stride;
    const double dy = direction * (std::min(double(y + 1), p1.y) - std::max(double(y), p0.y));
    const double rowHeight = std::fabs(dy);
    const double xNext = x + dxdy * rowHeight;
    const double x0 = std::min(x, xNext), x1 = std::max(x, xNext);
    const double x0Floor = std::floor(x0), x1Ceil = std::ceil(x1);
    const int x0i = int(x0Floor), x1i = int(x1Ceil);
    cellLow_[std::size_t(y)] = std::min(cellLow_[std::size_t(y)], x0i);
    cellHigh_[std::size_t(y)] = std::max(cellHigh_[std::size_t(y)], x1i + 1);
    if (x1i <= x0i + 1) {
      const double middle = 0.5 * (x + xNext) - x0Floor;
      cells[x0i] += float(dy - dy * middle);
      cells[x0i + 1] += float(dy * middle);
    } else {
      const double s = 1 / (x1 - x0);
      const double x0f = x0 - x0Floor;
      const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
      const double x1f = x1 - x1Ceil + 1;
      const double am = 0.5 * s * x1f * x1f;
      cells[x0i] += float(dy * a0);
      if (x1i == x0i + 2) {
        cells[x0i + 1] += float(dy * (1 - a0 - am));
      } else {
        const double a1 = s * (1.5 - x0f);
        cells[x0i + 1] += float(dy * (a1 - a0));
        for (int xi = x0i + 2; xi < x1i - 1; ++xi) cells[xi] += float(dy * s);
        const double a2 = a1 + (x1i - x0i - 3) * s;
        cells[x1i - 1] += float(dy * (1 - a2 - am));
      }
      cells[x1i] += float(dy * am);
    }
    x = xNext;
  }
}

}  // namespace kestrel::tools
