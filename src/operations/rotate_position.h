// Turning one position about the origin by an angle given as its sine and
// cosine: clockwise for a positive angle, with x to the right and y up.
#pragma once

namespace kestrel {

// new x = x * cosine + y * sine, new y = y * cosine - x * sine, each formed in
// double and rounded to a single once, so that equal positions stay equal.
inline void rotatePosition(float& x, float& y, float sine, float cosine) {
  double x0 = x;
  double y0 = y;
  x = static_cast<float>(x0 * cosine + y0 * sine);
  y = static_cast<float>(y0 * cosine - x0 * sine);
}

}  // namespace kestrel
