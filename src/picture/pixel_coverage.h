// Anti-aliased coverage of a small region of a picture's pixels (a tile) by
// wide lines and polygons, without cairo: each pixel's share of a shape's
// area in 8 bits, by the scanline rasterizer of Anti-Grain Geometry, whose
// headers stay inside pixel_coverage.cpp. TileCanvas lays it in a colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kestrel::picture {

struct PixelPoint {
  double x, y;  // in pixels of the picture, y downwards
};

// The pixels of a region from (left, top) of a picture, `width` x `height`
// of them.
struct PixelRegion {
  int left = 0, top = 0, width = 0, height = 0;
};

// Pixels of one row of a region, from `first` on, `count` of them, pixel i
// covered covers[i] / 255.
struct CoverageRun {
  int row, first, count;
  const std::uint8_t* covers;
};

// The coverage of the pixels of a region by the shape added since it was
// last taken.
class CoverageMask {
 public:
  CoverageMask();
  ~CoverageMask();
  CoverageMask(const CoverageMask&) = delete;
  CoverageMask& operator=(const CoverageMask&) = delete;

  // `settledRows`, one flag a row of the region, owned by the caller: rows
  // flagged are passed over, since nothing laid on them can show.
  void reset(const PixelRegion& region, const std::uint8_t* settledRows);
  const PixelRegion& region() const { return region_; }

  // A polyline `width` wide with round joins and caps (points that all
  // coincide: a round dot); where it crosses itself a pixel is covered once.
  void addStroke(const PixelPoint* points, std::size_t count, bool closed, double width);
  // The inside of the polygon of the points (closed from the last to the
  // first), by the non-zero winding rule.
  void addFill(const PixelPoint* points, std::size_t count);

  // Calls take(run) for each run of covered pixels on the rows not settled,
  // row by row; then clears the mask.
  template <class Take>
  void take(Take take) {
    sweep([](void* context, const CoverageRun& run) { (*static_cast<Take*>(context))(run); }, &take);
  }

 private:
  struct Rasterizer;
  using RunTaker = void (*)(void* context, const CoverageRun& run);
  void sweep(RunTaker taker, void* context);
  // Narrows the rasterizer to the rows not settled; false when none is open.
  bool clipToOpenRows();
  void addDot(PixelPoint centre, double width);

  PixelRegion region_;
  const std::uint8_t* settled_ = nullptr;
  std::unique_ptr<Rasterizer> rasterizer_;
};

}  // namespace kestrel::picture
