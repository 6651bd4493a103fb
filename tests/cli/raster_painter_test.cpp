// The raster painter beside the plain way it replaces, cairo drawing each
// mark on its own: every kind of mark alone, and many together, give the
// same picture but for the last bits of edge pixels.
#include "picture/raster_painter.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <random>

#include "picture/cairo_handles.h"
#include "picture/map_painter.h"
#include "picture/mark_style.h"

namespace kestrel::cli {

using namespace kestrel::picture;
namespace {

// A picture of pixels on white.
class Picture {
 public:
  explicit Picture(const PictureLayout& layout)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width(), layout.height())) {
    Context cr(cairo_create(surface_.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
  }
  cairo_surface_t* surface() const { return surface_.get(); }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }
  std::array<int, 3> at(int x, int y) const {
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    std::uint32_t pixel;
    std::memcpy(&pixel, data + std::ptrdiff_t(y) * cairo_image_surface_get_stride(surface_.get()) + x * 4, 4);
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
  }

 private:
  Surface surface_;
};

Picture paintedByCairo(const MapScene& scene, const PictureLayout& layout) {
  Picture picture(layout);
  Context cr(cairo_create(picture.surface()));
  MapPainter(scene, layout, {}).paintMarks(cr.get());
  return picture;
}

Picture paintedByRaster(const MapScene& scene, const PictureLayout& layout, int threads = 1) {
  Picture picture(layout);
  NoProgress none;
  RasterPainter(scene, layout).paintMarks(picture.surface(), threads, none);
  return picture;
}

struct Difference {
  int largest = 0;                 // in any channel of any pixel
  double share8 = 0, share32 = 0;  // of the pixels, differing by more than 8 and more than 32
  double sum = 0;                  // of the differences of every channel of every pixel
  double inkShare = 0;             // the sum over the sum of the ink cairo laid
};

Difference differenceOf(const Picture& a, const Picture& b) {
  Difference d;
  double differences = 0, ink = 0, past8 = 0, past32 = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      std::array<int, 3> p = a.at(x, y), q = b.at(x, y);
      int most = 0;
      for (int i = 0; i < 3; ++i) {
        most = std::max(most, std::abs(p[i] - q[i]));
        differences += std::abs(p[i] - q[i]);
        ink += 255 - q[i];
      }
      d.largest = std::max(d.largest, most);
      past8 += most > 8;
      past32 += most > 32;
    }
  }
  double pixels = double(a.width()) * a.height();
  d.share8 = past8 / pixels;
  d.share32 = past32 / pixels;
  d.sum = differences;
  d.inkShare = ink > 0 ? differences / ink : 0;
  return d;
}

std::ostream& operator<<(std::ostream& out, const Difference& d) {
  return out << "largest " << d.largest << ", pixels past 8: " << 100 * d.share8 << "%, past 32: " << 100 * d.share32
             << "%, differences / ink: " << 100 * d.inkShare << "%";
}

// A scene of one code of each class, its marks as `add` makes them.
class SceneMaker {
 public:
  SceneMaker() {
    scene_.corners = {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}};
    scene_.codes = {0, 10, 150, 310, 410, 510};
  }
  void add(MarkKind kind, const std::vector<Position>& points, float label = 0) {
    static constexpr std::uint16_t kStyles[] = {4, 2, 3, 1, 1, 5};  // of each kind, in MarkKind's order
    std::size_t first = scene_.map.points.size();
    scene_.map.points.insert(scene_.map.points.end(), points.begin(), points.end());
    scene_.map.marks.push_back(scene_.map.markOf(kind, kStyles[std::size_t(kind)], label, first, points.size()));
  }
  MapScene& scene() { return scene_; }

 private:
  MapScene scene_;
};

// Random positions: a walk of `count` steps, with sharp turns and steps
// shorter than a pixel among them.
std::vector<Position> walk(std::mt19937& random, int count, float steps) {
  std::uniform_real_distribution<float> x(-5, 105), y(-5, 55), step(-steps, steps);
  std::vector<Position> points{{x(random), y(random)}};
  for (int i = 1; i < count; ++i) points.push_back({points.back().x + step(random), points.back().y + step(random)});
  return points;
}

TEST(RasterPainter, EachMarkAloneLooksAsCairoDrawsIt) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> count(1, 8);
  const MarkKind kinds[] = {MarkKind::kArea, MarkKind::kPositionSet, MarkKind::kMarker, MarkKind::kUnclassed,
                            MarkKind::kLine, MarkKind::kText};
  Difference worst;
  for (auto [width, marks] : {std::pair{1400, 48}, std::pair{300, 120}}) {  // lines of about 3 pixels and of 1
    for (int i = 0; i < marks; ++i) {
      SceneMaker maker;
      MarkKind kind = kinds[i % 6];
      std::vector<Position> points = walk(random, count(random), i % 5 == 0 ? 0.05f : 12);
      if (kind == MarkKind::kArea && i % 4 == 0 && points.size() > 2) points.push_back(points.front());
      maker.add(kind, points, float(i));
      PictureLayout layout(mapFrame(maker.scene().corners, nullptr), width);
      Difference d = differenceOf(paintedByRaster(maker.scene(), layout), paintedByCairo(maker.scene(), layout));
      // A mark a few pixels in size may differ by more than 6% of its ink,
      // but no more than four pixels' worth; where a line doubles back
      // within a pixel AGG adds the areas of the parts that overlap, and an
      // edge pixel is darker than cairo's, whose shares are the union's.
      EXPECT_TRUE(d.inkShare <= 0.06 || d.sum <= 4 * 3 * 255) << "mark " << i << " at " << width << " pixels: " << d;
      EXPECT_LE(d.largest, 128) << "mark " << i << " at " << width << " pixels: " << d;
      worst.largest = std::max(worst.largest, d.largest);
      worst.inkShare = std::max(worst.inkShare, d.inkShare);
    }
  }
  std::cout << "each mark alone, the worst: " << worst << "\n";
}

TEST(RasterPainter, ManyMarksLookAsCairoDrawsThem) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> count(1, 9), kind(0, 5);
  SceneMaker maker;
  for (int i = 0; i < 3000; ++i) {
    std::vector<Position> points = walk(random, count(random), 8);
    MarkKind k = MarkKind(kind(random));
    if (k == MarkKind::kArea && i % 3 == 0 && points.size() > 2) points.push_back(points.front());
    maker.add(k, points, float(i % 40));
  }
  std::stable_sort(maker.scene().map.marks.begin(), maker.scene().map.marks.end(),
                   [](const Mark& a, const Mark& b) { return a.kind < b.kind; });
  for (int width : {900, 250}) {
    PictureLayout layout(mapFrame(maker.scene().corners, nullptr), width);
    Difference d = differenceOf(paintedByRaster(maker.scene(), layout, 3), paintedByCairo(maker.scene(), layout));
    std::cout << "3000 marks at " << width << " pixels: " << d << "\n";
    EXPECT_LE(d.share8, 0.03) << d;
    EXPECT_LE(d.share32, 0.004) << d;
    EXPECT_LE(d.inkShare, 0.012) << d;
  }
}

// Shapes the raster painter takes apart before AGG strokes them: lines cut
// to each tile they cross, closed rings cut from a position outside the tile
// (cut from their first position, the two ends would overlap there, and
// overlapping parts of a path count twice on an edge pixel), positions that
// all coincide drawn as a dot, which the stroker alone leaves out.
TEST(RasterPainter, ShapesCutToTheTilesLookAsCairoDrawsThem) {
  struct Case {
    const char* name;
    MarkKind kind;
    std::vector<Position> points;
  };
  std::vector<Case> cases = {
      {"a line across many tiles", MarkKind::kLine, {{2, 3}, {97, 47}, {3, 46}, {96, 4}}},
      {"a line of three equal positions", MarkKind::kLine, {{50, 25}, {50, 25}, {50, 25}}},
      {"a polygon of one position", MarkKind::kArea, {{40, 15}}},
  };
  // The tip at several places within a pixel.
  for (int k = 0; k < 6; ++k) {
    Position tip{60 + 0.011f * float(k), 20 + 0.017f * float(k)};
    cases.push_back({"a ring with a sharp tip at its first position", MarkKind::kArea,
                     {tip, {30, 30 - 2.0f * float(k)}, {20, 10 + 1.5f * float(k)}, tip}});
  }
  for (const Case& c : cases) {
    SceneMaker maker;
    maker.add(c.kind, c.points);
    PictureLayout layout(mapFrame(maker.scene().corners, nullptr), 1400);  // tiles of 175 pixels
    Difference d = differenceOf(paintedByRaster(maker.scene(), layout), paintedByCairo(maker.scene(), layout));
    EXPECT_LE(d.largest, 32) << c.name << ": " << d;
  }
}

// Far outside the picture cairo's coordinates lose the slope of a line;
// along a row or a column nothing is lost.
TEST(RasterPainter, LinesToPositionsFarOutsideLieWhereTheyGo) {
  SceneMaker maker;
  maker.add(MarkKind::kLine, {{50, 25}, {1e7f, 25}});
  maker.add(MarkKind::kLine, {{20, 40}, {20, -3e7f}});
  PictureLayout layout(mapFrame(maker.scene().corners, nullptr), 1400);  // lines 3 pixels wide
  Picture raster = paintedByRaster(maker.scene(), layout);
  const std::array<int, 3> line{int(std::lround(255 * codeColour(10).red)), int(std::lround(255 * codeColour(10).green)),
                                int(std::lround(255 * codeColour(10).blue))};
  auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
    return std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 2;
  };
  for (double x = 55; x < 100; x += 5) {
    EXPECT_TRUE(near(raster.at(int(layout.pixelX(x)), int(layout.pixelY(25))), line)) << x;
  }
  for (double y = 0; y < 35; y += 5) EXPECT_TRUE(near(raster.at(int(layout.pixelX(20)), int(layout.pixelY(y))), line)) << y;
  EXPECT_EQ(raster.at(int(layout.pixelX(40)), int(layout.pixelY(10))), (std::array<int, 3>{255, 255, 255}));
}

}  // namespace
}  // namespace kestrel::cli
