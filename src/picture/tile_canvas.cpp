/*
 * Gathers one tile's paint in floats, front to back, and blends it onto the picture's 32-bit
 * pixels only at the end. Both ways of laying, by coverage runs and by a stamp's pixels, end in
 * layPixel, which alone lowers the counts of open pixels that reset sets. Those counts, for the
 * tile, its rows and its blocks, tell the painter and the mask what can be skipped. Each tile
 * needs reset first and finish last.
 */
#include "picture/tile_canvas.h"

#include <algorithm>

namespace kestrel::picture {

namespace {

// A pixel whose paint is this opaque takes none more: what lay beneath
// could change it by less than a quarter of an 8-bit step.
constexpr float kOpaque = 1.0f - 1.0f / 1024;

float channel(std::uint32_t pixel, int shift) { return float(pixel >> shift & 0xFF) / 255.0f; }

}  // namespace

Paint paintOf(double red, double green, double blue, double alpha) {
  // Cairo holds a colour's channels premultiplied in 16 bits, rounded, and
  // pixman's pixel takes their high 8 bits.
  auto held = [](double value) { return float(std::uint32_t(value * 65535.0 + 0.5) >> 8) / 255.0f; };
  return {held(red * alpha), held(green * alpha), held(blue * alpha), held(alpha)};
}

// The flags may move in memory here, so a mask that holds settledRows() has to be reset after the
// canvas.
void TileCanvas::reset(const PixelRegion& region) {
  region_ = region;
  laid_.assign(std::size_t(region.width) * std::size_t(region.height), Laid{0, 0, 0, 0});
  openInRow_.assign(std::size_t(region.height), region.width);
  blockColumns_ = (region.width + kBlock - 1) / kBlock;
  const int blockRows = (region.height + kBlock - 1) / kBlock;
  openInBlock_.assign(std::size_t(blockColumns_) * std::size_t(blockRows), 0);
  for (int row = 0; row < region.height; ++row) {
    // Counted pixel by pixel because edge blocks can be partial: a width of 50 makes 7 columns of
    // blocks, the last 2 pixels wide.
    for (int column = 0; column < region.width; ++column) ++openInBlock_[std::size_t((row / kBlock) * blockColumns_ + column / kBlock)];
  }
  settledRows_.assign(std::size_t(region.height), region.width == 0);
  open_ = std::size_t(region.width) * std::size_t(region.height);
}

// Tests whole blocks, so an open pixel just outside the box can give false; that costs a needless
// painting but loses no mark.
bool TileCanvas::settledWithin(int minX, int minY, int maxX, int maxY) const {
  int firstColumn = std::max(minX - region_.left, 0) / kBlock;
  int lastColumn = std::min(maxX - region_.left, region_.width - 1);
  int firstRow = std::max(minY - region_.top, 0) / kBlock;
  int lastRow = std::min(maxY - region_.top, region_.height - 1);
  // Checked before dividing, since -3 / 8 is 0 and would name the first block.
  if (lastColumn < 0 || lastRow < 0) return true;
  lastColumn /= kBlock;
  lastRow /= kBlock;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      if (openInBlock_[std::size_t(row * blockColumns_ + column)] > 0) return false;
    }
  }
  return true;
}

void TileCanvas::layPixel(Laid& laid, int row, int column, float red, float green, float blue, float alpha) {
  // Also keeps the counts right: a pixel is counted off once, when it crosses kOpaque.
  if (laid.alpha >= kOpaque) return;
  float keep = 1 - laid.alpha;
  laid.red += keep * red;
  laid.green += keep * green;
  laid.blue += keep * blue;
  laid.alpha += keep * alpha;
  if (laid.alpha < kOpaque) return;
  --open_;
  --openInBlock_[std::size_t((row / kBlock) * blockColumns_ + column / kBlock)];
  if (--openInRow_[std::size_t(row)] == 0) settledRows_[std::size_t(row)] = 1;
}

void TileCanvas::layUnder(CoverageMask& mask, const Paint& paint) {
  mask.take([&](const CoverageRun& run) {
    if (settledRows_[std::size_t(run.row)]) return;
    Laid* laid = laid_.data() + std::size_t(run.row) * std::size_t(region_.width) + run.first;
    for (int i = 0; i < run.count; ++i) {
      if (run.covers[i] == 0) continue;
      const float share = float(run.covers[i]) / 255.0f;
      layPixel(laid[i], run.row, run.first + i, share * paint.red, share * paint.green, share * paint.blue,
               share * paint.alpha);
    }
  });
}

void TileCanvas::layUnder(const Stamp& stamp, int x, int y) {
  const int left = x - stamp.originX, top = y - stamp.originY;
  const int fromX = std::max(left, region_.left), toX = std::min(left + stamp.width, region_.left + region_.width);
  const int fromY = std::max(top, region_.top), toY = std::min(top + stamp.height, region_.top + region_.height);
  for (int row = fromY; row < toY; ++row) {
    const int own = row - region_.top;
    if (settledRows_[std::size_t(own)]) continue;
    // Shifted, like `laid` below, so that one picture column indexes both; the stride is in bytes,
    // `left` in pixels.
    auto source = reinterpret_cast<const std::uint32_t*>(stamp.data + std::ptrdiff_t(row - top) * stamp.stride) - left;
    Laid* laid = laid_.data() + std::size_t(own) * std::size_t(region_.width) - region_.left;
    for (int column = fromX; column < toX; ++column) {
      std::uint32_t s = source[column];
      if (s >> 24 == 0) continue;
      layPixel(laid[column], own, column - region_.left, channel(s, 16), channel(s, 8), channel(s, 0), channel(s, 24));
    }
  }
}

void TileCanvas::finish(const PixelRows& picture) const {
  for (int row = 0; row < region_.height; ++row) {
    std::uint32_t* pixels = picture.row(region_.top + row) + region_.left;
    const Laid* laid = laid_.data() + std::size_t(row) * std::size_t(region_.width);
    for (int x = 0; x < region_.width; ++x) {
      const Laid& p = laid[x];
      if (p.alpha == 0) continue;
      float keep = 1 - p.alpha;
      auto blend = [&](float above, int shift) {
        // Laid red 0.5 at alpha 0.5 over a pixel's 200 gives 127.5 + 100, stored as 228.
        float value = 255.0f * above + keep * float(pixels[x] >> shift & 0xFF);
        return std::uint32_t(std::clamp(value + 0.5f, 0.0f, 255.0f)) << shift;
      };
      pixels[x] = 0xFF000000u | blend(p.red, 16) | blend(p.green, 8) | blend(p.blue, 0);
    }
  }
}

}  // namespace kestrel::picture
