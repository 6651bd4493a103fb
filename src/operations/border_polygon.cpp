#include "operations/border_polygon.h"

#include <cmath>

namespace kestrel {

// Precision of the border test, which decides the results near edges and
// vertices: every named quantity below is a single. Each expression is
// evaluated in double from those singles and rounded to a single once, when
// it is stored: r0 is the double square root of the double sum of the exact
// double squares, never a float root or a sum rounded to float first. The
// compiler never contracts a product and a sum into a fused multiply-add
// (-ffp-contract=off). The three products that decide a crossing are formed
// in double, where a product of two singles is exact, since only their signs
// are used.
//
// The test follows the direction from (x, y) to each vertex in turn, starting
// from the last vertex, and keeps the sine and cosine of the total angle
// swept. Each time that angle passes an odd multiple of 180 degrees, the
// border has crossed the half-line pointing away from the last vertex; an odd
// number of crossings is inside. Opposite directions (cosT rounded to -1 or
// below) mean the position lies on the edge between the two vertices.
int borderTest(std::int16_t vertexCount, std::span<const float> borderX, std::span<const float> borderY, float x,
               float y) {
  const int n = vertexCount;
  if (n < 1) return kOutsideBorder;

  std::int16_t crossings = 0;
  float sinPhi = 0;
  float cosPhi = 1;
  float lastSinPhi = 0;

  float dx0 = float(double(borderX[n - 1]) - x);
  float dy0 = float(double(borderY[n - 1]) - y);
  float r0 = float(std::sqrt(double(dx0) * dx0 + double(dy0) * dy0));
  if (dx0 == 0 && dy0 == 0) return kAtBorderVertex;

  for (int i = 1; i <= n; ++i) {
    float dx1 = float(double(borderX[i - 1]) - x);
    float dy1 = float(double(borderY[i - 1]) - y);
    float r1 = float(std::sqrt(double(dx1) * dx1 + double(dy1) * dy1));
    float rr = float(double(r0) * r1);
    if (dx1 == 0 && dy1 == 0) return kAtBorderVertex;

    float sinT = float((double(dx0) * dy1 - double(dx1) * dy0) / rr);
    float cosT = float((double(dx0) * dx1 + double(dy0) * dy1) / rr);
    if (double(cosT) + 1 <= 0) return kOnBorderEdge;
    if (i == n) return crossings % 2 != 0 ? kInsideBorder : kOutsideBorder;

    float newSin = float(double(sinPhi) * cosT + double(cosPhi) * sinT);
    float newCos = float(double(cosPhi) * cosT - double(sinPhi) * sinT);
    if (double(newSin) * sinPhi <= 0 && double(newSin) * lastSinPhi <= 0 && double(newSin) * sinT < 0) {
      ++crossings;
    }

    sinPhi = newSin;
    cosPhi = newCos;
    dx0 = dx1;
    dy0 = dy1;
    r0 = r1;
    if (sinPhi != 0) lastSinPhi = sinPhi;
  }
  return kOutsideBorder;  // not reached: the pass at i = n returns
}

}  // namespace kestrel
