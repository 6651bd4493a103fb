// Anti-aliased coverage of a small region of a picture's pixels (a tile) by
// wide lines and polygons, without cairo: each pixel's share of a shape's
// area, as a box filter gives it. TileCanvas lays it in a colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::tools {

struct PixelPoint {
  double x, y;  // in pixels of the picture, y downwards
};

// The pixels of a region from (left, top) of a picture, `width` x `height`
// of them.
struct PixelRegion {
  int left = 0, top = 0, width = 0, height = 0;
};

// A stroke of one width, made once for all the strokes of that width: with
// a table of the shares of pixels about a small round join or cap, which a
// straight edge cannot stand for.
class StrokeShape {
 public:
  explicit StrokeShape(double width);
  double radius() const { return radius_; }
  // A pixel whose centre is further than this from the stroke's middle
  // takes no share of it; one nearer than inner() all of it.
  double reach() const { return reach_; }
  double inner() const { return inner_; }
  // The stroke is narrower than a pixel, which may reach past both edges.
  bool thin() const { return thin_; }
  // The share of a pixel whose centre lies (dx, dy) from a round join's centre.
  double discShare(double dx, double dy) const;

 private:
  double radius_, reach_, inner_;
  bool thin_;
  std::vector<float> disc_;  // by |dx| and |dy| in steps; none for a wide stroke
  int discSize_ = 0;
};

// The coverage of each pixel of a region by the shapes added since it was
// last taken.
class CoverageMask {
 public:
  // `settledRows`, one flag a row of the region, owned by the caller: rows
  // flagged are passed over, since nothing laid on them can show.
  void reset(const PixelRegion& region, const std::uint8_t* settledRows);
  const PixelRegion& region() const { return region_; }

  // A polyline `width` wide with round joins and caps (one point: a round
  // dot), as the union of its segments' strokes and joins: each pixel takes
  // the largest share that one of them covers.
  void addStroke(const PixelPoint* points, std::size_t count, bool closed, const StrokeShape& shape);
  // The inside of the polygon of the points (closed from the last to the
  // first), by the non-zero winding rule but where edges cross within a pixel.
  void addFill(const PixelPoint* points, std::size_t count);

  // Calls take(row, first, last, shares) for each row of the region with
  // pixels covered, shares[x] the share of pixel x from first to last (0 to
  // 1; 0 where nothing covers it); then clears the mask.
  template <class Take>
  void take(Take take) {
    for (int row = firstRow_; row <= lastRow_; ++row) {
      int low = low_[std::size_t(row)], high = high_[std::size_t(row)];
      if (low > high) continue;
      float* shares = cover_.data() + std::size_t(row) * std::size_t(region_.width);
      take(row, low, high, shares);
      std::fill(shares + low, shares + high + 1, 0.0f);
      low_[std::size_t(row)] = region_.width;
      high_[std::size_t(row)] = -1;
    }
    firstRow_ = region_.height;
    lastRow_ = -1;
  }

 private:
  void addBody(PixelPoint a, PixelPoint b, const StrokeShape& shape);
  void addDisc(PixelPoint centre, const StrokeShape& shape);
  void addEdge(PixelPoint a, PixelPoint b);
  void accumulateEdge(PixelPoint a, PixelPoint b, float direction);
  void touch(int row, int low, int high);
  // Whether the box, in pixels of the picture, meets the region.
  bool reaches(double minX, double minY, double maxX, double maxY) const;

  PixelRegion region_;
  const std::uint8_t* settled_ = nullptr;
  std::vector<float> cover_;             // width x height, 0 to 1
  std::vector<float> accumulation_;      // (width + 2) x height: signed area, for fills
  std::vector<int> low_, high_;          // each row's touched columns; low > high: none
  int firstRow_ = 0, lastRow_ = -1;      // the rows touched
  std::vector<int> cellLow_, cellHigh_;  // each row's touched cells of accumulation_
};

}  // namespace kestrel::tools
