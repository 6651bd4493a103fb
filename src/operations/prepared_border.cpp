#include "operations/prepared_border.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <span>

namespace kestrel {

// Why the fast path gives the result of borderTest.
//
// Let d_k be the offsets (dx, dy) from the position p to vertex k as
// borderTest rounds them, T_k the exact angle from d_{k-1} to d_k, and T'_k
// the angle of the pair (cosT, sinT) it computes. While every coordinate is
// within 2^50 and every r and rr is a normal single, nothing overflows, and:
// - each component of d_k is the true one times (1 + e), |e| <= 2^-24, so the
//   direction of d_k is off by at most 2^-24, and T_k by at most 2^-23 from
//   the true angle, modulo a full turn;
// - |T'_k - T_k| <= 2^-24: the cross and dot products are exact in double up
//   to one rounding, dividing both by rr turns nothing, and rounding sinT and
//   cosT to singles, 2^-24 relative each, turns the pair by at most 2^-24;
// - the rotation of (cosPhi, sinPhi) by (cosT, sinT) is formed from exact
//   products; rounding it to singles turns it by at most 2^-24, and keeps the
//   sign of the sine (or makes it zero).
// The sweep is thus a path of exact arcs T'_k joined by jumps that never cross
// a multiple of 180 degrees. The test on the three signs counts exactly the
// arcs that carry Phi past an odd multiple of 180 degrees, either way round
// (lastSinPhi joins an arc that ends on the axis to the next one); an arc of
// exactly half a turn (sinT = 0, cosT < 0) is never counted, so it goes the
// way that passes an even multiple: against the sign of sinPhi before it. So
// the count is odd exactly when Phi ends nearer an odd number of half-turns.
// After steps 1 to N - 1, Phi is within D = (N - 1) * 2^-23 of
// 2 pi w - T_N, w the winding number of the rounded offsets about p (with
// the half turns taken as the sweep takes them). When |T_N| < pi - D,
// borderTest is therefore the even-odd rule of the rounded offsets. Those
// differ from the true vertices only in direction, by 2^-24, so w differs
// from the winding number about a point q next to p only through edges seen
// from p at nearly 180 degrees that the rounding (or the half turn) puts on
// the other side of p than q: each of them changes w by one. q is p moved up
// by an infinitesimal and right by a smaller one, the point whose crossings
// of the half-line to +x the half-open rule counts; it lies on no edge.
//
// Each edge gets a near zone that holds every position from which it is seen
// at more than 180 - beta degrees, beta = 2^-8 (beta + 2 D for the last edge,
// vertex N - 1 to vertex N), and every position within 2^-56 of its ends.
// From outside that zone, 1 + cosT >= 2^-17 - 2^-21 > 0, so the edge test
// cannot fire, the rounded side of p is q's, and for the last edge
// |T_N| < pi - D. So only the edges whose near zone holds p need a closer
// look:
// - their vertex and edge tests are repeated with borderTest's arithmetic;
//   the first to fire in borderTest's order gives 2 or 0;
// - else the crossing count of q, plus one for each near edge seen at more
//   than 90 degrees whose rounded side is not q's, gives 1 or -1. The side
//   the sweep takes for a half turn is known from the side of the line
//   through p and vertex N that the edge's first vertex lies on, when it
//   lies more than D off that line;
// - a half turn on the first or last edge or next to that line, a near last
//   edge seen within D of a half turn, a side that double arithmetic cannot
//   tell and cannot find exactly, or an r or rr that is not a normal single,
//   is left to borderTest itself.
// The margins are generous: D is taken as N * 2^-21, four times the bound;
// 2^-9.5 would do for beta; a side is trusted only when the cross product
// exceeds 1e-14 times its terms, twenty times its rounding error.

namespace {

// The fast path holds for coordinates up to this magnitude.
constexpr float kTameMagnitude = 0x1p50f;
// Every position this close to a vertex is in the near zone of its edges, so
// the r of every vertex of an edge that is not near is a normal single, and
// so is its rr.
constexpr double kVertexClearance = 0x1p-56;
// The least r and rr that leave the error bounds as they are: normal singles.
constexpr float kLeastNormal = 0x1p-126f;
// beta above.
constexpr double kNearAngle = 0x1p-8;
// The angle borderTest's sweep may be off per step, four times the bound.
constexpr double kStepAngleError = 0x1p-21;
// A cross product of double differences is trusted in sign beyond this
// multiple of the magnitudes of its two terms.
constexpr double kTurnError = 1e-14;

// borderTest's arithmetic for one step: from the vertex a, followed last, to
// the vertex b, seen from (x, y).
struct SweepStep {
  float r0, r1, rr, sinT, cosT;
  double cross, dot;  // of the rounded offsets, exact in sign
};

SweepStep sweepStep(float ax, float ay, float bx, float by, float x, float y) {
  SweepStep s;
  float dx0 = float(double(ax) - x);
  float dy0 = float(double(ay) - y);
  s.r0 = float(std::sqrt(double(dx0) * dx0 + double(dy0) * dy0));
  float dx1 = float(double(bx) - x);
  float dy1 = float(double(by) - y);
  s.r1 = float(std::sqrt(double(dx1) * dx1 + double(dy1) * dy1));
  s.rr = float(double(s.r0) * s.r1);
  s.cross = double(dx0) * dy1 - double(dx1) * dy0;
  s.dot = double(dx0) * dx1 + double(dy0) * dy1;
  s.sinT = float(s.cross / s.rr);
  s.cosT = float(s.dot / s.rr);
  return s;
}

bool firesOnEdge(const SweepStep& s) { return double(s.cosT) + 1 <= 0; }

bool withinNormalRange(const SweepStep& s) {
  return s.r0 >= kLeastNormal && s.r1 >= kLeastNormal && s.rr >= kLeastNormal;
}

// The angle short of a half turn at which the step's edge is seen is
// atan2(|cross|, -dot), accurate in double: it must exceed the drift.
bool clearOfHalfTurn(const SweepStep& s, double drift) {
  return s.dot >= 0 || std::atan2(std::fabs(s.cross), -s.dot) > 1.01 * drift + 0x1p-40;
}

// A side of a line, or kUnknownSide when arithmetic in double cannot tell.
constexpr int kUnknownSide = 2;

// True when a - b is exact in double (Knuth's two-sum error is zero).
bool exactDifference(double a, double b, double difference) {
  double bRounded = difference - a;
  double aRounded = difference - bRounded;
  return (a - aRounded) + (-b - bRounded) == 0;
}

// The sign of the cross product of (b - a) and (p - a): +1 when p is left of
// the line from a to b, -1 right, 0 on it. The error bound settles it unless p
// is all but on the line; then it is exact when every difference and product
// is, as on grids, and otherwise unknown.
int turnSign(float ax, float ay, float bx, float by, float x, float y) {
  double ex = double(bx) - ax, ey = double(by) - ay, px = double(x) - ax, py = double(y) - ay;
  double t1 = ex * py, t2 = ey * px;
  double turn = t1 - t2, error = kTurnError * (std::fabs(t1) + std::fabs(t2));
  if (turn > error) return 1;
  if (turn < -error) return -1;
  bool exact = exactDifference(bx, ax, ex) && exactDifference(by, ay, ey) && exactDifference(x, ax, px) &&
               exactDifference(y, ay, py) && std::fma(ex, py, -t1) == 0 && std::fma(ey, px, -t2) == 0;
  if (!exact) return kUnknownSide;
  return t1 > t2 ? 1 : t1 < t2 ? -1 : 0;
}

// The side of the edge's line that q (p moved up by an infinitesimal, and
// right by a smaller one) lies on; 0 for an edge of no length.
int referenceSide(float ax, float ay, float bx, float by, float x, float y) {
  int side = turnSign(ax, ay, bx, by, x, y);
  if (side != 0) return side;
  if (bx != ax) return bx > ax ? 1 : -1;
  if (by != ay) return ay > by ? 1 : -1;
  return 0;
}

// The single next below (above) the single f, for f within the tame magnitude.
float nextBelow(float f) {
  auto bits = std::bit_cast<std::uint32_t>(f);
  if (f > 0) return std::bit_cast<float>(bits - 1);
  if (f < 0) return std::bit_cast<float>(bits + 1);
  return -std::numeric_limits<float>::denorm_min();
}
float nextAbove(float f) { return -nextBelow(-f); }

// A single below v (above v), next to the nearest one: a bound that costs
// no branch on how v was rounded.
float singleBelow(double v) { return nextBelow(float(v)); }
float singleAbove(double v) { return nextAbove(float(v)); }

// The half-width of an edge's near zone. From outside the rectangle of
// half-width length/2 * tan(angle/2) about the edge, it is seen at less than
// 180 degrees - angle; 0.26 * angle bounds that tangent's share for every
// angle used here.
double nearHalfWidth(double length, double angle) {
  return (0.26 * angle * length + kVertexClearance) * (1 + 0x1p-10);
}

bool tame(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::fabs(v) <= kTameMagnitude; });
}

// The order in which borderTest makes its vertex and edge tests: vertex N
// first, then at step i vertex i and the edge ending at it (vertices and edges
// counted from 0 here).
int vertexOrder(std::size_t v, std::size_t n) { return v + 1 == n ? 0 : int(2 * v + 1); }
int edgeOrder(std::size_t k) { return int(2 * k + 2); }
bool isVertexOrder(int order) { return order == 0 || order % 2 != 0; }

}  // namespace

PreparedBorder::PreparedBorder(const BorderPolygon& border) : vertexCount_(border.vertexCount) {
  if (vertexCount_ < 1) return;
  std::size_t n = std::size_t(vertexCount_);
  borderX_.assign(border.borderX.begin(), border.borderX.begin() + std::ptrdiff_t(n));
  borderY_.assign(border.borderY.begin(), border.borderY.begin() + std::ptrdiff_t(n));
  indexed_ = tame(borderX_) && tame(borderY_);
  if (!indexed_) return;
  edges_.resize(n);
  double lastAngle = kNearAngle + 2 * double(n) * kStepAngleError;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t from = k == 0 ? n - 1 : k - 1;
    float ax = borderX_[from], ay = borderY_[from], bx = borderX_[k], by = borderY_[k];
    double ex = double(bx) - ax, ey = double(by) - ay;
    double length = std::sqrt(ex * ex + ey * ey);
    double halfWidth = nearHalfWidth(length, k + 1 == n ? lastAngle : kNearAngle);
    float minX = singleBelow(std::min(double(ax), double(bx)) - halfWidth);
    float maxX = singleAbove(std::max(double(ax), double(bx)) + halfWidth);
    float minY = singleBelow(std::min(double(ay), double(by)) - halfWidth);
    float maxY = singleAbove(std::max(double(ay), double(by)) + halfWidth);
    edges_[k] = {minX, maxX, minY, maxY, ax, ay, bx, by, halfWidth * length};
    foldIntoBorderBox(nearBox_, minX, minY);
    foldIntoBorderBox(nearBox_, maxX, maxY);
  }
  buildStrips();
}

// Strips of equal height over the near box, as many as keep the filed edges
// to about four per edge (at most two strips per edge): an edge is filed in
// every strip its near-zone box meets.
void PreparedBorder::buildStrips() {
  double base = nearBox_.minY, height = double(nearBox_.maxY) - base;
  double spans = 0;
  for (const Edge& e : edges_) spans += double(e.maxY) - e.minY;
  double n = double(edges_.size());
  stripBase_ = base;
  if (height > 0 && spans > 0) {
    stripCount_ = std::size_t(std::clamp(std::floor(3 * n * height / spans), 1.0, 2 * n));
    stripScale_ = double(stripCount_) / height;
  } else {
    stripCount_ = 1;
    stripScale_ = 0;
  }
  // Each edge adds one to the count of the strips from its first to its
  // last: marked at both ends, then summed from strip 0 on.
  stripStart_.assign(stripCount_ + 2, 0);
  for (const Edge& e : edges_) {
    ++stripStart_[stripOf(e.minY) + 1];
    --stripStart_[stripOf(e.maxY) + 2];
  }
  std::uint32_t covering = 0, filed = 0;
  for (std::size_t s = 0; s < stripCount_; ++s) {
    covering += stripStart_[s + 1];
    stripStart_[s] = filed;
    filed += covering;
  }
  stripStart_[stripCount_] = filed;
  stripStart_.resize(stripCount_ + 1);
  stripEdges_.resize(filed);
  std::vector<std::uint32_t> next(stripStart_.begin(), stripStart_.end() - 1);
  for (std::size_t k = 0; k < edges_.size(); ++k) {
    for (std::size_t s = stripOf(edges_[k].minY), last = stripOf(edges_[k].maxY); s <= last; ++s) {
      stripEdges_[next[s]++] = std::uint16_t(k);
    }
  }
}

// Monotone in y, so an edge whose box holds y is filed in y's strip. Only
// for y within the near box.
std::size_t PreparedBorder::stripOf(float y) const {
  return std::min(stripCount_ - 1, std::size_t((double(y) - stripBase_) * stripScale_));
}

bool PreparedBorder::isNear(const Edge& e, float x, float y) const {
  double ex = double(e.bx) - e.ax, ey = double(e.by) - e.ay, px = double(x) - e.ax, py = double(y) - e.ay;
  double t1 = ex * py, t2 = ey * px, u1 = ex * px, u2 = ey * py;
  double cross = t1 - t2, crossError = kTurnError * (std::fabs(t1) + std::fabs(t2));
  double along = u1 + u2, alongError = kTurnError * (std::fabs(u1) + std::fabs(u2));
  double lengthSquared = (ex * ex + ey * ey) * (1 + kTurnError);
  return std::fabs(cross) <= e.reach + crossError && along >= -e.reach - alongError &&
         along <= lengthSquared + e.reach + alongError;
}

int PreparedBorder::test(float x, float y) const {
  if (vertexCount_ < 1) return kOutsideBorder;
  if (!indexed_ || !(std::fabs(x) <= kTameMagnitude && std::fabs(y) <= kTameMagnitude)) return fullTest(x, y);
  // Outside every near zone, and with every edge to one side: no crossing.
  if (outsideBorderBox(nearBox_, x, y)) return kOutsideBorder;
  std::uint16_t near[kMostNearEdges];
  std::size_t nearCount = 0;
  bool odd = false;
  std::size_t s = stripOf(y);
  for (std::uint32_t j = stripStart_[s], end = stripStart_[s + 1]; j < end; ++j) {
    const Edge& e = edges_[stripEdges_[j]];
    if (y < e.minY || y > e.maxY || x > e.maxX) continue;
    // The half-open rule: an edge crosses the half-line when one end lies
    // above y and the other at or below it.
    bool crossesHeight = (e.ay > y) != (e.by > y);
    if (x < e.minX) {
      odd ^= crossesHeight;
    } else if (isNear(e, x, y)) {
      if (nearCount == kMostNearEdges) return fullTest(x, y);
      near[nearCount++] = stripEdges_[j];
    } else if (crossesHeight) {
      int side = turnSign(e.ax, e.ay, e.bx, e.by, x, y);
      if (side != 1 && side != -1) return fullTest(x, y);
      odd ^= (side > 0) == (e.by > e.ay);
    }
  }
  if (nearCount == 0) return odd ? kInsideBorder : kOutsideBorder;
  return resolveNearEdges(near, nearCount, odd, x, y);
}

int PreparedBorder::resolveNearEdges(const std::uint16_t* near, std::size_t count, bool odd, float x,
                                     float y) const {
  const std::size_t n = edges_.size();
  SweepStep steps[kMostNearEdges];
  int first = INT_MAX;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t k = near[i];
    const Edge& e = edges_[k];
    if (e.ax == x && e.ay == y) {
      first = std::min(first, vertexOrder(k == 0 ? n - 1 : k - 1, n));
    } else if (e.bx == x && e.by == y) {
      first = std::min(first, vertexOrder(k, n));
    } else {
      steps[i] = sweepStep(e.ax, e.ay, e.bx, e.by, x, y);
      if (firesOnEdge(steps[i])) first = std::min(first, edgeOrder(k));
    }
  }
  if (first != INT_MAX) return isVertexOrder(first) ? kAtBorderVertex : kOnBorderEdge;

  double drift = double(n) * kStepAngleError;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t k = near[i];
    const Edge& e = edges_[k];
    const SweepStep& s = steps[i];
    if (!withinNormalRange(s)) return fullTest(x, y);
    if (k + 1 == n && !clearOfHalfTurn(s, drift)) return fullTest(x, y);
    int side = referenceSide(e.ax, e.ay, e.bx, e.by, x, y);
    if (side == kUnknownSide) return fullTest(x, y);
    if ((e.ay > y) != (e.by > y)) odd ^= (side > 0) == (e.by > e.ay);
    // Seen at more than 90 degrees, the rounding may put p on the other side.
    if (s.dot < 0) {
      int roundedSide = s.sinT != 0 ? (s.cross > 0 ? 1 : -1) : halfTurnSide(k, drift, x, y);
      if (roundedSide == 0) return fullTest(x, y);
      odd ^= roundedSide != side;
    }
  }
  return odd ? kInsideBorder : kOutsideBorder;
}

// The way the sweep turns for a half turn at edge k: against the sign of
// sinPhi before it, which is the side of the line from p to vertex N that the
// edge's first vertex lies on, unless it lies within the drift of that line.
// 0 when that is not known, and for the first and last edges, where the
// sweep starts on that line or stops.
int PreparedBorder::halfTurnSide(std::size_t k, double drift, float x, float y) const {
  std::size_t n = edges_.size();
  if (k == 0 || k + 1 == n) return 0;
  float dxN = float(double(borderX_[n - 1]) - x), dyN = float(double(borderY_[n - 1]) - y);
  float dxA = float(double(edges_[k].ax) - x), dyA = float(double(edges_[k].ay) - y);
  double cross = double(dxN) * dyA - double(dxA) * dyN;
  double lengths = std::hypot(double(dxN), double(dyN)) * std::hypot(double(dxA), double(dyA));
  if (!(std::fabs(cross) > 1.01 * drift * lengths)) return 0;
  return cross > 0 ? -1 : 1;
}

int PreparedBorder::fullTest(float x, float y) const {
  return borderTest(vertexCount_, borderX_, borderY_, x, y);
}

}  // namespace kestrel
