// The paint of a tile of a picture, laid from the topmost mark down: each
// pixel holds what has been laid on it so far, premultiplied, and takes no
// more once that is opaque, so the marks beneath cost nothing there. Paint
// laid under, from the top down, makes the picture that paint laid over,
// from the bottom up, makes: laying over is associative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/pixel_coverage.h"

namespace kestrel::picture {

// The 32-bit pixels of a picture (cairo's RGB24 or ARGB32, premultiplied).
struct PixelRows {
  std::uint8_t* data;
  int stride;  // bytes from a row to the next
  std::uint32_t* row(int y) const { return reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride); }
};

// A small picture laid whole pixels where it goes (a prepared symbol).
struct Stamp {
  const std::uint8_t* data;  // premultiplied ARGB32
  int stride;
  int width, height;
  int originX, originY;  // the pixel of the stamp that lands on the spot it is laid at
};

// A colour, premultiplied, 0 to 1.
struct Paint {
  float red, green, blue, alpha;
};
// As cairo makes a pixel of a colour of these channels (0 to 1): 8 bits a
// channel.
Paint paintOf(double red, double green, double blue, double alpha);

class TileCanvas {
 public:
  // Nothing laid on the region yet.
  void reset(const PixelRegion& region);
  const PixelRegion& region() const { return region_; }
  // One flag a row: every pixel of it opaque.
  const std::uint8_t* settledRows() const { return settledRows_.data(); }
  // Every pixel opaque: nothing more can show.
  bool settled() const { return open_ == 0; }
  // Every pixel opaque within the box of pixels of the picture, from (minX,
  // minY) to (maxX, maxY) inclusive, as far as it lies in the region.
  bool settledWithin(int minX, int minY, int maxX, int maxY) const;

  // `paint` by the mask's coverage, under what is laid; the mask is cleared.
  void layUnder(CoverageMask& mask, const Paint& paint);
  // `stamp` with its origin on pixel (x, y) of the picture, under what is laid.
  void layUnder(const Stamp& stamp, int x, int y);
  // What is laid, over the region's pixels of the picture.
  void finish(const PixelRows& picture) const;

 private:
  struct Laid {
    float red, green, blue, alpha;
  };
  static constexpr int kBlock = 8;
  void layPixel(Laid& laid, int row, int column, float red, float green, float blue, float alpha);

  PixelRegion region_;
  std::vector<Laid> laid_;
  std::vector<int> openInRow_;    // pixels not yet opaque
  std::vector<int> openInBlock_;  // in blocks of kBlock x kBlock pixels, row by row
  int blockColumns_ = 0;
  std::vector<std::uint8_t> settledRows_;
  std::size_t open_ = 0;
};

}  // namespace kestrel::picture
