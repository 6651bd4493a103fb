#include "picture/raster_painter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "database/parallel_work.h"
#include "picture/cairo_handles.h"
#include "picture/mark_stamps.h"
#include "picture/mark_style.h"
#include "picture/pixel_coverage.h"
#include "picture/tile_canvas.h"

namespace kestrel::picture {

namespace {

// The sides of the tiles, in pixels: about this many tiles, for up to eight
// threads to share the work evenly where the marks crowd, in tiles no
// smaller than the least side, so that few marks reach more than one or two.
// They do not depend on the threads, so neither does the picture.
constexpr double kTiles = 32;
constexpr double kLeastTileSide = 48;
constexpr double kMostTileSide = 256;
// Marks for each part of the sorting into tiles.
constexpr std::uint64_t kMarksPerPart = 50000;

// For each part of the sorting, for each tile, the marks that reach it.
using TileBins = std::vector<std::vector<std::vector<std::uint32_t>>>;

// The pixels a mark's paint lies within, inclusive, held to the picture.
struct PaintBox {
  int minX, minY, maxX, maxY;
};

// What a worker paints with, made once and used again for every tile.
struct Worker {
  explicit Worker(const MarkSizes& sizes) : labels(sizes) {}
  TileCanvas canvas;
  CoverageMask mask;
  std::vector<PixelPoint> points;
  LabelStamps labels;
};

// The tiles of a region, side by side and row by row.
struct Tiling {
  explicit Tiling(const PixelRegion& region) : region(region) {
    double area = double(region.width) * region.height;
    side = static_cast<int>(std::clamp(std::sqrt(area / kTiles), kLeastTileSide, kMostTileSide));
    columns = (region.width + side - 1) / side;
    rows = (region.height + side - 1) / side;
  }

  std::size_t count() const { return std::size_t(columns) * std::size_t(rows); }

  PixelRegion tile(std::size_t index) const {
    int column = int(index % std::size_t(columns)), row = int(index / std::size_t(columns));
    int left = region.left + column * side, top = region.top + row * side;
    return {left, top, std::min(side, region.left + region.width - left), std::min(side, region.top + region.height - top)};
  }

  // The tile of a pixel's column or row, held within the tiles.
  int columnOf(double x) const { return held((x - region.left) / side, columns); }
  int rowOf(double y) const { return held((y - region.top) / side, rows); }

  PixelRegion region;
  int side = 1, columns = 0, rows = 0;

 private:
  static int held(double tiles, int count) { return static_cast<int>(std::clamp(std::floor(tiles), 0.0, double(count - 1))); }
};

}  // namespace

struct RasterPainter::Prepared {
  Prepared(const MapScene& scene, const PictureLayout& layout)
      : scene(scene), layout(layout), sizes(layout), colours(styleColours(scene)),
        stamps(sizes, colours, scene.map.marks), region(markRegion(layout)) {
    for (const Colour& c : colours) {
      linePaints.push_back(paintOf(c.red, c.green, c.blue, 1));
      fillPaints.push_back(paintOf(c.red, c.green, c.blue, kAreaOpacity));
    }
    unclassedPaint = paintOf(kUnclassedInk.red, kUnclassedInk.green, kUnclassedInk.blue, 1);
  }

  // The marks that reach each tile, in order: sorted in parts, part by part
  // in the order of the marks; and in `boxes` the pixels each mark's paint
  // lies within.
  TileBins sortIntoTiles(const Tiling& tiling, std::vector<PaintBox>& boxes) const;
  void paintTile(const PixelRows& picture, const PixelRegion& tile, const TileBins& bins,
                 const std::vector<PaintBox>& boxes, std::size_t index, Worker& worker) const;
  void paintMark(const Mark& mark, Worker& worker) const;

  const MapScene& scene;
  const PictureLayout& layout;
  MarkSizes sizes;
  std::vector<Colour> colours;
  SymbolStamps stamps;
  PixelRegion region;
  std::vector<Paint> linePaints, fillPaints;
  Paint unclassedPaint{};
};

TileBins RasterPainter::Prepared::sortIntoTiles(const Tiling& tiling, std::vector<PaintBox>& boxes) const {
  const std::vector<Mark>& marks = scene.map.marks;
  boxes.resize(marks.size());
  const int parts = partsFor(marks.size(), kMarksPerPart);
  TileBins bins(static_cast<std::size_t>(parts));
  for (auto& part : bins) part.resize(tiling.count());
  if (tiling.count() == 0) return bins;
  runInParallel(parts, [&](int part) {
    Share share = shareOf(marks.size(), parts, part);
    std::vector<std::vector<std::uint32_t>>& mine = bins[std::size_t(part)];
    for (std::uint64_t i = share.begin; i < share.end; ++i) {
      Box box = paintBox(scene, layout, sizes, marks[i]);
      boxes[i] = {int(std::clamp(std::floor(box.minX), -1.0, double(layout.width()))),
                  int(std::clamp(std::floor(box.minY), -1.0, double(layout.height()))),
                  int(std::clamp(std::ceil(box.maxX), -1.0, double(layout.width()))),
                  int(std::clamp(std::ceil(box.maxY), -1.0, double(layout.height())))};
      if (box.maxX < region.left || box.minX > region.left + region.width || box.maxY < region.top ||
          box.minY > region.top + region.height) {
        continue;
      }
      for (int row = tiling.rowOf(box.minY); row <= tiling.rowOf(box.maxY); ++row) {
        for (int column = tiling.columnOf(box.minX); column <= tiling.columnOf(box.maxX); ++column) {
          mine[std::size_t(row) * std::size_t(tiling.columns) + std::size_t(column)].push_back(std::uint32_t(i));
        }
      }
    }
  });
  return bins;
}

// Laid under what the marks above it laid: its own parts from the top down.
void RasterPainter::Prepared::paintMark(const Mark& mark, Worker& worker) const {
  CoverageMask& mask = worker.mask;
  TileCanvas& canvas = worker.canvas;
  std::vector<PixelPoint>& points = worker.points;
  const Position* positions = scene.map.points.data() + mark.firstPoint;
  auto tracePoints = [&] {
    points.clear();
    for (std::uint32_t i = 0; i < mark.pointCount; ++i) points.push_back(pixelOf(layout, positions[i]));
  };
  auto lay = [&](const Stamp& stamp, const Position& p) {
    PixelPoint centre = symbolCentre(layout, p);
    canvas.layUnder(stamp, int(centre.x), int(centre.y));
  };
  switch (mark.kind) {
    case MarkKind::kArea:
      tracePoints();
      mask.addStroke(points.data(), points.size(), mark.filled, sizes.outline);
      canvas.layUnder(mask, linePaints[mark.style]);
      if (mark.filled) {
        mask.addFill(points.data(), points.size());
        canvas.layUnder(mask, fillPaints[mark.style]);
      }
      return;
    case MarkKind::kUnclassed:
    case MarkKind::kLine:
      tracePoints();
      mask.addStroke(points.data(), points.size(), false,
                     mark.kind == MarkKind::kLine ? sizes.line : sizes.unclassedLine);
      canvas.layUnder(mask, mark.kind == MarkKind::kLine ? linePaints[mark.style] : unclassedPaint);
      return;
    case MarkKind::kPositionSet:
      for (std::uint32_t i = mark.pointCount; i-- > 0;) lay(stamps.stamp(Symbol::kDot, mark.style), positions[i]);
      return;
    case MarkKind::kMarker:
      lay(stamps.stamp(Symbol::kMarker, mark.style), positions[0]);
      return;
    case MarkKind::kText:
      lay(worker.labels.stamp(LabelLines(scene, mark).lines()), positions[0]);
      lay(stamps.stamp(Symbol::kSquare, mark.style), positions[0]);
      return;
  }
}

// The tile's marks from the topmost down, until its pixels are all opaque.
void RasterPainter::Prepared::paintTile(const PixelRows& picture, const PixelRegion& tile, const TileBins& bins,
                                        const std::vector<PaintBox>& boxes, std::size_t index, Worker& worker) const {
  worker.canvas.reset(tile);
  worker.mask.reset(tile, worker.canvas.settledRows());
  for (auto part = bins.rbegin(); part != bins.rend() && !worker.canvas.settled(); ++part) {
    const std::vector<std::uint32_t>& marks = (*part)[index];
    for (auto i = marks.rbegin(); i != marks.rend() && !worker.canvas.settled(); ++i) {
      const PaintBox& box = boxes[*i];
      if (!worker.canvas.settledWithin(box.minX, box.minY, box.maxX, box.maxY)) paintMark(scene.map.marks[*i], worker);
    }
  }
  worker.canvas.finish(picture);
}

RasterPainter::RasterPainter(const MapScene& scene, const PictureLayout& layout)
    : prepared_(std::make_unique<Prepared>(scene, layout)) {}

RasterPainter::~RasterPainter() = default;

void RasterPainter::paintMarks(cairo_surface_t* picture, int parts, WorkProgress& progress) const {
  const Prepared& p = *prepared_;
  const Tiling tiling(p.region);
  std::vector<PaintBox> boxes;
  TileBins bins = p.sortIntoTiles(tiling, boxes);
  const std::size_t tiles = tiling.count();
  cairo_surface_flush(picture);
  PixelRows pixels{cairo_image_surface_get_data(picture), cairo_image_surface_get_stride(picture)};
  std::atomic<std::size_t> nextTile{0};
  std::atomic<std::size_t> tilesDone{0};
  runInParallel(parts, [&](int part) {
    Worker worker(p.sizes);
    for (std::size_t index = nextTile++; index < tiles; index = nextTile++) {
      p.paintTile(pixels, tiling.tile(index), bins, boxes, index, worker);
      std::size_t done = ++tilesDone;
      if (part == 0) progress.update("tiles drawn", double(done), double(tiles));
    }
  });
  cairo_surface_mark_dirty(picture);
}

}  // namespace kestrel::picture
